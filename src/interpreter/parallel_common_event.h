// The parallel common events of the current map: one slot per common event
// that runs in parallel, armed and stopped by its start condition.
#pragma once

#include <cstdint>
#include <vector>

#include "interpreter/event_interpreter.h"

namespace narv {

// The common event's id and at most one interpreter.
struct ParallelCommonEventSlot {
  int32_t commonEventId = 0;
  std::vector<EventInterpreter> interpreters;
};

// Arms the slot when its common event's condition holds and it has no
// interpreter (the per-frame update starts an unset one at the event's first
// line); destroys its interpreter at once when the condition does not hold.
// Start kind 3 always holds, 2 by its condition, any other never.
void CheckCommonEventTrigger(ParallelCommonEventSlot& slot);

// Starts the slot's interpreter from the first line of its common event
// when it is not running; false when the common event is gone.
bool RearmParallelCommonEvent(ParallelCommonEventSlot& slot, int32_t currentMapId);

}  // namespace narv

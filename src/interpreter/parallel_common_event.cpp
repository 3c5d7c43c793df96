/*
 * Keeps a slot in step with its common event's condition: the check creates or destroys the
 * interpreter, and rearming starts a new run once the last has ended. Rearming needs an armed
 * slot, as it takes the front interpreter unchecked.
 */
#include "interpreter/parallel_common_event.h"

namespace narv {

void CheckCommonEventTrigger(ParallelCommonEventSlot& slot) {
  bool holds = false;
  if (CommonEventExists(slot.commonEventId)) {
    const CommonEvent& e = g_CommonEvents[static_cast<size_t>(slot.commonEventId)];
    holds = e.StartKind() == kStartParallelAlways ||
            (e.StartKind() == kStartParallelIf && CommonEventConditionHolds(e));
  }
  if (holds && slot.interpreters.empty()) {
    EventInterpreter& in = slot.interpreters.emplace_back();
    in.Reset(false);
    in.parallelRun = 1;
  } else if (!holds) {
    slot.interpreters.clear();
  }
}

bool RearmParallelCommonEvent(ParallelCommonEventSlot& slot, int32_t currentMapId) {
  EventInterpreter& in = slot.interpreters.front();
  // A run still going keeps its line and its earlier `selfMapId`.
  if (in.Running()) return true;
  in.Clear();
  in.selfMapId = currentMapId;
  in.mapEventId = -1;
  in.commonEventId = slot.commonEventId;
  return in.StartCommonEvent(slot.commonEventId);
}

}  // namespace narv

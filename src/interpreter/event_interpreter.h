// The state of one running event.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/game_database.h"
#include "interpreter/event_location.h"

namespace narv {

class EventInterpreter {
 public:
  EventInterpreter() = default;
  EventInterpreter(const EventInterpreter& other);
  EventInterpreter& operator=(const EventInterpreter& other);
  EventInterpreter(EventInterpreter&& other) noexcept;
  EventInterpreter& operator=(EventInterpreter&& other) noexcept;

  // Back to its start; with main set it is the main interpreter.
  void Reset(int main);

  // Empties the interpreter: no command list, no children, no waits.
  void Clear();

  // One frame of this interpreter and its children.
  void RunFrame();

  // Adds a child (a called common event) and answers it.
  EventInterpreter& AddChild();

  int32_t line = 0;
  int32_t mapEventId = -1;     // -1 when not a map event's
  int32_t commonEventId = -1;  // -1 when not running a common event
  int32_t selfMapId = -1;      // map whose self variables it uses
  const EventCommandList* commands = nullptr;  // null once it has finished
  std::array<int32_t, 500> branchSlots{};  // one per indent level
  EventInterpreter* parent = nullptr;
  std::vector<std::unique_ptr<EventInterpreter>> children;

 private:
  // Everything but the parent and children, which copies and moves treat
  // differently.
  void CopyOwnFields(const EventInterpreter& other);
};

// Commands and runner passes of all interpreters in this frame; at the limit
// every interpreter stops.
constexpr int32_t kCommandStepLimit = 5'000'000;
extern int32_t g_CommandStepCounter;

// The interpreter's one reset: the step counter, the running location and
// the variable store back to their start values.
void ResetInterpreterGlobals();

}  // namespace narv

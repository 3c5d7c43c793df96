// The state of one running event: which command list it runs, where it
// stands, what it waits for, the branch and loop state of its blocks and
// the common events it has called.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "interpreter/event_location.h"

namespace narv {

class Game_Character;

class EventInterpreter {
 public:
  EventInterpreter() = default;
  // Copies are deep; a copy's lists, parent links and current command refer
  // to its own copies, never to the source's.
  EventInterpreter(const EventInterpreter& other);
  EventInterpreter& operator=(const EventInterpreter& other);
  EventInterpreter(EventInterpreter&& other) noexcept;
  EventInterpreter& operator=(EventInterpreter&& other) noexcept;
  // An open string input is closed as a cancelled one.
  ~EventInterpreter();

  // Back to its start; the main interpreter also collects the common events
  // that start by themselves.
  void Reset(bool main);
  // Idle: no command list, no children, no waits. The line is kept.
  void Clear();
  // Ends the run.
  void EndEvent();

  // One frame of this interpreter and its children.
  void RunFrame();
  // The idle main interpreter starts at most one event.
  void PickAutoStartEvent();
  // Runs commands from the current line until one waits; false when the
  // current command runs again in the next frame.
  bool ExecuteCommands();

  // The variable accessors: the IDs relative to the running event become
  // absolute before the store is called. Every command handler reads and
  // writes values only through these.
  int32_t ReadInt(int32_t id);
  void WriteInt(int32_t id, int32_t value);
  int32_t OwnVariableId(int32_t id) const;
  // The ID a write goes to; -1, reported, for a map event's self variable
  // when no map event runs.
  int32_t WritableVariableId(int32_t id) const;
  std::string ReadString(int32_t id);
  void WriteString(int32_t id, const std::string& value);

  // -7..-3 followers, -2 the hero, -1 this run's map event, 0 and up a map
  // event by id; null when there is none.
  Game_Character* FindCharacter(int32_t operand);

  // Starts a run of a copy of `list` (map-event pages, reserved and
  // automatically started common events).
  void StartOwnCommands(EventCommandList list);
  // Starts a run of common event `id` on the global list itself. False,
  // and idle, when there is no such common event.
  bool StartCommonEvent(int32_t id);
  // The list being run now, or null. A common event's list is looked up by
  // id each time: loads and imports can move it.
  const EventCommandList* Commands() const;
  bool Running() const { return commands != nullptr; }

  // Adds a child (a called event) and answers it.
  EventInterpreter& AddChild();

  // Moves `line` so that the next command run is the first after it with
  // the current command's indent (the list end when there is none).
  void SkipToSameIndent();
  // Leaves the innermost loop: the run goes on after its loop end.
  void BreakLoop();
  // Moves `line` so that the command after `target` runs next. A target
  // outside the list can only come from damaged data: the run then goes to
  // the list's last command, its end.
  void ContinueAfter(int32_t target) { line = LineBefore(target); }
  // The line `ContinueAfter` leaves.
  int32_t LineBefore(int32_t target) const {
    const int32_t last = static_cast<int32_t>(commands->size()) - 1;
    return target < -1 ? -1 : target > last - 1 ? last - 1 : target;
  }

  uint8_t isMain = 0;
  int32_t callDepth = 0;
  int32_t line = 0;  // -1 after the event ended
  uint8_t messageWait = 0;
  uint8_t movesWait = 0;
  uint8_t keyWait = 0;
  int32_t selfMapId = 0;
  int32_t mapEventId = -1;
  int32_t commonEventId = -1;
  int32_t waitFrames = 0;  // in frames at 60 per second
  std::vector<std::unique_ptr<EventInterpreter>> children;  // entry 0 runs
  EventInterpreter* parent = nullptr;
  // Per indent: the result the last condition or choice at that indent left
  // for its case markers; -100 once one of its cases has run.
  std::array<int32_t, 500> branchSlots{};
  // The list being run: ownCommands, a common event's list (then
  // listCommonEvent names it) or null when idle.
  const EventCommandList* commands = nullptr;
  int32_t listCommonEvent = -1;
  EventCommandList ownCommands;
  std::vector<CommonEvent> autoRunEvents;  // main interpreter only
  std::vector<int32_t> loopIndents;
  std::vector<int32_t> loopCounts;  // 2,000,000,000 for an endless loop
  int32_t lastKeyboardCode = 0;
  int32_t lastPadCode = 0;
  int32_t textInputHandle = 0;
  int32_t textInputTarget = 0;
  std::string textInputPrefix;
  int32_t textInputNoCancel = 0;
  int32_t keyInputWanted = 0;
  int32_t downloadWait = 0;  // the ticket of the download the event waits for, 0 none
  int32_t routeWaitCharacter = kNoRouteWait;
  int32_t parallelRun = 0;
  const EventCommand* currentCommand = nullptr;
  int32_t returnTarget = 0;
  int32_t returnSource = 0;
  uint8_t scrollWait = 0;

  static constexpr int32_t kNoRouteWait = -1000;

 private:
  // Everything but the children, the parent and the list pointers, which
  // copies and moves set themselves.
  void CopyOwnFields(const EventInterpreter& other);
  void TakeListFrom(const EventInterpreter& other);
  void CancelStringInput();
};

// The main interpreter: it runs the map events that start and the common
// events that start by themselves or are reserved. Every title and data load
// resets it.
extern EventInterpreter g_MainInterpreter;

// Commands and runner passes of all interpreters in this frame; at the limit
// every interpreter stops.
constexpr int32_t kCommandStepLimit = 5'000'000;
extern int32_t g_CommandStepCounter;

// The common event the reserve command left for the main interpreter; -1
// none.
extern int32_t g_ReservedCommonEvent;

// Whether `a` stands to `b` as the condition operator `op` of the numeric
// conditions asks: 0 >, 1 >=, 2 ==, 3 <=, 4 <, 5 !=, 6 every bit of `b` set
// in `a`; any other operator never holds.
inline bool CompareByOperator(int32_t op, int32_t a, int32_t b) {
  switch (op) {
    case 0: return a > b;
    case 1: return a >= b;
    case 2: return a == b;
    case 3: return a <= b;
    case 4: return a < b;
    case 5: return a != b;
    case 6: return (a & b) == b;
    default: return false;
  }
}

// Whether common event `e`'s start condition holds now: its condition
// variable (a self variable of the event itself when relative) against its
// value by the operator in the high bits of its trigger.
bool CommonEventConditionHolds(const CommonEvent& e);

// The main interpreter idle, the variable store empty as before the first
// data load, no reserved event, no running event, no watches.
void ResetInterpreterGlobals();
// What a title and data reload and a live load renew: a store sized for
// the data just loaded and, unless kept, an idle main interpreter. The
// command counter, the reserved common event and the watch lists live on.
enum class MainInterpreter {
  kRenewed,  // a title reload
  // A live load runs inside the main interpreter, from the load command,
  // which ends the interpreter's run itself once the load has succeeded.
  kKept,
};
void ResetInterpreterForReload(MainInterpreter main);

}  // namespace narv

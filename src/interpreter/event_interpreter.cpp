/*
 * Carries an event interpreter through its life around the command loop: it is reset, given a
 * command list, ended, copied and moved, and it serves the variable accesses of its commands.
 * `commands` points either at the interpreter's own list or at a common event's, and is null when
 * no run is going on. The accessors turn IDs relative to the running event into store IDs, set the
 * map override and then go to the shared g_VariableStore. Parents own their children, which point
 * back at them, so copies and moves must renew those links.
 */
#include "interpreter/event_interpreter.h"

#include <algorithm>
#include <cstdint>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_report.h"
#include "interpreter/debug_watch.h"
#include "interpreter/dispatcher.h"
#include "interpreter/interpreter_host.h"
#include "interpreter/variable_store.h"
#include "state/game_state.h"

namespace narv {

EventInterpreter g_MainInterpreter;
// Counts steps against kCommandStepLimit. Called events add to the same count, and ExecuteCommands
// returns at once while the limit is reached.
int32_t g_CommandStepCounter = 0;
int32_t g_ReservedCommonEvent = -1;

namespace {
// Branch slots a fresh run clears; deeper ones are set by their blocks
// before they are read.
constexpr size_t kClearedBranchSlots = 50;
// The ID ranges relative to the running event.
constexpr int32_t kLiteralLimit = 1'000'000;
constexpr int32_t kMapSelfFirst = 1'100'000, kMapSelfLast = 1'199'999;
constexpr int32_t kCommonSelfFirst = 1'600'000, kCommonSelfLast = 1'699'999;
constexpr int32_t kEventInfoFirst = 9'190'000, kEventInfoLast = 9'199'999;
// From this data version on, a common event's self variables of map events
// refer to the current map.
constexpr int kCurrentMapVersion = 317;

// The last two digits pick one of 100 variables per common event: event 12 with 1,600,005 gives
// 15,000,000 + 1,200 + 5 = 15,001,205.
int32_t CommonSelf(int32_t commonEventId, int32_t id) { return 15'000'000 + commonEventId * 100 + id % 100; }
// A map event's own ID in the range of `base`. An event id so far out that
// the ID leaves the 32 bits gives the nearest bound, which names no
// variable.
int32_t MapEventSlot(int32_t base, int32_t mapEventId, int32_t id) {
  // Ten IDs per map event, picked by the last digit: base 1,000,000, event 7 and ID 1,100,003 give
  // 1,000,073. The sum is made in 64 bits because the event ID times 10 can leave 32.
  const int64_t slot = int64_t{base} + int64_t{mapEventId} * 10 + id % 10;
  return static_cast<int32_t>(std::clamp<int64_t>(slot, INT32_MIN, INT32_MAX));
}

const char* kNoMapEventMessage = "マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d";
}  // namespace

// The variable store is always replaced, but the main interpreter keeps its run unless kRenewed is
// asked for. Renewing goes through the move assignment, which cancels an open text input first.
void ResetInterpreterForReload(MainInterpreter main) {
  g_VariableStore = VariableStore();
  if (main == MainInterpreter::kRenewed) g_MainInterpreter = EventInterpreter();
}

void ResetInterpreterGlobals() {
  // The table holds only the core's own commands until the commands'
  // installer runs.
  ResetCommandTable();
  g_MainInterpreter = EventInterpreter();
  g_VariableStore = VariableStore(VariableStore::EmptyTag{});
  g_CommandStepCounter = 0;
  g_ReservedCommonEvent = -1;
  g_RunningMapEventId = -1;
  g_RunningCommonEventId = -1;
  g_RunningLine = 0;
  g_RunningInterpreter = nullptr;
  g_WatchedVariables.clear();
  g_WatchedPictures.clear();
}

// No interpreter runs the event yet, so its self variables are resolved by its own ID: for event
// 3, 1,600,002 tests 15,000,302. The value compared against is taken as a plain number.
bool CommonEventConditionHolds(const CommonEvent& e) {
  int32_t id = e.conditionVariable;
  if (id >= kCommonSelfFirst && id <= kCommonSelfLast) id = CommonSelf(e.id, id);
  return CompareByOperator(e.ConditionOperator(), g_VariableStore.ReadInt(id), e.conditionValue);
}

// ---- Copies -----------------------------------------------------------------

EventInterpreter::EventInterpreter(const EventInterpreter& other) { *this = other; }

EventInterpreter::EventInterpreter(EventInterpreter&& other) noexcept { *this = std::move(other); }

// The message record may still name this interpreter as a waiter; the relink to null keeps it from
// holding a pointer to a destroyed object.
EventInterpreter::~EventInterpreter() {
  if (textInputHandle != 0) CancelStringInput();
  g_GameStateBlock.message.RelinkWaiters(this, nullptr);
}

void EventInterpreter::CancelStringInput() {
  CurrentInterpreterGameHost().CancelStringInput(*this);
  // Cleared after the call, so the host still sees the handle it is to cancel.
  textInputHandle = 0;
}

// Shared by copy and move. A new plain field must be added here or both lose it; lists, family
// links and the text input handle are left out because each needs its own treatment.
void EventInterpreter::CopyOwnFields(const EventInterpreter& o) {
  isMain = o.isMain;
  callDepth = o.callDepth;
  line = o.line;
  messageWait = o.messageWait;
  movesWait = o.movesWait;
  keyWait = o.keyWait;
  selfMapId = o.selfMapId;
  mapEventId = o.mapEventId;
  commonEventId = o.commonEventId;
  waitFrames = o.waitFrames;
  branchSlots = o.branchSlots;
  autoRunEvents = o.autoRunEvents;
  loopIndents = o.loopIndents;
  loopCounts = o.loopCounts;
  lastKeyboardCode = o.lastKeyboardCode;
  lastPadCode = o.lastPadCode;
  textInputTarget = o.textInputTarget;
  textInputPrefix = o.textInputPrefix;
  textInputNoCancel = o.textInputNoCancel;
  keyInputWanted = o.keyInputWanted;
  downloadWait = o.downloadWait;
  routeWaitCharacter = o.routeWaitCharacter;
  parallelRun = o.parallelRun;
  returnTarget = o.returnTarget;
  returnSource = o.returnSource;
  scrollWait = o.scrollWait;
}

// The list pointer and the current command point into the copy's own list
// when the source ran its own.
void EventInterpreter::TakeListFrom(const EventInterpreter& o) {
  listCommonEvent = o.listCommonEvent;
  if (o.commands == &o.ownCommands) {
    commands = &ownCommands;
    // The position is carried over as an index, since the copy's commands lie at other addresses.
    // ownCommands must therefore be copied before this runs.
    const ptrdiff_t at = o.currentCommand ? o.currentCommand - o.ownCommands.data() : -1;
    currentCommand = at >= 0 && static_cast<size_t>(at) < ownCommands.size() ? &ownCommands[at] : nullptr;
  } else {
    commands = o.commands;
    currentCommand = o.currentCommand;
  }
}

EventInterpreter& EventInterpreter::operator=(const EventInterpreter& other) {
  if (this == &other) return *this;
  CopyOwnFields(other);
  ownCommands = other.ownCommands;
  TakeListFrom(other);
  // Two copies cannot both own one platform text input: the copy has none.
  textInputHandle = 0;
  // A copy belongs to no parent until its new owner sets one, as the loop below does for the
  // copied children. Each child's copy takes its own children along in the same way.
  parent = nullptr;
  children.clear();
  for (const auto& c : other.children) {
    auto copy = std::make_unique<EventInterpreter>(*c);
    copy->parent = this;
    children.push_back(std::move(copy));
  }
  return *this;
}

// Children point back at their parent, so a moved interpreter re-points them.
EventInterpreter& EventInterpreter::operator=(EventInterpreter&& other) noexcept {
  if (this == &other) return *this;
  if (textInputHandle != 0) CancelStringInput();
  CopyOwnFields(other);
  // Both values are taken before the list is moved, because afterwards the other's list no longer
  // shows where its current command stood.
  const bool ranOwn = other.commands == &other.ownCommands;
  const ptrdiff_t at = ranOwn && other.currentCommand ? other.currentCommand - other.ownCommands.data() : -1;
  ownCommands = std::move(other.ownCommands);
  listCommonEvent = other.listCommonEvent;
  commands = ranOwn ? &ownCommands : other.commands;
  currentCommand = !ranOwn ? other.currentCommand
                   : at >= 0 && static_cast<size_t>(at) < ownCommands.size() ? &ownCommands[at]
                                                                            : nullptr;
  textInputHandle = other.textInputHandle;
  // The input now belongs to this interpreter; a handle left behind would make the other's
  // destructor cancel it.
  other.textInputHandle = 0;
  other.commands = nullptr;
  other.currentCommand = nullptr;
  parent = other.parent;
  children = std::move(other.children);
  for (auto& c : children) c->parent = this;
  g_GameStateBlock.message.RelinkWaiters(&other, this);
  return *this;
}

// ---- Life of a run ----------------------------------------------------------

void EventInterpreter::Reset(bool main) {
  textInputHandle = 0;
  callDepth = 0;
  isMain = main ? 1 : 0;
  // The events are gathered in the order of g_CommonEvents. A reset that is not for the main
  // interpreter leaves its list as it was.
  if (main) {
    autoRunEvents.clear();
    for (const CommonEvent& e : g_CommonEvents) {
      if (e.StartKind() == kStartAuto) autoRunEvents.push_back(e);
    }
  }
  Clear();
}

// The line, the call depth and the own list stay as they are; the two Start methods set the line.
// Clearing the children destroys them, so references to them end here.
void EventInterpreter::Clear() {
  selfMapId = 0;
  mapEventId = -1;
  commonEventId = -1;
  messageWait = movesWait = keyWait = 0;
  waitFrames = 0;
  commands = nullptr;
  listCommonEvent = -1;
  currentCommand = nullptr;
  children.clear();
  std::fill(branchSlots.begin(), branchSlots.begin() + kClearedBranchSlots, 0);
  loopIndents.clear();
  loopCounts.clear();
  lastKeyboardCode = lastPadCode = 0;
  returnTarget = returnSource = 0;
}

void EventInterpreter::EndEvent() {
  // The null list is also the sign by which the dispatcher's loop sees that a handler ended the
  // run.
  commands = nullptr;
  listCommonEvent = -1;
  line = -1;
  loopIndents.clear();
  loopCounts.clear();
  if (g_GameStateBlock.RestartPending) return;
  // Only the outermost run of the main interpreter turns the map event back, not an event called
  // from it. The ID is then cleared, so a second end does not restore the facing again.
  if (isMain && callDepth == 0 && mapEventId != -1) {
    CurrentInterpreterMapHost().RestoreEventFacing(mapEventId);
    mapEventId = -1;
  }
}

// Takes the list over and points `commands` at the member, which is why copies and moves have to
// re-point it. The -1 marks a list that is no common event's.
void EventInterpreter::StartOwnCommands(EventCommandList list) {
  ownCommands = std::move(list);
  commands = &ownCommands;
  listCommonEvent = -1;
  line = 0;
  std::fill(branchSlots.begin(), branchSlots.begin() + kClearedBranchSlots, 0);
}

// An unknown ID leaves no list and gives false, with the line unchanged. commonEventId is not set
// here, though the self variables go by it.
bool EventInterpreter::StartCommonEvent(int32_t id) {
  if (!CommonEventExists(id)) {
    commands = nullptr;
    listCommonEvent = -1;
    return false;
  }
  listCommonEvent = id;
  commands = &g_CommonEvents[static_cast<size_t>(id)].commands;
  line = 0;
  std::fill(branchSlots.begin(), branchSlots.begin() + kClearedBranchSlots, 0);
  return true;
}

// A common event's list is looked up again by its ID, since the stored pointer would not survive
// g_CommonEvents being refilled. The answer is null when that event no longer exists.
const EventCommandList* EventInterpreter::Commands() const {
  if (commands == nullptr || listCommonEvent < 0) return commands;
  return CommonEventExists(listCommonEvent) ? &g_CommonEvents[static_cast<size_t>(listCommonEvent)].commands : nullptr;
}

// Each child is allocated on its own, so the returned reference stays valid when more children are
// added.
EventInterpreter& EventInterpreter::AddChild() {
  children.push_back(std::make_unique<EventInterpreter>());
  children.back()->parent = this;
  return *children.back();
}

// ---- Variable accessors -----------------------------------------------------

namespace {
// The override lives in the store that all interpreters share, so each accessor calls this right
// before its own access.
void SetMapOverride(const EventInterpreter& in) {
  if (in.commonEventId != -1 && g_BasicData.DataVersion() >= kCurrentMapVersion) return;
  g_VariableStore.SelfMapOverride = in.selfMapId;
}

// The line of a watched variable's write. Callers ask whether it is watched
// first, so an unwatched write puts no value in words.
void TraceWrite(int32_t id, const std::string& valueText) {
  std::string line = FormatMessageText(LocalizeMessage("# ValWatch=>  %d = %s"), id, valueText.c_str());
  line += "\r\n    ";
  line += RunningEventTag();
  CurrentInterpreterShellHost().AppendDebugLine(line.c_str());
}
}  // namespace

// The ranges relative to the running event become the store's own IDs.
int32_t EventInterpreter::OwnVariableId(int32_t id) const {
  // For map event 4, 1,100,007 becomes 1,000,047 and 9,190,003 becomes 9,100,043; IDs outside the
  // three ranges pass unchanged.
  if (id >= kMapSelfFirst && id <= kMapSelfLast) return MapEventSlot(1'000'000, mapEventId, id);
  if (id >= kCommonSelfFirst && id <= kCommonSelfLast) return CommonSelf(commonEventId, id);
  if (id >= kEventInfoFirst && id <= kEventInfoLast) return MapEventSlot(9'100'000, mapEventId, id);
  return id;
}

int32_t EventInterpreter::ReadInt(int32_t id) {
  // Operands below 1,000,000, negative ones included, are plain numbers and stand for themselves:
  // 250 reads as 250.
  if (id < kLiteralLimit) return id;
  id = OwnVariableId(id);
  SetMapOverride(*this);
  return g_VariableStore.ReadInt(id);
}

int32_t EventInterpreter::WritableVariableId(int32_t id) const {
  // A map event's self variable has no owner when no map event is running; the write is reported
  // and -1 tells WriteInt to drop it.
  if (id >= kMapSelfFirst && id <= kMapSelfLast && mapEventId == -1) {
    ReportError(true, FormatMessageText(LocalizeMessage(kNoMapEventMessage), id), FormatEventLocation(), "");
    return -1;
  }
  return OwnVariableId(id);
}

void EventInterpreter::WriteInt(int32_t id, int32_t value) {
  id = WritableVariableId(id);
  if (id == -1) return;
  SetMapOverride(*this);
  g_VariableStore.WriteInt(id, value);
  // The watch list is asked with the resolved ID, so relative IDs are matched by the variable they
  // stand for. The value traced is the one passed in, not one read back.
  if (CurrentInterpreterShellHost().WatchesVariable(id)) TraceWrite(id, std::to_string(value));
}

namespace {
// The string accessors leave map-event self variables alone: they hold
// numbers only.
int32_t StringId(const EventInterpreter& in, int32_t id) {
  if (id >= kCommonSelfFirst && id <= kCommonSelfLast) return CommonSelf(in.commonEventId, id);
  if (id >= kEventInfoFirst && id <= kEventInfoLast) return MapEventSlot(9'100'000, in.mapEventId, id);
  return id;
}
}  // namespace

// Unlike ReadInt, this has no plain numbers: even an ID below 1,000,000 goes to the store.
std::string EventInterpreter::ReadString(int32_t id) {
  id = StringId(*this, id);
  SetMapOverride(*this);
  return g_VariableStore.ReadString(id);
}

void EventInterpreter::WriteString(int32_t id, const std::string& value) {
  id = StringId(*this, id);
  SetMapOverride(*this);
  g_VariableStore.WriteString(id, nullptr, value);
  if (CurrentInterpreterShellHost().WatchesVariable(id)) TraceWrite(id, value);
}

Game_Character* EventInterpreter::FindCharacter(int32_t operand) {
  // The operand may be a number or a variable. -1 means the running map event and gives null when
  // there is none; values below -7 give null, and the others go to the map host unchanged.
  const int32_t r = ReadInt(operand);
  if (r < -7) return nullptr;
  if (r == -1 && mapEventId == -1) return nullptr;
  return CurrentInterpreterMapHost().FindCharacter(*this, r == -1 ? mapEventId : r);
}

}  // namespace narv

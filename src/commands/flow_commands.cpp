// Branches, loops, labels and calls.
#include <string>

#include "catalogue/message_catalogue.h"
#include "data/common_event.h"
#include "data/data_report.h"
#include "commands/command_operands.h"
#include "commands/families.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "interpreter/prepared_command.h"
#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "message/control_escape.h"
#include "message/control_expansion.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// Marks a branch slot as used up, so that the remaining case markers of that indent no longer
// match and their branches are skipped.
constexpr int32_t kCaseDone = -100;
// Endless loops share the countdown of the counted ones and merely start from a very large count.
constexpr int32_t kEndlessCount = 2'000'000'000;
constexpr int32_t kCommonEventBase = 500'000;
constexpr int32_t kRelativeCommonEvent = 600'000;
// The caller's depth is tested with >, so a caller at depth 500 still starts a child at 501, and
// only that child's calls are refused.
constexpr int32_t kMaxCallDepth = 500;

// A missing entry reads as 0, which could also be a real line, so callers check the size of the
// list before they jump by it.
int32_t Target(const EventCommand& c, size_t i) { return i < c.jumpTargets.size() ? c.jumpTargets[i] : 0; }

// A condition leaves its result in the slot of its indent and the case markers of the same indent
// read it there. Indents wrap around the array, so two that differ by its size share a slot.
int32_t& SlotOf(EventInterpreter& in, uint8_t indent) { return in.branchSlots[indent % in.branchSlots.size()]; }

void ContinueAfter(EventInterpreter& in, int32_t line) { in.ContinueAfter(line); }
// Makes the given line itself the next to run: 12 is passed on as "after 11". Case markers need
// this, because the marker jumped to must still test the slot.
void ContinueAt(EventInterpreter& in, int32_t line) { in.ContinueAfter(line - 1); }

std::string Expand(const EventInterpreter& in, std::string text) {
  return ExpandControlCodes(in.mapEventId, in.commonEventId, in.selfMapId, std::move(text));
}

// The two stacks are parallel, indent and count of the same loop at the same depth, so they are
// pushed and popped together.
void PopLoop(EventInterpreter& in) {
  if (!in.loopIndents.empty()) in.loopIndents.pop_back();
  if (!in.loopCounts.empty()) in.loopCounts.pop_back();
}
// The count is the number of passes still to come after the current one, not the total.
void PushLoop(EventInterpreter& in, int32_t indent, int32_t count) {
  in.loopIndents.push_back(indent);
  in.loopCounts.push_back(count);
}

// ---- Conditions and case markers -------------------------------------------

bool TestPreparedCondition(EventInterpreter& in, const EventCommand& c) {
  // The jumps below land behind the case marker, so no marker will use up the slot on entry. It is
  // set here instead, and the markers met at the end of the branch are then skipped.
  SlotOf(in, c.indent) = kCaseDone;
  const int32_t n = Target(c, 1);
  // The list has room for four conditions: operators at 2 to 5, the lines to continue after at 6
  // to 9. Each condition takes two operand references, left then right.
  for (int32_t k = 0; k < n && k < 4; ++k) {
    if (CompareByOperator(Target(c, 2 + k), RefAt(c, 2 * k)->Read(), RefAt(c, 2 * k + 1)->Read())) {
      ContinueAfter(in, Target(c, 6 + k));
      return true;
    }
  }
  // Entry 10 is where the run continues when no condition held.
  ContinueAfter(in, Target(c, 10));
  return true;
}

bool TestNumberCondition(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  // The prepared form is used only when its list is long enough and there are two references per
  // condition; otherwise the plain arguments are read.
  if (c.jumpTargets.size() >= 11 && c.operandRefs.size() >= 2 * static_cast<size_t>(Target(c, 1))) {
    return TestPreparedCondition(in, c);
  }
  // Conditions take three arguments each from index 2: left, right, operator word. The second one
  // reads 5, 6 and 7. The first that holds gives its number counted from 1, and 0 means none did.
  const int32_t n = Arg(c, 1) & 0xF;
  int32_t result = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t a = in.ReadInt(Arg(c, 2 + 3 * k));
    const int32_t w = Arg(c, 4 + 3 * k);
    // Bit 0x10 takes the right side as a plain number. A word of 0x12 thus compares by operator 2
    // with the argument as it stands, not with what ReadInt makes of it.
    const int32_t b = (w & 0x10) ? Arg(c, 3 + 3 * k) : in.ReadInt(Arg(c, 3 + 3 * k));
    if (CompareByOperator(w & 0xF, a, b)) {
      result = k + 1;
      break;
    }
  }
  SlotOf(in, c.indent) = result;
  return true;
}

bool TestStringCondition(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  const int32_t n = Arg(c, 1) & 0xF;
  int32_t result = 0;
  for (int32_t k = 0; k < n; ++k) {
    // The low 24 bits name the left string, a nonzero value in bits 24-27 says the right side is
    // read by reference, and the top four bits choose the comparison. So 0x21000005 asks whether
    // string 5 contains the referenced string.
    const uint32_t w = static_cast<uint32_t>(Arg(c, 2 + k));
    const std::string left = in.ReadString(static_cast<int32_t>(w & 0xFFFFFF));
    // The references follow the condition words: with two conditions, the second finds its own at
    // 2 + 2 + 1 = 5. Control codes are expanded on the right side only.
    std::string right = (w & 0x0F000000) ? in.ReadString(Arg(c, 2 + n + k)) : Text(c, static_cast<size_t>(k));
    right = Expand(in, std::move(right));
    bool holds = false;
    switch (w >> 28) {
      case 0: holds = left == right; break;
      case 1: holds = left != right; break;
      // An empty text is found at the start of every text.
      case 2: holds = right.empty() || FindOutsideEscapes(left, right, 0) >= 0; break;
      case 3: holds = right.empty() || FindOutsideEscapes(left, right, 0) == 0; break;
      default: break;
    }
    if (holds) {
      result = k + 1;
      break;
    }
  }
  SlotOf(in, c.indent) = result;
  return true;
}

// Markers pass the run along until one matches. With slot 2, marker 1 jumps on, marker 2 enters
// its branch and sets the slot to -100, and the marker reached at the end of that branch jumps on
// again.
bool EnterCase(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  int32_t& slot = SlotOf(in, c.indent);
  const bool targets = c.jumpTargets.size() >= 2;
  // A first entry of 2 jumps without looking at the slot and leaves it unchanged.
  if (targets && Target(c, 0) == 2) {
    ContinueAt(in, Target(c, 1));
  } else if (slot == Arg(c, 1)) {
    slot = kCaseDone;
  } else if (targets) {
    ContinueAt(in, Target(c, 1));
  } else {
    in.SkipToSameIndent();
  }
  return true;
}

// Works like EnterCase but ignores jump targets, so a marker that does not match always skips by
// indent.
bool EnterPlainCase(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  int32_t& slot = SlotOf(in, c.indent);
  if (slot == Arg(c, 1)) {
    slot = kCaseDone;
  } else {
    in.SkipToSameIndent();
  }
  return true;
}

// Unlike EnterCase, this tests the slot first whatever the first entry holds.
bool EnterFastElse(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  int32_t& slot = SlotOf(in, c.indent);
  if (slot == Arg(c, 1)) {
    slot = kCaseDone;
  } else if (c.jumpTargets.size() >= 2) {
    ContinueAt(in, Target(c, 1));
  } else {
    in.SkipToSameIndent();
  }
  return true;
}

// ---- Loops ------------------------------------------------------------------

// Moves back to the nearest earlier command of `indent`, the loop head, so
// that the first body command runs next. False when there is none.
bool BackToHead(EventInterpreter& in, int32_t indent) {
  // The search starts one line above the current one, since a loop end has the indent of its head
  // and would otherwise find itself.
  for (int32_t j = in.line - 1; j >= 0; --j) {
    if ((*in.commands)[static_cast<size_t>(j)].indent == indent) {
      in.line = j;
      return true;
    }
  }
  return false;
}

bool StartLoop(EventInterpreter& in) {
  PushLoop(in, in.currentCommand->indent, kEndlessCount);
  return true;
}

bool StartCountedLoop(EventInterpreter& in) {
  const int32_t count = in.ReadInt(Arg(*in.currentCommand, 1));
  // The first pass is already under way, so a count of 3 is stored as 2. The subtraction is done
  // in 64 bits because the smallest int would overflow.
  PushLoop(in, in.currentCommand->indent, Saturate32(int64_t{count} - 1));
  // The loop is pushed even for a count of 0 or less, so that the break leaves this loop and not
  // one around it.
  if (count <= 0) in.BreakLoop();
  return true;
}

bool BreakLoop(EventInterpreter& in) {
  in.BreakLoop();
  return true;
}

// An end or continue with no loop open (hand-made data) has nothing to
// count and the run goes on after it.
bool EndLoop(EventInterpreter& in) {
  if (in.loopCounts.empty()) return true;
  // Tested before it is lowered: a loop of 3 starts at 2, the first two ends lower it to 1 and 0,
  // and the third finds 0 and closes the loop.
  if (in.loopCounts.back() <= 0) {
    PopLoop(in);
    return true;
  }
  --in.loopCounts.back();
  // Without a head there is nothing to repeat, and the entry must not stay behind for an outer
  // loop's end to count.
  if (!BackToHead(in, in.currentCommand->indent)) PopLoop(in);
  return true;
}

bool ContinueLoop(EventInterpreter& in) {
  if (in.loopCounts.empty() || in.loopIndents.empty()) return true;
  if (in.loopCounts.back() <= 0) {
    // On the last pass the rest of the body still lies ahead, so popping the entry alone would run
    // it; the break also leaves the body.
    in.BreakLoop();
    return true;
  }
  --in.loopCounts.back();
  // The command may stand deeper than the loop, inside a branch, so the head is sought by the
  // loop's stored indent and not by its own.
  if (!BackToHead(in, in.loopIndents.back())) PopLoop(in);
  return true;
}

// Counts as EndLoop does, but takes the line to repeat after from the first jump target instead of
// searching by indent.
bool FastEndCountedLoop(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  if (in.loopCounts.empty() || c.jumpTargets.empty()) return true;
  if (in.loopCounts.back() <= 0) {
    PopLoop(in);
  } else {
    --in.loopCounts.back();
    ContinueAfter(in, Target(c, 0));
  }
  return true;
}

bool FastBreakLoop(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  if (c.jumpTargets.empty()) return true;
  ContinueAfter(in, Target(c, 0));
  PopLoop(in);
  return true;
}

// The first target starts the next pass, the second leaves the loop when no pass remains.
bool FastContinueLoop(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  if (in.loopCounts.empty() || c.jumpTargets.size() < 2) return true;
  if (in.loopCounts.back() <= 0) {
    PopLoop(in);
    ContinueAfter(in, Target(c, 1));
  } else {
    --in.loopCounts.back();
    ContinueAfter(in, Target(c, 0));
  }
  return true;
}

// ---- Labels -----------------------------------------------------------------

void ApplyLoopOp(EventInterpreter& in, int32_t first, int32_t second) {
  // For a pop the second value is ignored; otherwise the two are the indent and count of a loop to
  // open.
  if (first == kPopLoop) {
    PopLoop(in);
  } else {
    PushLoop(in, first, second);
  }
}

// A jump can leave loops and enter others, so the loop stacks are adjusted to the label's place
// before the run continues there. Otherwise the next loop end would count the wrong loop.
bool JumpToLabel(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  if (Target(c, 0) == 1 && c.jumpTargets.size() >= 3) {
    const int32_t pairs = Target(c, 2);
    // Two pairs need 3 + 4 = 7 entries. A shorter list makes the command do nothing, before any
    // loop is touched.
    if (c.jumpTargets.size() < 3 + 2 * static_cast<size_t>(pairs)) return true;
    for (int32_t k = 0; k < pairs; ++k) ApplyLoopOp(in, Target(c, 3 + 2 * k), Target(c, 4 + 2 * k));
    ContinueAfter(in, Target(c, 1));
    return true;
  }
  const std::string label = Expand(in, Text(c, 0));
  // Both sides are expanded, so labels with control codes are compared by their present text.
  const LabelJump jump =
      FindLabelJump(*in.commands, in.line, [&](const std::string& text) { return Expand(in, text) == label; });
  if (jump.line < 0) return true;
  for (int32_t e : jump.loopOps) {
    if (e == kPopLoop) {
      PopLoop(in);
    } else {
      // An entry holds the indent times ten plus a last digit for the kind: 31 opens an endless
      // loop at indent 3, 30 one that has no pass left after the current one.
      PushLoop(in, e / 10, e % 10 == 1 ? kEndlessCount : 0);
    }
  }
  ContinueAfter(in, jump.line);
  return true;
}

// ---- Calls and reservations -------------------------------------------------

// Relative common-event numbers (600,000 and up) name one by its distance
// from the running one, kept inside the list.
int32_t AbsoluteCommonEvent(const EventInterpreter& in, int32_t t) {
  if (t < kRelativeCommonEvent) return t;
  const int32_t count = static_cast<int32_t>(g_CommonEvents.size());
  // 600,100 stands for the running event itself: from event 12, 600,103 gives 15 and 600,095 gives
  // 7, returned as 500,015 and 500,007.
  int64_t c = int64_t{in.commonEventId} + t - 600'100;
  // The upper limit comes first, so that an empty list, whose limit is -1, still ends at 0.
  if (c > count - 1) c = count - 1;
  if (c < 0) c = 0;
  return static_cast<int32_t>(c) + kCommonEventBase;
}

// A page of a map event runs as a child: page p of the event, or its
// active page when p is negative. No arguments are passed and no value
// comes back.
void CallMapEvent(EventInterpreter& in, int32_t t) {
  const EventCommand& c = *in.currentCommand;
  // -1 stands for the map event of the current run.
  const int32_t id = t == -1 ? in.mapEventId : t;
  const int32_t page = in.ReadInt(Arg(c, 2));
  const Game_Event* e = g_MapState.FindEvent(id);
  if (e == nullptr || (page >= 0 && static_cast<size_t>(page) >= e->Definition.pages.size())) {
    if (TestPlay()) {
      ReportError(true, LocalizeMessage("【テストプレイ専用エラー】"),
                  FormatMessageText(LocalizeMessage("存在しないマップEv%d,ページ%dを呼び出そうとしました"),
                                    in.ReadInt(Arg(c, 1)), page + 1),
                  "");
    }
    return;
  }
  // A page that calls itself would nest without end: page calls count
  // towards the same depth limit as common-event calls.
  if (in.callDepth > kMaxCallDepth) {
    ReportError(true,
                LocalizeMessage("【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。"),
                FormatMessageText(LocalizeMessage("マップEv %d "), id), FormatEventLocation());
    return;
  }
  // The child gets its own copy, so its run does not depend on the event keeping these lists.
  EventCommandList list = page >= 0 ? e->Definition.pages[static_cast<size_t>(page)].commands : e->Commands;
  // A page without commands still becomes a child, with a single end command to finish on.
  if (list.empty()) {
    list.emplace_back();
    list.back().arguments = {Code::ListEnd};
  }
  EventInterpreter& child = in.AddChild();
  // Clearing comes before the fields are set, as it would wipe them afterwards.
  child.Clear();
  child.selfMapId = CurrentInterpreterGameHost().CurrentMapId();
  child.mapEventId = id;
  child.commonEventId = -1;
  child.StartOwnCommands(std::move(list));
  child.callDepth = in.callDepth + 1;
  child.parallelRun = in.parallelRun;
}

// The return target as the int accessor would translate it; 0, reported,
// when it names a map event's self variable and the run has no map event.
int32_t ReturnTargetOf(const EventInterpreter& in, int32_t id) {
  const int32_t target = in.WritableVariableId(id);
  return target == -1 ? 0 : target;
}

bool CallCommonEvent(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  int32_t t = in.ReadInt(Arg(c, 1));
  if (t < kCommonEventBase) {
    CallMapEvent(in, t);
    return true;
  }
  t = AbsoluteCommonEvent(in, t);
  const int32_t d = t % kCommonEventBase;
  if (!CommonEventExists(d)) {
    if (TestPlay()) {
      ReportError(true, LocalizeMessage("【テストプレイ専用エラー】"),
                  FormatMessageText(LocalizeMessage("存在しないコモンEv%dを呼び出そうとしました"),
                                    in.ReadInt(Arg(c, 1)) % kCommonEventBase),
                  "");
    }
    return true;
  }
  const CommonEvent& callee = g_CommonEvents[static_cast<size_t>(d)];
  if (in.callDepth > kMaxCallDepth) {
    ReportError(true,
                LocalizeMessage("【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。"),
                FormatMessageText(LocalizeMessage("コモンイベント %d [%s]"), t % 100'000, callee.name.c_str()),
                FormatEventLocation());
    return true;
  }
  const int32_t w = Arg(c, 2);
  // A word of 0x01001012 means two ints, one string taken from the command's text and a wanted
  // return value. The arguments are then ints at 3 and 4, the string's slot at 5 and the return
  // target at 6.
  const int32_t ints = w & 0xF, strings = (w >> 4) & 0xF;
  // Each common event owns a block of 100 numbers: event 12 starts at 15,001,200. Ints go in from
  // the start of the block, strings from offset 5.
  const int32_t selfBase = 15'000'000 + (t % 100'000) * 100;
  size_t next = 3;
  for (int32_t k = 0; k < ints; ++k) g_VariableStore.WriteInt(selfBase + k, in.ReadInt(Arg(c, next++)));
  // Every string argument holds its argument slot, also one whose value is
  // a text of the command, so the arguments after it stay in place.
  for (int32_t j = 0; j < strings; ++j, ++next) {
    // Bits 12 to 19 flag the first eight strings; later ones are read by reference. Text 0 is not
    // an argument, so string j uses text j + 1.
    const bool literalText = j < 8 && ((w >> 12) >> j & 1);
    const std::string value =
        literalText ? Expand(in, Text(c, static_cast<size_t>(j) + 1)) : in.ReadString(Arg(c, next));
    g_VariableStore.WriteString(selfBase + 5 + j, nullptr, value);
  }
  int32_t returnTarget = 0;
  // Resolved against the caller, whose variable receives the value. It stays 0 when the caller
  // wants no value or the callee names no return slot.
  if ((w >> 24 & 1) && callee.returnSlot != -1) returnTarget = ReturnTargetOf(in, Arg(c, next));

  EventInterpreter& child = in.AddChild();
  child.Clear();
  child.selfMapId = CurrentInterpreterGameHost().CurrentMapId();
  child.StartCommonEvent(d);
  child.commonEventId = d;
  // The child keeps the caller's map event, so references to the running event mean the same one
  // inside the call.
  child.mapEventId = in.mapEventId;
  child.callDepth = in.callDepth + 1;
  child.isMain = in.isMain;
  child.parallelRun = in.parallelRun;
  // The caller copies the value when its child ends.
  if (returnTarget != 0) {
    // For event 12 with return slot 3 the source is 15,001,203.
    in.returnSource = 15'000'000 + d * 100 + callee.returnSlot;
    in.returnTarget = returnTarget;
  }
  return true;
}

bool ReserveEvent(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  const int32_t t = in.ReadInt(Arg(c, 1));
  if (t >= kCommonEventBase) {
    // A common event that does not exist would leave the main interpreter
    // nothing to start; such a reservation is dropped.
    const int32_t d = AbsoluteCommonEvent(in, t) % kCommonEventBase;
    // There is a single reservation, so a later one replaces an earlier one.
    if (CommonEventExists(d)) g_ReservedCommonEvent = d;
  } else if (Game_Event* e = g_MapState.FindEvent(t)) {
    // The page number only gates the request: the event's active page runs,
    // started by the main interpreter once it is idle.
    const int32_t page = in.ReadInt(Arg(c, 2));
    // Pages count from 0 here, and a negative number passes too. An event with no commands, or
    // with EraseFrames other than -1, is not requested.
    if (page < static_cast<int32_t>(e->Definition.pages.size()) && !e->Commands.empty() && e->EraseFrames == -1) {
      e->StartRequested = 1;
    }
  }
  return true;
}
}  // namespace

// The else codes share the handlers of the cases, because an else is also a marker whose number is
// compared with the slot.
void RegisterFlowCommands() {
  RegisterFamily({
      {Code::NumberCondition, &TestNumberCondition, CommandExit::kNext},
      {Code::StringCondition, &TestStringCondition, CommandExit::kNext},
      {Code::LoopStart, &StartLoop, CommandExit::kNext},
      {Code::BreakLoop, &BreakLoop, CommandExit::kNext},
      {Code::ContinueLoop, &ContinueLoop, CommandExit::kNext},
      {Code::CountedLoopStart, &StartCountedLoop, CommandExit::kNext},
      {Code::CallEvent, &CallCommonEvent, CommandExit::kResult},
      {Code::ReserveEvent, &ReserveEvent, CommandExit::kYield},
      {Code::JumpToLabel, &JumpToLabel, CommandExit::kNext},
      {Code::CaseBranch, &EnterCase, CommandExit::kNext},
      {Code::PlainCaseBranch, &EnterPlainCase, CommandExit::kNext},
      {Code::ElseBranch, &EnterCase, CommandExit::kNext},
      {Code::PlainElseBranch, &EnterPlainCase, CommandExit::kNext},
      {Code::LoopEnd, &EndLoop, CommandExit::kNext},
      {Code::FastBreakLoop, &FastBreakLoop, CommandExit::kNext},
      {Code::FastContinueLoop, &FastContinueLoop, CommandExit::kNext},
      {Code::FastElseBranch, &EnterFastElse, CommandExit::kNext},
      {Code::FastCountedLoopEnd, &FastEndCountedLoop, CommandExit::kNext},
  });
}

}  // namespace narv::commands

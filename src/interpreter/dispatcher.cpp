#include "interpreter/dispatcher.h"

#include <array>
#include <iterator>
#include <utility>

#include "data/database.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/integer_math.h"
#include "interpreter/prepared_command.h"
#include "state/game_state.h"

namespace narv {
namespace {
namespace Code = EventCommandCode;

// Entries 0..500 are the codes -1..499; the pseudo-code families follow.
enum PseudoSlot : int {
  kSlotNothing = 501,  // codes the table does not list
  kSlot1000,
  kSlot1001,
  kSlot1002,
  kSlotSpecial,
  kSlotSkipComments,
  kSlotFastCondition,
  kSlotFastBreak,
  kSlotFastContinue,
  kSlotSkipZeroLoop,
  kSlotFastVariable,
  kSlotFastDbWrite,
  kSlotFastDbRead,
  kSlotFastElse,
  kSlotFastEndlessEnd,
  kSlotFastCountedEnd,
  kSlotCount
};

std::array<CommandEntry, kSlotCount> g_Table;

[[gnu::always_inline]] inline int PseudoSlotOf(int32_t code) {
  if (code >= Code::FastNumberCondition && code <= Code::FastNumberCondition + 6) return kSlotFastCondition;
  if (code >= Code::FastVariableOperation && code <= Code::FastVariableOperation + 49) return kSlotFastVariable;
  switch (code) {
    case 1000: return kSlot1000;
    case 1001: return kSlot1001;
    case 1002: return kSlot1002;
    case Code::SpecialCommand: return kSlotSpecial;
    case Code::SkipComments: return kSlotSkipComments;
    case Code::FastBreakLoop: return kSlotFastBreak;
    case Code::FastContinueLoop: return kSlotFastContinue;
    case Code::SkipZeroLoop: return kSlotSkipZeroLoop;
    case Code::FastDatabaseWrite: return kSlotFastDbWrite;
    case Code::FastDatabaseRead: return kSlotFastDbRead;
    case Code::FastElseBranch: return kSlotFastElse;
    case Code::FastEndlessLoopEnd: return kSlotFastEndlessEnd;
    case Code::FastCountedLoopEnd: return kSlotFastCountedEnd;
    default: return kSlotNothing;
  }
}

[[gnu::always_inline]] inline const CommandEntry& Lookup(int32_t code) {
  const uint32_t index = static_cast<uint32_t>(code) + 1u;
  return index <= 500u ? g_Table[index] : g_Table[static_cast<size_t>(PseudoSlotOf(code))];
}

// ---- The commands the dispatcher carries out itself --------------------------

bool EndRun(EventInterpreter& in) {
  in.EndEvent();
  return true;
}

bool Wait(EventInterpreter& in) {
  const int32_t n = in.ReadInt(in.currentCommand->arguments.size() > 1 ? in.currentCommand->arguments[1] : 0);
  in.waitFrames = n < 0 ? 0 : n;
  return true;
}

bool WaitForMoves(EventInterpreter& in) {
  in.movesWait = 1;
  return true;
}

constexpr int32_t kCaseDone = -100;  // a branch slot once one of its cases has run

bool EndBranch(EventInterpreter& in) {
  in.branchSlots[in.currentCommand->indent % in.branchSlots.size()] = kCaseDone;
  return true;
}

// The prepared forms below come in two parts: the line after which the run
// goes on, from the line `at` it stands on, and the handler of the table.

// Continues after jump target 0. Targets only the speed-up pass writes;
// a pseudo-code read from a file has none and does nothing.
[[gnu::always_inline]] inline int32_t LineAfterTarget(const EventInterpreter& in, int32_t at) {
  const EventCommand& c = *in.currentCommand;
  if (c.jumpTargets.empty()) return at;
  const int32_t target = c.jumpTargets[0];
  return target >= 0 && static_cast<size_t>(target) < in.commands->size() ? target : at;
}
bool ContinueAfterTarget(EventInterpreter& in) {
  in.line = LineAfterTarget(in, in.line);
  return true;
}

// 111000 + operator: a numeric condition of one comparison, prepared with
// its operands and the lines of its case marker (target 6) and of its else
// marker or branch end (target 10). The run goes straight into the case's
// body, or on to the else marker or the end.
[[gnu::always_inline]] inline int32_t LineAfterCondition(EventInterpreter& in, int32_t at) {
  const EventCommand& c = *in.currentCommand;
  if (c.jumpTargets.size() < 11 || c.operandRefs.size() < 2) return at;
  in.branchSlots[c.indent % in.branchSlots.size()] = kCaseDone;
  // A branch rather than a selected index: the next line then need not wait
  // for the operands to be read.
  if (CompareByOperator(c.Code() - Code::FastNumberCondition, RefAt(c, 0)->Read(), RefAt(c, 1)->Read())) [[unlikely]] {
    return in.LineBefore(c.jumpTargets[6]);
  }
  return in.LineBefore(c.jumpTargets[10]);
}
bool TestPreparedCondition(EventInterpreter& in) {
  in.line = LineAfterCondition(in, in.line);
  return true;
}

// 210000 + 10 x assignment + calculation: the simplest variable operations,
// with nothing but the sum, difference or product of two operands, wrapping
// as 32-bit registers do. The pass prepares a division only by a constant
// other than 0. The line stays.
[[gnu::always_inline]] inline bool RunPreparedVariable(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  if (c.operandRefs.size() < 3) return true;
  const int32_t form = c.Code() - Code::FastVariableOperation;
  const int32_t assign = form / 10, calc = form % 10;
  if (assign > 4 || calc > 2 || (assign == 4 && calc > 1)) return true;
  const int32_t a = RefAt(c, 1)->Read(), b = RefAt(c, 2)->Read();
  const int32_t v = calc == 0 ? WrapAdd(a, b) : calc == 1 ? WrapSub(a, b) : WrapMul(a, b);
  OperandRef* dest = RefAt(c, 0);
  switch (assign) {
    case 0: dest->Write(v); break;
    case 1: dest->Write(WrapAdd(dest->Read(), v)); break;
    case 2: dest->Write(WrapSub(dest->Read(), v)); break;
    case 3: dest->Write(WrapMul(dest->Read(), v)); break;
    default: dest->Write(DivideOrKeep(dest->Read(), v)); break;
  }
  return true;
}

// The prepared forms that common events spend their loops in are called
// by name, so they are compiled into the dispatcher's loop and move its
// copy `at` of the line directly; every other handler, or one put in
// their place, is called through the table and may move `line` itself.
[[gnu::always_inline]] inline bool RunHandler(CommandHandler handler, EventInterpreter& in, int32_t& at) {
  if (handler == &RunPreparedVariable) return RunPreparedVariable(in);
  if (handler == &TestPreparedCondition) {
    at = in.line = LineAfterCondition(in, at);
    return true;
  }
  if (handler == &ContinueAfterTarget) {
    at = in.line = LineAfterTarget(in, at);
    return true;
  }
  const bool done = handler ? handler(in) : true;
  at = in.line;
  return done;
}

// The direct forms the loop runs itself: bit k for DirectForm kind k, set
// while the table holds the core's own handler for its code. A handler put
// in its place turns the kind off, and the command then runs through it.
uint32_t g_DirectKinds = 0;

void FindDirectKinds() {
  auto own = [](int slot, CommandHandler handler) {
    return g_Table[static_cast<size_t>(slot)].handler == handler &&
           g_Table[static_cast<size_t>(slot)].exit == CommandExit::kNext;
  };
  const std::pair<int, CommandHandler> kinds[] = {
      {kSlotSkipComments, &ContinueAfterTarget},         {kSlotSkipZeroLoop, &ContinueAfterTarget},
      {kSlotFastEndlessEnd, &ContinueAfterTarget},       {kSlotFastCondition, &TestPreparedCondition},
      {kSlotFastVariable, &RunPreparedVariable},
  };
  static_assert(std::size(kinds) == DirectForm::kKindCount);
  g_DirectKinds = 0;
  for (size_t k = 0; k < std::size(kinds); ++k) {
    if (own(kinds[k].first, kinds[k].second)) g_DirectKinds |= 1u << k;
  }
}

// Runs the command's direct form, exactly as its handler would: false when
// it has none the loop may run now (none built, a handler put in its place,
// or an operand without a fixed cell in this generation). A form touches
// only fixed cells and lines, so it cannot end the run, start a restart or
// fail a database access, and the loop goes straight on.
[[gnu::always_inline]] inline bool RunDirect(EventInterpreter& in, const EventCommand& c, int32_t& at, size_t size) {
  DirectForm* f = c.jumpTargets.extra();
  if (f == nullptr || (g_DirectKinds >> f->kind & 1u) == 0) return false;
  if (f->kind < DirectForm::kCondition) {
    const int32_t target = f->targets[0];
    if (target >= 0 && static_cast<size_t>(target) < size) at = target;
    in.line = at;
    return true;
  }
  if (f->generation != g_StorageGeneration) [[unlikely]] TakeDirectCells(*f);
  if (!f->ready) [[unlikely]] return false;
  if (f->kind == DirectForm::kCondition) {
    in.branchSlots[c.indent % in.branchSlots.size()] = kCaseDone;
    // As LineBefore: a marker outside the list ends at its last command.
    const int32_t last = static_cast<int32_t>(size) - 1;
    int32_t next = CompareByOperator(f->op, *f->cells[0], *f->cells[1]) ? f->targets[0] : f->targets[1];
    next = next < -1 ? -1 : next > last - 1 ? last - 1 : next;
    at = in.line = next;
    return true;
  }
  const int32_t a = *f->cells[1], b = *f->cells[2];
  const int32_t v = f->op == 0 ? WrapAdd(a, b) : f->op == 1 ? WrapSub(a, b) : WrapMul(a, b);
  int32_t* dest = f->cells[0];
  switch (f->assign) {
    case 0: *dest = v; break;
    case 1: *dest = WrapAdd(*dest, v); break;
    case 2: *dest = WrapSub(*dest, v); break;
    case 3: *dest = WrapMul(*dest, v); break;
    default: *dest = DivideOrKeep(*dest, v); break;
  }
  return true;
}
}  // namespace

void RegisterCommand(int32_t code, CommandHandler handler, CommandExit exit) {
  const uint32_t index = static_cast<uint32_t>(code) + 1u;
  const size_t slot = index <= 500u ? index : static_cast<size_t>(PseudoSlotOf(code));
  if (slot == kSlotNothing) return;
  g_Table[slot] = {handler, exit};
  FindDirectKinds();
}

const CommandEntry* FindCommand(int32_t code) { return &Lookup(code); }

void ResetCommandTable() {
  g_Table.fill(CommandEntry{});
  RegisterCommand(Code::ListEnd, &EndRun, CommandExit::kYield);
  RegisterCommand(Code::ExitEvent, &EndRun, CommandExit::kYield);
  RegisterCommand(Code::Wait, &Wait, CommandExit::kYield);
  RegisterCommand(Code::WaitForMoves, &WaitForMoves, CommandExit::kYield);
  RegisterCommand(Code::BranchEnd, &EndBranch, CommandExit::kNext);
  RegisterCommand(1002, nullptr, CommandExit::kYield);
  RegisterCommand(Code::SkipComments, &ContinueAfterTarget, CommandExit::kNext);
  RegisterCommand(Code::SkipZeroLoop, &ContinueAfterTarget, CommandExit::kNext);
  RegisterCommand(Code::FastEndlessLoopEnd, &ContinueAfterTarget, CommandExit::kNext);
  RegisterCommand(Code::FastNumberCondition, &TestPreparedCondition, CommandExit::kNext);
  RegisterCommand(Code::FastVariableOperation, &RunPreparedVariable, CommandExit::kNext);
}

bool EventInterpreter::ExecuteCommands() {
  // The loop keeps the line in `at` and stores it into `line` before
  // anything else can read it, and counts its steps in `steps`, which goes
  // back to the shared counter before a handler runs (called events count
  // there too) and whenever the loop is left.
  int32_t at = line - 1;
  line = at;
  int32_t steps = g_CommandStepCounter;
  if (steps >= kCommandStepLimit) return true;
  const uint8_t& restartPending = g_GameStateBlock.RestartPending;
  for (;;) {
    if (restartPending) break;
    line = ++at;
    g_RunningLine = at;
    // A list always ends with its end command; a line outside it can only
    // come from a damaged jump, and ends the run. A line below 0 turns into
    // an index past every size.
    const EventCommandList* list = commands;
    const size_t size = list->size();
    if (static_cast<size_t>(at) >= size) [[unlikely]] {
      g_CommandStepCounter = steps;
      EndEvent();
      return true;
    }
    const EventCommand& command = (*list)[static_cast<size_t>(at)];
    currentCommand = &command;
    if (!RunDirect(*this, command, at, size)) {
      const int32_t code = command.arguments.empty() ? Code::Blank : command.arguments.front();
      if (code != Code::Blank && code != Code::Comment) {
        g_CommandStepCounter = steps;
        const CommandEntry& entry = Lookup(code);
        const bool done = RunHandler(entry.handler, *this, at);
        if (g_DbAccessError >= 1 && g_GameStateBlock.RunState > 0) ReportFailedDbAccess(*this);
        if (entry.exit == CommandExit::kResult) return done;
        if (entry.exit == CommandExit::kYield) return true;
        if (commands == nullptr) return true;  // a "next" handler ended the run
        steps = g_CommandStepCounter;
      }
    }
    if (++steps >= kCommandStepLimit) [[unlikely]] break;
  }
  g_CommandStepCounter = steps;
  return true;
}

}  // namespace narv

// Branches, loops, labels and calls.
#include "interpreter/commands/families.h"
#include "interpreter/event_interpreter.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// These commands do nothing yet: conditions take no branch, loops run once
// and calls return at once.
bool TestNumberCondition(EventInterpreter&) { return true; }
bool TestStringCondition(EventInterpreter&) { return true; }
bool StartLoop(EventInterpreter&) { return true; }
// Counted loops have a start handler of their own but share EndLoop with plain loops.
bool StartCountedLoop(EventInterpreter&) { return true; }
bool BreakLoop(EventInterpreter&) { return true; }
bool ContinueLoop(EventInterpreter&) { return true; }
// Serves both LoopEnd and FastCountedLoopEnd, so a change here affects both kinds of loop end.
bool EndLoop(EventInterpreter&) { return true; }
// Serves five codes: the case and else branches, their plain forms and the fast else branch.
// Behaviour meant for only one of them needs its own handler.
bool EnterCase(EventInterpreter&) { return true; }
bool CallCommonEvent(EventInterpreter&) { return true; }
bool ReserveEvent(EventInterpreter&) { return true; }
bool JumpToLabel(EventInterpreter&) { return true; }
}  // namespace

// Binds each flow code to a handler and an exit kind. The handlers ignore the interpreter and
// return true, so the rows differ only in their exit: kResult for CallEvent, kYield for
// ReserveEvent and kNext for the rest.
void RegisterFlowCommands() {
  // The five rows with Fast codes reuse the handlers of the ordinary commands, so both forms
  // behave alike as long as handler and exit kind match.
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
      {Code::PlainCaseBranch, &EnterCase, CommandExit::kNext},
      {Code::ElseBranch, &EnterCase, CommandExit::kNext},
      {Code::PlainElseBranch, &EnterCase, CommandExit::kNext},
      {Code::LoopEnd, &EndLoop, CommandExit::kNext},
      {Code::FastNumberCondition, &TestNumberCondition, CommandExit::kNext},
      {Code::FastBreakLoop, &BreakLoop, CommandExit::kNext},
      {Code::FastContinueLoop, &ContinueLoop, CommandExit::kNext},
      {Code::FastElseBranch, &EnterCase, CommandExit::kNext},
      {Code::FastCountedLoopEnd, &EndLoop, CommandExit::kNext},
  });
}

}  // namespace narv::commands

// Variable, string and variable+ operations.
#include "interpreter/commands/families.h"
#include "interpreter/event_interpreter.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// These commands do nothing yet: no value changes.
bool OperateVariable(EventInterpreter&) { return true; }
bool OperateString(EventInterpreter&) { return true; }
bool OperateVariablePlus(EventInterpreter&) { return true; }
}  // namespace

void RegisterVariableCommands() {
  RegisterFamily({
      {Code::VariableOperation, &OperateVariable, CommandExit::kNext},
      {Code::StringOperation, &OperateString, CommandExit::kResult},
      {Code::VariableOperationPlus, &OperateVariablePlus, CommandExit::kNext},
      {Code::FastVariableOperation, &OperateVariable, CommandExit::kNext},
  });
}

}  // namespace narv::commands

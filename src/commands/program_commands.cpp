// The special command and the insert-common-file command.
#include "commands/families.h"
#include "interpreter/event_interpreter.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// This command does nothing yet.
bool RunSpecialCommand(EventInterpreter&) { return true; }
}  // namespace

void RegisterSpecialCommands() {
  RegisterFamily({
      {Code::SpecialCommand, &RunSpecialCommand, CommandExit::kResult},
      {Code::InsertCommonFile, &InsertCommonFile, CommandExit::kResult},
  });
}

}  // namespace narv::commands

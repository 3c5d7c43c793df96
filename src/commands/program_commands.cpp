// The special command and the insert-common-file command.
#include "commands/families.h"
#include "interpreter/event_interpreter.h"

namespace narv::commands {

bool RunSpecialCommand(EventInterpreter& it);  // special_command.cpp

namespace {
namespace Code = EventCommandCode;

// This command does nothing yet.
bool InsertCommonFile(EventInterpreter&) { return true; }
}  // namespace

void RegisterSpecialCommands() {
  RegisterFamily({
      {Code::SpecialCommand, &RunSpecialCommand, CommandExit::kResult},
      {Code::InsertCommonFile, &InsertCommonFile, CommandExit::kResult},
  });
}

}  // namespace narv::commands

// The special family: the special command and the insert-common-file command.
#include "commands/families.h"
#include "interpreter/event_interpreter.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;
}  // namespace

void RegisterSpecialCommands() {
  RegisterFamily({
      {Code::SpecialCommand, &RunSpecialCommand, CommandExit::kResult},
      {Code::InsertCommonFile, &InsertCommonFile, CommandExit::kResult},
  });
}

}  // namespace narv::commands

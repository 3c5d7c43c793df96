// The download command.
#include "commands/families.h"
#include "interpreter/event_interpreter.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// This command does nothing yet: no download starts.
bool DownloadFile(EventInterpreter&) { return true; }
}  // namespace

void RegisterDownloadCommands() {
  RegisterFamily({
      {Code::Download, &DownloadFile, CommandExit::kResult},
  });
}

}  // namespace narv::commands

// Save and load commands.
#include "commands/families.h"
#include "interpreter/event_interpreter.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// These commands do nothing yet: no save file is touched.
bool SaveOrLoad(EventInterpreter&) { return true; }
bool ReadSaveValues(EventInterpreter&) { return true; }
bool WriteSaveValues(EventInterpreter&) { return true; }
}  // namespace

void RegisterSaveCommands() {
  RegisterFamily({
      {Code::SaveLoad, &SaveOrLoad, CommandExit::kResult},
      {Code::ReadSaveValues, &ReadSaveValues, CommandExit::kResult},
      {Code::WriteSaveValues, &WriteSaveValues, CommandExit::kResult},
  });
}

}  // namespace narv::commands

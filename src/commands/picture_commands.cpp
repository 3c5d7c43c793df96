// Picture, screen-tone and effect commands.
#include "commands/families.h"
#include "interpreter/event_interpreter.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// These commands do nothing yet: no picture or tone changes.
bool OperatePicture(EventInterpreter&) { return true; }
bool ChangeScreenTone(EventInterpreter&) { return true; }
bool ApplyEffect(EventInterpreter&) { return true; }
}  // namespace

void RegisterPictureCommands() {
  RegisterFamily({
      {Code::Picture, &OperatePicture, CommandExit::kNext},
      {Code::ScreenTone, &ChangeScreenTone, CommandExit::kResult},
      {Code::Effect, &ApplyEffect, CommandExit::kResult},
  });
}

}  // namespace narv::commands

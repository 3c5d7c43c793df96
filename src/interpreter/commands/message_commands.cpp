// Message, choice and key-input commands.
#include "interpreter/commands/families.h"
#include "interpreter/event_interpreter.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// These commands do nothing yet: no window opens and no key is read.
bool ShowMessage(EventInterpreter&) { return true; }
bool ShowChoices(EventInterpreter&) { return true; }
bool CloseChoices(EventInterpreter&) { return true; }
bool CloseMessage(EventInterpreter&) { return true; }
bool InputKey(EventInterpreter&) { return true; }
bool PressKeysAutomatically(EventInterpreter&) { return true; }
bool SetKeyPermission(EventInterpreter&) { return true; }
}  // namespace

// Gives each of the seven codes its own handler. Message and KeyInput leave through kResult, the
// choice commands and CloseMessage through kYield, and the two key settings through kNext.
void RegisterMessageCommands() {
  // The exit kind belongs to the row, not to the handler, so a handler whose behaviour changes may
  // need its row changed too.
  RegisterFamily({
      {Code::Message, &ShowMessage, CommandExit::kResult},
      {Code::Choices, &ShowChoices, CommandExit::kYield},
      {Code::CloseChoices, &CloseChoices, CommandExit::kYield},
      {Code::CloseMessage, &CloseMessage, CommandExit::kYield},
      {Code::KeyInput, &InputKey, CommandExit::kResult},
      {Code::AutoKeyInput, &PressKeysAutomatically, CommandExit::kNext},
      {Code::KeyInputPermission, &SetKeyPermission, CommandExit::kNext},
  });
}

}  // namespace narv::commands

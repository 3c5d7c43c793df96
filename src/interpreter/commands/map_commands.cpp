// Commands on the map and its characters: transfer, erase, move routes,
// moves during events, tiles, the party, shaking and scrolling.
#include "interpreter/commands/families.h"
#include "interpreter/event_interpreter.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// These commands do nothing yet: the map and its characters stay as they are.
bool TransferCharacter(EventInterpreter&) { return true; }
bool EraseEvent(EventInterpreter&) { return true; }
bool RunSetMoveRoute(EventInterpreter&) { return true; }
bool SetMovesDuringEvents(EventInterpreter&) { return true; }
bool SetChip(EventInterpreter&) { return true; }
bool ChangeTileset(EventInterpreter&) { return true; }
bool OverwriteMapChips(EventInterpreter&) { return true; }
bool OperateParty(EventInterpreter&) { return true; }
bool ShakeScreen(EventInterpreter&) { return true; }
bool ScrollScreen(EventInterpreter&) { return true; }
}  // namespace

void RegisterMapCommands() {
  RegisterFamily({
      {Code::Transfer, &TransferCharacter, CommandExit::kResult},
      {Code::EraseEvent, &EraseEvent, CommandExit::kResult},
      {Code::SetMoveRoute, &RunSetMoveRoute, CommandExit::kResult},
      {Code::MovesDuringEventsOn, &SetMovesDuringEvents, CommandExit::kYield},
      {Code::MovesDuringEventsOff, &SetMovesDuringEvents, CommandExit::kYield},
      {Code::ChipSetting, &SetChip, CommandExit::kYield},
      {Code::ChangeTileset, &ChangeTileset, CommandExit::kYield},
      {Code::OverwriteMapChips, &OverwriteMapChips, CommandExit::kResult},
      {Code::PartyOperation, &OperateParty, CommandExit::kResult},
      {Code::ShakeScreen, &ShakeScreen, CommandExit::kYield},
      {Code::ScrollScreen, &ScrollScreen, CommandExit::kResult},
  });
}

}  // namespace narv::commands

// Debug text, transitions, screen freeze, return to the title and the end of
// the game.
#include "interpreter/commands/families.h"
#include "interpreter/event_interpreter.h"
#include "picture/state/game_state.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

bool ReturnToTitle(EventInterpreter& in) {
  g_GameStateBlock.RunState = 0;
  in.EndEvent();
  return true;
}

// These commands do nothing yet: no debug text, transition, freeze or end.
bool RunDebugText(EventInterpreter&) { return true; }
bool ClearDebugText(EventInterpreter&) { return true; }
bool SetTransition(EventInterpreter&) { return true; }
bool PrepareTransition(EventInterpreter&) { return true; }
bool ExecuteTransition(EventInterpreter&) { return true; }
bool EndGame(EventInterpreter&) { return true; }
bool FreezeScreen(EventInterpreter&) { return true; }
bool UnfreezeScreen(EventInterpreter&) { return true; }
}  // namespace

void RegisterScreenCommands() {
  RegisterFamily({
      {Code::DebugText, &RunDebugText, CommandExit::kNext},
      {Code::ClearDebugText, &ClearDebugText, CommandExit::kNext},
      {Code::TransitionSetting, &SetTransition, CommandExit::kYield},
      {Code::PrepareTransition, &PrepareTransition, CommandExit::kYield},
      {Code::ExecuteTransition, &ExecuteTransition, CommandExit::kResult},
      {Code::ReturnToTitle, &ReturnToTitle, CommandExit::kYield},
      {Code::EndGame, &EndGame, CommandExit::kYield},
      {Code::FreezeScreen, &FreezeScreen, CommandExit::kYield},
      {Code::UnfreezeScreen, &UnfreezeScreen, CommandExit::kYield},
  });
}

}  // namespace narv::commands

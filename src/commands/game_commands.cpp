// The return to the title and the end of the game.
#include "commands/families.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "state/run_requests.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

bool ReturnToTitle(EventInterpreter& in) {
  RequestReturnToTitle();
  CurrentInterpreterShellHost().SetResetHistory(2);
  in.EndEvent();
  return true;
}

// Ends the program: the shell's shut-down does not return.
bool EndGame(EventInterpreter& in) {
  EndTheGame();
  in.EndEvent();
  CurrentInterpreterShellHost().ShutDown();
  return true;
}
}  // namespace

void RegisterGameCommands() {
  RegisterFamily({
      {Code::ReturnToTitle, &ReturnToTitle, CommandExit::kYield},
      {Code::EndGame, &EndGame, CommandExit::kYield},
  });
}

}  // namespace narv::commands

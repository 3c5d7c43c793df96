// Each command family puts its codes into the dispatcher's table.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "interpreter/dispatcher.h"
#include "interpreter/interpreter_host.h"

namespace narv::commands {

struct FamilyEntry {
  int32_t code;
  CommandHandler handler;
  CommandExit exit;
};

inline void RegisterFamily(std::initializer_list<FamilyEntry> entries) {
  for (const FamilyEntry& e : entries) RegisterCommand(e.code, e.handler, e.exit);
}

void RegisterFlowCommands();
void RegisterMessageCommands();
void RegisterScreenCommands();
void RegisterDebugCommands();
void RegisterGameCommands();
void RegisterVariableCommands();
void RegisterPictureCommands();
void RegisterEffectCommands();
void RegisterSoundCommands();
void RegisterSaveCommands();
void RegisterDatabaseCommands();
void RegisterMapCommands();
void RegisterDownloadCommands();
void RegisterSpecialCommands();

// Starts the prepared transition, capturing the screen first when it was not
// prepared; false while a transition runs (the caller tries again next
// frame). The save command runs it after a load.
bool ExecuteTransition();

// The variable+ operation command (code 124), of the variable family.
bool OperateVariablePlus(EventInterpreter& in);

// The insert-common-file command (code 300) and the special command (code
// 10001), of the special family.
bool InsertCommonFile(EventInterpreter& in);
bool RunSpecialCommand(EventInterpreter& in);

// The string operation command (code 122), shared with the variable family.
bool OperateStringCommand(EventInterpreter& in);
// The runner's view of an open string input: true while the player is still
// typing; otherwise the input has been stored (or, cancelled, its prefix).
bool StringInputWaits(EventInterpreter& in);
// Closes an open string input of an interpreter that goes away.
void CloseStringInput(EventInterpreter& in);

// Reads the device of a key input command into its variable; while the
// command waits, only a press does, and it ends the wait.
void PollKeyInput(EventInterpreter& in);

// Connects the runner's hosts to the game state, the map and the input.
void ConnectInterpreterHost();

// The runner's host that reaches the map and its characters.
class MapHooks : public InterpreterMapHost {
 public:
  Game_Character* FindCharacter(EventInterpreter& in, int32_t reference) override;
  bool RouteWaitHolds(EventInterpreter& in) override;
  bool AnyForcedRoute() override;
  bool ScrollRemains() override;
  void MarkEventRefresh() override;
  void RefreshEventsIfPending() override;
  bool StartRequestedMapEvent(EventInterpreter& main) override;
  void RestoreEventFacing(int32_t mapEventId) override;
};
// Installs the map's hooks and its characters.
void ConnectMapHooks();

}  // namespace narv::commands

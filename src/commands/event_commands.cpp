#include "commands/event_commands.h"

#include "commands/families.h"
#include "interpreter/interpreter_host.h"
#include "map/map_state.h"
#include "net/download.h"
#include "screen/transitions.h"
#include "state/game_state.h"

namespace narv {

namespace commands {
void ConnectInterpreterHost() {
  InterpreterHost& h = g_InterpreterHost;
  h.currentMapId = [] { return static_cast<int32_t>(g_MapState.currentMapId); };
  h.transitionHolds = [] { return TransitionHoldsEvents(g_GameStateBlock.transition); };
  h.downloadWaitHolds = &DownloadWaitHolds;
  h.stringInputWaits = &StringInputWaits;
  h.cancelStringInput = &CloseStringInput;
  h.transferHolds = [] {
    return g_GameStateBlock.transfer.pending != 0 && g_GameStateBlock.transfer.mapId != g_MapState.currentMapId;
  };
  ConnectMapHooks();
}
}  // namespace commands

void InstallEventCommands() {
  ResetCommandTable();
  commands::RegisterFlowCommands();
  commands::RegisterMessageCommands();
  commands::RegisterScreenCommands();
  commands::RegisterDebugCommands();
  commands::RegisterGameCommands();
  commands::RegisterVariableCommands();
  commands::RegisterPictureCommands();
  commands::RegisterEffectCommands();
  commands::RegisterSoundCommands();
  commands::RegisterSaveCommands();
  commands::RegisterDatabaseCommands();
  commands::RegisterMapCommands();
  commands::RegisterDownloadCommands();
  commands::RegisterSpecialCommands();
  commands::ConnectInterpreterHost();
}

}  // namespace narv

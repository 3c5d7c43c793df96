/*
 * Fills the dispatcher's table with the command families and gives the interpreter the host object
 * through which it asks about the map, transitions, downloads and input. Start-up enters through
 * InstallEventCommands, which registers the families and then connects the hosts. The host object
 * keeps no state: its answers come from the global game and map state or from the functions it
 * forwards to.
 */
#include "commands/event_commands.h"

#include "commands/families.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "map/map_state.h"
#include "net/download.h"
#include "screen/transitions.h"
#include "state/game_state.h"

namespace narv {

namespace commands {
namespace {
class GameHooks : public InterpreterGameHost {
 public:
  int32_t CurrentMapId() override { return static_cast<int32_t>(g_MapState.currentMapId); }
  bool StringInputWaits(EventInterpreter& in) override { return commands::StringInputWaits(in); }
  void CancelStringInput(EventInterpreter& in) override { CloseStringInput(in); }
  bool TransitionHolds() override { return TransitionHoldsEvents(g_GameStateBlock.transition); }
  bool DownloadWaitHolds(int32_t ticket) override { return narv::DownloadWaitHolds(ticket); }
  void PollKeyInput(EventInterpreter& in) override { commands::PollKeyInput(in); }
  // A pending transfer holds only while its target differs from the current map; one within the
  // same map does not.
  bool TransferHolds() override {
    return g_GameStateBlock.transfer.pending != 0 && g_GameStateBlock.transfer.mapId != g_MapState.currentMapId;
  }
};
// Never destroyed: interpreters that go as the program ends still ask it.
GameHooks& g_GameHooks = *new GameHooks;
}  // namespace

void ConnectInterpreterHost() {
  SetInterpreterGameHost(&g_GameHooks);
  ConnectMapHooks();
}
}  // namespace commands

// The reset comes first: after the registrations it would empty the table again.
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

#include "shell/save_connection.h"

#include <algorithm>

#include "data/common_event.h"
#include "data/game_database.h"
#include "interpreter/variable_store.h"
#include "save/save_manager.h"
#include "shell/reload.h"
#include "shell/replay_record.h"
#include "shell/shell_globals.h"
#include "state/game_state.h"

namespace narv {

void ConnectSaves() {
  SaveHost host;
  host.skipReplay = [](SaveReader& in) {
    ReplayRecord scratch(ReplayRecord::NoEntries{});
    return scratch.ReadSave(in);
  };
  host.readLiveReplay = [](SaveReader& in) { return g_Shell.replay.record.ReadSave(in); };
  host.startReplay = [](const std::vector<uint8_t>& part) {
    // A save without a record of its own replays a new one.
    ReplayRecord record;
    if (!part.empty()) {
      SaveReader in(part);
      record.ReadSave(in);
    }
    g_Shell.replay.record = std::move(record);
    g_Shell.replay.active = 1;
    g_Shell.replay.finished = 0;
  };
  host.replayActive = [] { return g_Shell.replay.active != 0; };
  host.reloadCommonEvents = [] {
    g_CommonEventNameIndex.clear();
    g_ImportedCommonFiles.clear();
    if (g_CommonEvents.empty()) g_CommonEvents.resize(1);
    LoadCommonEvents(CommonEventFilePath());
    RebuildCommonEventNameIndex();
    g_VariableStore.SpeedUpCommonEvents();
  };
  host.adoptFrameSkip = [] {
    g_GameIni.frameSkip = std::clamp(g_SystemState.frameSkip, 0, 2);
    g_SystemState.frameSkip = g_GameIni.frameSkip;
  };
  SetSaveHost(std::move(host));
}

}  // namespace narv

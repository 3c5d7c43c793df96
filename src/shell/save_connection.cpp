/*
 * Gives the save code its way into the shell: one host object, installed by ConnectSaves, passes
 * replay, common-event and frame-skip requests on to the shell's state.
 */
#include "shell/save_connection.h"

#include "data/common_event.h"
#include "data/game_database.h"
#include "interpreter/variable_store.h"
#include "save/save_manager.h"
#include "shell/game_ini.h"
#include "shell/reload.h"
#include "shell/replay_record.h"
#include "shell/shell_globals.h"
#include "state/game_state.h"

namespace narv {

namespace {

class ShellSaveHost : public SaveHost {
 public:
  bool SkipReplay(SaveReader& in) override {
    // The throwaway record moves the reader past the replay part and leaves the shell's record
    // untouched.
    ReplayRecord scratch(ReplayRecord::NoEntries{});
    return scratch.ReadSave(in);
  }
  bool ReadLiveReplay(SaveReader& in) override { return g_Shell.replay.record.ReadSave(in); }
  void StartReplay(const std::vector<uint8_t>& part) override {
    // A save without a record of its own replays a new one.
    ReplayRecord record;
    if (!part.empty()) {
      SaveReader in(part);
      record.ReadSave(in);
    }
    // Replacing the whole record also sets playPosition and playedFrames back to 0, so playback
    // starts at the first entry.
    g_Shell.replay.record = std::move(record);
    g_Shell.replay.active = 1;
    g_Shell.replay.finished = 0;
  }
  bool ReplayActive() override { return g_Shell.replay.active != 0; }
  void ReloadCommonEvents() override {
    g_CommonEventNameIndex.clear();
    g_ImportedCommonFiles.clear();
    if (g_CommonEvents.empty()) g_CommonEvents.resize(1);
    LoadCommonEvents(CommonEventFilePath());
    // Has to follow the load, since the index was emptied before it.
    RebuildCommonEventNameIndex();
    g_VariableStore.SpeedUpCommonEvents();
  }
  void AdoptFrameSkip() override { AdoptIniFrameSkip(); }
};

ShellSaveHost g_ShellSaveHost;

}  // namespace

void ConnectSaves() { SetSaveHost(&g_ShellSaveHost); }

}  // namespace narv

/*
 * Loads the MIDI library when the game's options ask for it, fills the shared table of entry
 * points and opens the device. LoadMidiPlayer must succeed before the table holds anything, so
 * callers test an entry for null before using it.
 */
#include "shell/midi_player_loader.h"

#include <memory>

#include "data/basic_data.h"
#include "platform/services.h"
#include "shell/shell_globals.h"
#include "shell/system_box.h"
#include "state/run_settings.h"

namespace narv {
namespace {
constexpr int kDefaultDevice = -1, kOtherDevice = -1100;

void* g_midiLibrary = nullptr;  // loaded at most once

// The cast takes its type from the slot, so each slot's declared signature must match the
// library's function.
template <typename Fn>
void Resolve(Fn& slot, const char* name) {
  slot = reinterpret_cast<Fn>(SvcMidiProc(g_midiLibrary, name));
}

void ResolveEntries(MidiPlayerApi& api) {
  Resolve(api.openDevice, "GGS4OpenDevice");
  Resolve(api.play, "GGS4Play");
  Resolve(api.stop, "GGS4Stop");
  Resolve(api.pause, "GGS4Pause");
  Resolve(api.restart, "GGS4Restart");
  Resolve(api.setMasterTempo, "GGS4SetMasterTempo");
  Resolve(api.setMasterVolume, "GGS4SetMasterVolume");
  Resolve(api.getPlayerStatus, "GGS4GetPlayerStatus");
  Resolve(api.addListFromMemory, "GGS4AddListFromMemory");
  Resolve(api.deleteListItem, "GGS4DeleteListItem");
  Resolve(api.clearList, "GGS4ClearList");
  Resolve(api.getSmfInformation, "GGS4GetSmfInformation");
}
}  // namespace

void MidiPlayer::ClearList() {
  if (g_MidiPlayerApi.clearList) g_MidiPlayerApi.clearList();
}

MidiPlayer* GetMidiPlayer() {
  if (!g_Shell.midiPlayer) g_Shell.midiPlayer = std::make_unique<MidiPlayer>();
  return g_Shell.midiPlayer.get();
}

void LoadMidiPlayer() {
  if (g_BasicData.Option(kOptionUsesMidi) != 1) return;
  // A later call skips loading and resolving but still opens the device again. After a failed load
  // the pointer stays null, so the next call tries once more.
  if (!g_midiLibrary) {
    g_midiLibrary = SvcLoadMidiPlayer(g_Shell.exeFolder.c_str());
    if (!g_midiLibrary) {
      ShowSystemBox("実行ファイルの場所に「 GuruGuruSMF4.dll 」が見つかりませんでした。\r\nMIDI再生なしで起動します。",
                    "初期化失敗", kSvcButtonsOkCancel);
      g_RunSettings.midiAvailable = 0;
      return;
    }
    ResolveEntries(g_MidiPlayerApi);
  }
  GetMidiPlayer();
  if (g_MidiPlayerApi.openDevice) {
    g_MidiPlayerApi.openDevice(g_BasicData.Option(kOptionMidiDevice) == 0 ? kDefaultDevice : kOtherDevice, 0);
  }
}

void ResetMidiPlayer() {
  // With the pointer null, the next LoadMidiPlayer loads the library and resolves the emptied
  // table again.
  g_midiLibrary = nullptr;
  g_MidiPlayerApi = MidiPlayerApi();
  g_Shell.midiPlayer.reset();
}

}  // namespace narv

// The external MIDI player: loaded at start-up when the game uses MIDI
// music, its entry points kept for the sound manager and the frame loop.
#pragma once

#include "platform/midi_player.h"

namespace narv {

// The kept entry points; each is null until resolved, and callers skip a
// null one.
struct MidiPlayerApi {
  MidiOpenDeviceFn openDevice = nullptr;
  MidiPlayFn play = nullptr;
  MidiStopFn stop = nullptr;
  MidiPauseFn pause = nullptr;
  MidiRestartFn restart = nullptr;
  MidiSetMasterTempoFn setMasterTempo = nullptr;
  MidiSetMasterVolumeFn setMasterVolume = nullptr;
  MidiGetPlayerStatusFn getPlayerStatus = nullptr;
  MidiAddListFromMemoryFn addListFromMemory = nullptr;
  MidiDeleteListItemFn deleteListItem = nullptr;
  MidiClearListFn clearList = nullptr;
  MidiGetSmfInformationFn getSmfInformation = nullptr;
};
extern MidiPlayerApi g_MidiPlayerApi;

class MidiPlayer {
 public:
  // Empties the player's song list; nothing without the entry point.
  void ClearList();
};
extern MidiPlayer* g_MidiPlayer;

// The one player, created on first use.
MidiPlayer* GetMidiPlayer();

// When the game uses MIDI: loads the library once, resolves its entry
// points and opens the device. A missing library is reported in a box,
// g_MidiAvailable becomes 0 and the game goes on without MIDI.
void LoadMidiPlayer();

// Forgets the library, the entry points and the player.
void ResetMidiPlayer();

}  // namespace narv

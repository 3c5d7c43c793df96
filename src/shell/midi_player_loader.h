// The external MIDI player: loaded at start-up when the game uses MIDI
// music, its entry points kept for the sound manager and the frame loop.
#pragma once

#include "sound/midi_api.h"
#include "state/run_settings.h"

namespace narv {

class MidiPlayer {
 public:
  // Empties the player's song list; nothing without the entry point.
  void ClearList();
};

// The one player, created on first use and kept in the shell status.
MidiPlayer* GetMidiPlayer();

// When the game uses MIDI: loads the library once, resolves its entry
// points and opens the device. A missing library is reported in a box,
// g_RunSettings.midiAvailable becomes 0 and the game goes on without MIDI.
void LoadMidiPlayer();

// Forgets the library, the entry points and the player.
void ResetMidiPlayer();

}  // namespace narv

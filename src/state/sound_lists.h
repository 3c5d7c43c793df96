// The sound lists' run-time bookkeeping, a slice of GameStateBlock (never
// saved). The sound library (narv_sound) owns it: its manager takes the
// spare rows and keeps the list volumes and the MIDI pause; the data load
// sets the lists' first spare rows.
#pragma once

#include <cstdint>

namespace narv {

struct SoundListState {
  // Per sound list (BGM, BGS, SE): the list's own entries, which is also
  // the first of the ten spare rows that sounds played by name use, and the
  // ring position of the next spare row to take.
  int32_t SoundEntryCount[3] = {-11, -11, -11};
  int32_t SpareRowCursor[3] = {0, 0, 0};
  int32_t NamedSoundVolume = 0;  // the volume that came with the last sound named by file
  int32_t BgmListVolume = 0;     // list volume (0 read as 100) of the current BGM and BGS
  int32_t BgsListVolume = 0;
  bool MidiPaused = false;       // the MIDI player is paused because the BGM volume is 0
};

}  // namespace narv

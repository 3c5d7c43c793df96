// The music and the game-wide volumes of SystemState, saved with the game.
// The sound library (narv_sound) owns them: its manager records the music
// it plays and plays it again after a load, and applies the volumes that
// the system values set.
#pragma once

#include <cstdint>
#include <string>

namespace narv {

struct SoundSettings {
  // The current music, saved with the game and played again after a load:
  // its list row (-1 none; a spare row or -3 for a sound named by file), the
  // file name and the row's volume, tempo and extra value.
  int32_t CurrentBgmEntry = -1, CurrentBgsEntry = -1;
  std::string CurrentBgmName, CurrentBgsName;
  int32_t CurrentBgmVolume = 0, CurrentBgmTempo = 0, CurrentBgmExtra = 0;
  int32_t CurrentBgsVolume = 0, CurrentBgsTempo = 0, CurrentBgsExtra = 0;
  // Game-wide volumes in percent; an SE setting of 0 or less silences
  // sound effects.
  int32_t BgmVolumeSetting = 100, BgsVolumeSetting = 100, SeVolumeSetting = 100;
};

}  // namespace narv

// Background music, background sound and sound effects.
#pragma once

#include <string>

namespace narv {

enum SoundKind { kSoundBgm = 0, kSoundBgs = 1, kSoundSe = 2 };

class SoundManager {
 public:
  // Plays or (row -1) stops a row of a kind's sound list.
  void Play(int kind, int row, int fadeFrames, int startPos, int seOption);
  void UpdateFades();
  void StopSe(int fadeFrames);
  // Releases the loaded sounds; 1 also those of the sound lists.
  void ReleaseLoaded(int all);
  // Loads a sound by file name and answers its handle (-1 on failure).
  int LoadByName(int kind, const std::string& fileName);
  // Enters a loaded handle for a row of a kind's sound list.
  void SetRowHandle(int kind, int row, int handle);
  void ResizeEntryTables();
};

extern SoundManager g_SoundManager;

// The sound subsystem's one reset.
void ResetSoundGlobals();

}  // namespace narv

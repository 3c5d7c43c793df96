// Background music, background sound and sound effects.
#pragma once

namespace narv {

enum SoundKind { kSoundBgm = 0, kSoundBgs = 1, kSoundSe = 2 };

class SoundManager {
 public:
  // Plays or (row -1) stops a row of a kind's sound list.
  void Play(int kind, int row, int fadeFrames, int startPos, int seOption);
  void UpdateFades();
  void ResizeEntryTables();
  int PlayCalls() const { return playCalls_; }

 private:
  int playCalls_ = 0;
};

extern SoundManager g_SoundManager;

}  // namespace narv

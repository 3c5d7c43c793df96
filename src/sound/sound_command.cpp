/*
 * Decodes a sound command and passes it to the sound manager. The packed option gives the
 * operation, the kind and the way the sound is named; the row then comes from the option, from a
 * variable or from PrepareNamedSound, and the operation acts on that row.
 */
#include "sound/sound_command.h"

#include "sound/sound_manager.h"

namespace narv {
namespace {

constexpr int kPlay = 0, kPreload = 1, kRelease = 2, kReleaseUnused = 3;
constexpr int kByRow = 0, kByVariable = 1, kByName = 2;
constexpr int kNoSound = -2;       // a row that plays and loads nothing
constexpr int kNothingToPlay = -10;

}  // namespace

void RunSoundCommand(const SoundCommandArgs& a) {
  // Short commands are allowed: an argument that is not there counts as 0.
  const auto arg = [&](size_t i) { return i < a.ints.size() ? a.ints[i] : 0; };
  const auto read = [&](size_t i) { return a.read ? a.read(arg(i)) : arg(i); };
  const int32_t option = arg(1);
  const int operation = option & 0xF;
  // For example, 0x02000010 gives operation 0 (play), kind 1 and naming 2 (by name).
  const int kind = (option >> 4) & 0xF;
  const int naming = (option >> 24) & 0xF;
  const int fade = read(2);
  const int start = a.ints.size() >= 5 ? read(4) : 0;
  int row = (option >> 8) & 0xFFFF;
  if (naming == kByVariable) {
    row = read(3);
    if (operation == kRelease && row == -1) return;
  } else if (naming == kByName) {
    const int volume = read(5), tempo = read(6);
    const int extra = kind == kSoundSe ? 0 : read(7);
    // A volume or tempo of 0 means the normal 100 percent.
    row = g_SoundManager.PrepareNamedSound(kind, fade, extra, volume == 0 ? 100 : volume, tempo == 0 ? 100 : tempo,
                                           start, a.fileName ? a.fileName() : std::string());
    // PrepareNamedSound has done the whole job, so playing the row now would be wrong.
    if (row == kNothingToPlay) return;
  }
  switch (operation) {
    case kPlay:
      if (row != kNoSound) {
        const int seOption = kind == kSoundSe && a.ints.size() >= 8 ? read(7) : 0;
        g_SoundManager.Play(kind, row, fade, start, seOption);
      }
      break;
    case kPreload:
      if (row != kNoSound) g_SoundManager.LoadEntry(kind, row);
      break;
    case kRelease: g_SoundManager.ReleaseEntry(kind, row); break;
    case kReleaseUnused: g_SoundManager.ReleaseLoaded(false); break;
    default: break;
  }
}

}  // namespace narv

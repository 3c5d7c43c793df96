// The current music as events ask about it: row, play position, length.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/dx.h"
#include "sound/midi_api.h"
#include "sound/sound_manager.h"
#include "state/game_state.h"

namespace narv {
namespace {

int32_t ToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Value `index` of a record of int32 values the player fills; 0 when the
// player lacks the entry point or refuses.
template <typename Fill>
int32_t PlayerValue(Fill fill, int count, int index) {
  int32_t record[9] = {};
  if (count > 9 || !fill(record, static_cast<int>(sizeof(int32_t) * count))) return 0;
  return record[index];
}

bool MusicPlays(const SoundManager& m, int kind) {
  if (kind == kSoundBgm) return m.BgmIsMidi || m.BgmHandle != 0;
  return kind == kSoundBgs && m.BgsHandle != 0;
}

}  // namespace

int32_t SoundManager::CurrentListRow(int kind) const {
  if (kind != kSoundBgm && kind != kSoundBgs) return -1;
  const SoundSettings& s = g_SystemState.sound;
  const int32_t row = kind == kSoundBgm ? s.CurrentBgmEntry : s.CurrentBgsEntry;
  return row >= 0 && row < g_GameStateBlock.sound.SoundEntryCount[kind] ? row : -1;
}

int32_t SoundManager::PlayPositionMs(int kind) const {
  if (!MusicPlays(*this, kind)) return 0;
  if (kind == kSoundBgm && BgmIsMidi) {
    const MidiPlayerApi& api = g_MidiPlayerApi;
    // The status record: state, tempo, then the position.
    return PlayerValue([&](void* r, int size) { return api.getPlayerStatus && api.getPlayerStatus(r, size) == 0; },
                       5, 2);
  }
  return ToInt32(DxGetSoundPosition(kind == kSoundBgm ? BgmHandle : BgsHandle));
}

int32_t SoundManager::PlayLengthMs(int kind) const {
  if (!MusicPlays(*this, kind)) return 0;
  if (kind == kSoundBgm && BgmIsMidi) {
    const MidiPlayerApi& api = g_MidiPlayerApi;
    const int item = MidiListNumber;
    // The song information: ticks per quarter note, then the length.
    return PlayerValue(
        [&](void* r, int size) { return api.getSmfInformation && api.getSmfInformation(r, size, item) == 0; }, 9, 1);
  }
  return ToInt32(DxGetSoundLength(kind == kSoundBgm ? BgmHandle : BgsHandle));
}

}  // namespace narv

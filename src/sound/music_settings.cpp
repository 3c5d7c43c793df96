/*
 * Turns volume settings into the volumes and fades of the sound manager and keeps spare rows for
 * sounds named by file. A percentage is written to the system state or the game state block first
 * and then scaled by the game-wide setting into the manager's volume, so the apply step must
 * follow a change of either. StartSpareRows sets the bounds that RefillSavedMusicRow relies on
 * when it rebuilds the saved music.
 */
#include "sound/music_settings.h"

#include <string>

#include "interpreter/integer_math.h"
#include "sound/sound_manager.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {

void SetCurrentMusicVolume(int kind, int32_t percent) {
  const bool bgm = kind == kSoundBgm;
  (bgm ? g_SystemState.sound.CurrentBgmVolume : g_SystemState.sound.CurrentBgsVolume) = percent;
  (bgm ? g_GameStateBlock.sound.BgmListVolume : g_GameStateBlock.sound.BgsListVolume) = percent;
  ApplyMusicVolume(kind);
}

void SetSoundNumber(SoundSettings& sound, SoundNumber which, int32_t value) {
  switch (which) {
    case SoundNumber::kBgmVolumeSetting: sound.BgmVolumeSetting = value; break;
    case SoundNumber::kBgsVolumeSetting: sound.BgsVolumeSetting = value; break;
    case SoundNumber::kSeVolumeSetting: sound.SeVolumeSetting = value; break;
  }
}

void ApplyMusicVolume(int kind) {
  const bool bgm = kind == kSoundBgm;
  const SoundSettings& s = g_SystemState.sound;
  SoundManager& m = g_SoundManager;
  const int32_t percent = bgm ? s.CurrentBgmVolume : s.CurrentBgsVolume;
  const int32_t correction = bgm ? s.BgmVolumeSetting : s.BgsVolumeSetting;
  int32_t& volume = bgm ? m.BgmVolume : m.BgsVolume;
  int32_t& counter = bgm ? m.BgmFadeCounter : m.BgsFadeCounter;
  int32_t& length = bgm ? m.BgmFadeLength : m.BgsFadeLength;
  int32_t& from = bgm ? m.BgmFadeFromVolume : m.BgsFadeFromVolume;
  // Kept before the volume is overwritten, because a new fade has to start from it.
  const int32_t old = volume;
  volume = MulDiv32(percent, correction, 100);
  // A negative counter means that no fade runs. During a running fade only the target volume
  // changes; its start and remaining frames stay.
  if (counter < 0) {
    from = old;
    counter = length = 3;
  }
}

void TakeNamedSoundVolume(int kind) {
  SoundListState& lists = g_GameStateBlock.sound;
  (kind == kSoundBgm ? lists.BgmListVolume : lists.BgsListVolume) = lists.NamedSoundVolume;
}

void TakeListVolumeAtOnce(int kind) {
  SoundSettings& st = g_SystemState.sound;
  const SoundListState& lists = g_GameStateBlock.sound;
  SoundManager& m = g_SoundManager;
  if (kind == kSoundBgm) {
    const int p = lists.BgmListVolume;
    st.CurrentBgmVolume = p;
    // The volume so far must be handed to the fading side before the next line replaces it.
    m.FadingBgmVolume = m.BgmVolume;
    m.BgmVolume = MulDiv32(st.BgmVolumeSetting, p, 100);
    m.BgmFadeCounter = 0;
    m.BgmFadeLength = 1;
  } else {
    const int p = lists.BgsListVolume;
    st.CurrentBgsVolume = p;
    m.FadingBgsVolume = m.BgsVolume;
    m.BgsVolume = MulDiv32(st.BgsVolumeSetting, p, 100);
    m.BgsFadeCounter = 0;
    m.BgsFadeLength = 1;
  }
}

void StartSpareRows(int kind, int listRows) {
  SoundListState& lists = g_GameStateBlock.sound;
  // A list of 30 rows gives 20, so rows 20 to 29 are spare. A list of 6 rows gives -4, which
  // counts as having no spare rows, as a missing list does.
  lists.SoundEntryCount[kind] = listRows < 0 ? -11 : listRows - 10;
  lists.SpareRowCursor[kind] = 0;
}

int RefillSavedMusicRow(int kind) {
  SoundSettings& s = g_SystemState.sound;
  const bool bgm = kind == kSoundBgm;
  int32_t& saved = bgm ? s.CurrentBgmEntry : s.CurrentBgsEntry;
  const int row = saved;
  saved = -100;  // so that no request counts as the same entry
  SoundListState& b = g_GameStateBlock.sound;
  const int spare = b.SoundEntryCount[kind];
  // With no spare rows (below 0) every list row counts as at least the
  // first spare one, and a name has nowhere to go: nothing plays.
  const bool byName = row == -3 || row >= spare;
  if (!byName) return row;
  const std::string name = bgm ? s.CurrentBgmName : s.CurrentBgsName;
  // Without spare rows there is nowhere to put the sound.
  if (name.empty() || spare < 0) return -1;
  SoundLists& lists = CurrentSoundLists();
  lists.SetName(kind, spare, name);
  lists.SetInt(kind, spare, 1, bgm ? s.CurrentBgmVolume : s.CurrentBgsVolume);
  lists.SetInt(kind, spare, 2, bgm ? s.CurrentBgmTempo : s.CurrentBgsTempo);
  lists.SetInt(kind, spare, 3, bgm ? s.CurrentBgmExtra : s.CurrentBgsExtra);
  g_SoundManager.LoadByName(kind, spare, name);
  // BGM and BGS share cache 0. A MIDI or a failed load has no entry there, so the lookup adds a 0
  // and the row gets no handle.
  g_SoundManager.SetRowHandle(kind, spare, SoundNameCache()[0][g_RunSettings.dataFolder + name]);
  // From the 0 that StartSpareRows sets, this makes the next named sound take the second spare row
  // and not overwrite this one.
  b.SpareRowCursor[kind] += 1;
  return spare;
}

}  // namespace narv

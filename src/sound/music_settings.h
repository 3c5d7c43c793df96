// The changes the system values, the frame update, the title reload and the
// map make to the sound library's slices of the shared records, the music
// and volumes of the system state (SoundSettings) and the lists' spare rows
// and volumes of the block (SoundListState): they ask here instead of
// writing the fields. Kinds are those of sound/sound_manager.h; the ones
// named music take BGM or BGS.
#pragma once

#include <cstdint>

#include "state/sound_settings.h"

namespace narv {

// The volume in percent of the current music, which is also its list
// volume; the playing music takes it as ApplyMusicVolume does.
void SetCurrentMusicVolume(int kind, int32_t percent);
// The game-wide volumes that events set one at a time, on the record a
// value goes to: the live one or a save's. The live music takes a new one
// only through ApplyMusicVolume.
enum class SoundNumber : uint8_t { kBgmVolumeSetting, kBgsVolumeSetting, kSeVolumeSetting };
void SetSoundNumber(SoundSettings& sound, SoundNumber which, int32_t value);
// The playing music takes the current volume under the game-wide one: from
// the old volume over a short fade when none runs.
void ApplyMusicVolume(int kind);

// After a map starts its music: the volume that came with a sound named by
// file becomes the music's list volume.
void TakeNamedSoundVolume(int kind);
// The music's list volume becomes its current volume and the playing music
// takes it in one frame.
void TakeListVolumeAtOnce(int kind);

// A list of the given rows (below 0: the list is missing) keeps its last
// ten as spare rows for sounds named by file, taken from the first again.
void StartSpareRows(int kind, int listRows);

// The saved music after a restart: its row, or (a sound that was played by
// file name) the first spare row, filled again from the saved name and
// settings; -1 when a name has nowhere to go. Either way the saved row no
// longer counts as the one playing, so the next play starts it.
int RefillSavedMusicRow(int kind);

}  // namespace narv

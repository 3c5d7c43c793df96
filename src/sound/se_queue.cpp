// Sound effects: requests wait in a queue for their delay, then play their
// entry's own sound (option 0) or a duplicate of it, so an effect can
// overlap itself; stops reach the items of their option.
#include <algorithm>
#include <cmath>

#include "interpreter/integer_math.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "sound/sound_manager.h"
#include "state/run_settings.h"

namespace narv {

void SoundManager::PlaySe(int entry, int delay, int option) {
  if (g_SystemState.sound.SeVolumeSetting <= 0) return;
  if (entry >= 0) LoadEntry(kSoundSe, entry);
  if (entry == -1) {
    if (delay == 0) {
      StopSe(option);
    } else {
      SeQueueHandles.push_back(-1);
      SeQueueDelays.push_back(delay);
      SeQueueOptions.push_back(option);
    }
    return;
  }
  if (entry < 0) return;
  const int32_t own = EntryHandles[kSoundSe][entry];
  const int32_t handle = option == 0 ? own : DxDuplicateSound(own, 1);
  // A duplicate that cannot be made (the entry has no sound) is dropped: in
  // the queue its -1 would read as a stop of every effect of its option.
  if (handle == -1) return;
  SeQueueHandles.push_back(handle);
  SeQueueDelays.push_back(delay);
  SeQueueOptions.push_back(option);
  SoundLists& lists = CurrentSoundLists();
  int list = lists.Int(kSoundSe, entry, 1);
  if (list == 0) list = 100;
  const int v = std::max(1, MulDiv32(list, g_SystemState.sound.SeVolumeSetting, 100));
  DxSetSoundVolume(SaturateDouble32(v * VolumeCurveFactor), handle);
  const int tempo = lists.Int(kSoundSe, entry, 2);
  DxSetSoundFrequency(tempo != 0 ? MulDiv32(BaseFrequencies[own], tempo, 100) : -1, handle);
}

void SoundManager::StopSe(int option) {
  for (size_t i = 0; i < SeQueueHandles.size();) {
    if (option != -1 && SeQueueOptions[i] != option) {
      ++i;
      continue;
    }
    const int32_t h = SeQueueHandles[i];
    if (h != -1) {
      DxStopSound(h);
      if (SeQueueOptions[i] != 0) DxDeleteHandle(h);
    }
    SeQueueHandles.erase(SeQueueHandles.begin() + i);
    SeQueueDelays.erase(SeQueueDelays.begin() + i);
    SeQueueOptions.erase(SeQueueOptions.begin() + i);
  }
  if (option != 0 && option != -1) return;
  const int rows = CurrentSoundLists().Rows(kSoundSe);
  for (const auto& [entry, h] : EntryHandles[kSoundSe]) {
    if (entry >= 0 && entry < rows && h != 0) DxStopSound(h);
  }
  for (int32_t h : DisplacedSeHandles) {
    if (DxIsSoundPlaying(h) == 1) DxStopSound(h);
  }
  DisplacedSeHandles.clear();
}

void SoundManager::StepSeQueue() {
  for (size_t i = 0; i < SeQueueHandles.size(); ++i) {
    if (SeQueueDelays[i] != 0) continue;
    if (SeQueueHandles[i] == -1) {
      StopSe(SeQueueOptions[i]);
      break;
    }
    DxPlaySound(SeQueueHandles[i], kDxPlayOnce, 1);
  }
  const int step = g_RunSettings.frameStep;
  for (size_t i = 0; i < SeQueueHandles.size();) {
    const int32_t h = SeQueueHandles[i];
    if (SeQueueDelays[i] == -1 && DxIsSoundPlaying(h) <= 0) {
      if (SeQueueOptions[i] != 0) DxDeleteHandle(h);
      else ReleaseHandle(kSoundSe, h);
      SeQueueHandles.erase(SeQueueHandles.begin() + i);
      SeQueueDelays.erase(SeQueueDelays.begin() + i);
      SeQueueOptions.erase(SeQueueOptions.begin() + i);
      continue;
    }
    SeQueueDelays[i] = SeQueueDelays[i] <= 0 ? -1 : std::max(0, SeQueueDelays[i] - step);
    ++i;
  }
}

void PlaySeEntry(int entry) {
  if (entry >= 0 && !CurrentSoundLists().Name(kSoundSe, entry).empty()) g_SoundManager.Play(kSoundSe, entry, 0, 0, -1);
}

}  // namespace narv

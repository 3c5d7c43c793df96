#include "sound/sound_manager.h"

namespace narv {

SoundManager g_SoundManager;

void SoundManager::Play(int, int, int, int, int) { ++playCalls_; }
void SoundManager::UpdateFades() {}
void SoundManager::ResizeEntryTables() {}

}  // namespace narv

#include "sound/sound_manager.h"

#include "data/call_trace.h"

namespace narv {

SoundManager g_SoundManager;

void ResetSoundGlobals() { g_SoundManager = SoundManager(); }

void SoundManager::Play(int kind, int row, int, int, int) { g_CallTrace.Note("SoundManager::Play", kind, row); }
void SoundManager::UpdateFades() { g_CallTrace.Note("SoundManager::UpdateFades"); }
void SoundManager::StopSe(int) { g_CallTrace.Note("SoundManager::StopSe"); }
void SoundManager::ReleaseLoaded(int) { g_CallTrace.Note("SoundManager::ReleaseLoaded"); }
int SoundManager::LoadByName(int, const std::string&) {
  g_CallTrace.Note("SoundManager::LoadByName");
  return -1;
}
void SoundManager::SetRowHandle(int, int, int) {}
void SoundManager::ResizeEntryTables() {}

}  // namespace narv

// The record, its lifetime, the entry tables and the three ways of giving
// sounds back; loading a list entry.
#include "sound/sound_manager.h"

#include <algorithm>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/file_layer.h"
#include "interpreter/event_location.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "state/run_settings.h"

namespace narv {

// Created at first use and never deleted, so the constructor and destructor of the global manager
// can clear the caches whatever the order of static set-up and tear-down.
SoundNameCaches& SoundNameCache() {
  static auto* caches = new SoundNameCaches;
  return *caches;
}

SoundManager g_SoundManager;

namespace {

bool KnownKind(int kind) { return kind >= 0 && kind < 3; }

void ClearNameCaches() {
  for (auto& cache : SoundNameCache()) cache.clear();
}

// A row without an entry reads as 0, the value for no sound, and the lookup adds nothing to the
// map.
int32_t HandleOf(const std::map<int32_t, int32_t>& m, int32_t entry) {
  auto it = m.find(entry);
  return it == m.end() ? 0 : it->second;
}

// Several paths can hold the same handle. Without everyName only the first match in map order is
// dropped.
void DropCachedHandle(int kind, int32_t handle, bool everyName) {
  auto& cache = SoundNameCache()[kind / 2];
  for (auto it = cache.begin(); it != cache.end();) {
    if (it->second == handle) {
      it = cache.erase(it);
      if (!everyName) return;
    } else {
      ++it;
    }
  }
}

bool HasText(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

}  // namespace

// Looks for the extension 4 or 5 characters from the end, so "song.mid" and "song.midi" both
// match. Mixed case such as ".Mid" does not.
bool IsMidiFileName(const std::string& path) {
  auto at = [&](size_t from) { return path.compare(from, 4, ".mid") == 0 || path.compare(from, 4, ".MID") == 0; };
  const size_t n = path.size();
  return (n >= 4 && at(n - 4)) || (n >= 5 && at(n - 5));
}

bool ReadSoundFile(const std::string& path, std::vector<uint8_t>* bytes) {
  return FileLayer::ReadWholeFile(path.c_str(), bytes);
}

void ResetSoundForReload() {
  DxDeleteAllSounds(0);
  // The assignment does more than reset fields: the temporary clears the name caches when it is
  // built, and its destructor deletes all sounds. The tables are sized afterwards because it
  // replaces them.
  g_SoundManager = SoundManager();
  g_SoundManager.ResizeEntryTables();
}

void ResetSoundGlobals() {
  g_SoundManager = SoundManager();
  ClearNameCaches();
  SetSoundLists(nullptr);
}

SoundManager::SoundManager() { ClearNameCaches(); }

// Runs for temporaries and copies as well, and deletes the sounds of the whole program, not just
// those this object knows.
SoundManager::~SoundManager() {
  DxDeleteAllSounds();
  SeQueueHandles.clear();
  SeQueueDelays.clear();
  SeQueueOptions.clear();
  ClearNameCaches();
}

// A copy takes over handle numbers, not sounds of its own; once either object is destroyed, the
// handles in the other are dead.
SoundManager::SoundManager(const SoundManager& other) = default;
SoundManager& SoundManager::operator=(const SoundManager& other) = default;

bool SoundManager::ResizeEntryTables() {
  // Twenty flags more than the list has rows leave room for spare rows beyond its end; LoadByName
  // grows the table if that is not enough.
  BgmMidiFlags.assign(static_cast<size_t>(std::max(0, CurrentSoundLists().Rows(kSoundBgm) + 20)), 0);
  VolumeCurveFactor = 2.5;
  return true;
}

bool SoundManager::Reset() {
  BgmMidiFlags.assign(static_cast<size_t>(std::max(0, CurrentSoundLists().Rows(kSoundBgm) + 20)), 0);
  ReleaseLoaded(true);
  FadingBgmHandle = BgmHandle = FadingBgsHandle = BgsHandle = 0;
  // A negative counter stands for no running fade, which is what ApplyMusicVolume tests.
  BgmFadeCounter = BgsFadeCounter = BgmFadeLength = BgsFadeLength = -1;
  BgmVolume = BgsVolume = BgmTempo = BgsTempo = 100;
  BgmIsMidi = false;
  FormatsInitialised = false;
  ClearNameCaches();
  SeQueueHandles.clear();
  SeQueueDelays.clear();
  SeQueueOptions.clear();
  DisplacedSeHandles.clear();
  return true;
}

// Gives back a sound known by its handle, such as an effect that StepSeQueue found finished. The
// current BGM and BGS are kept. If no row of the list holds the handle, the sound is not deleted
// and only a cached name goes.
void SoundManager::ReleaseHandle(int kind, int handle) {
  if (!KnownKind(kind) || handle == 0) return;
  if ((kind == kSoundBgm && handle == BgmHandle) || (kind == kSoundBgs && handle == BgsHandle)) return;
  const int rows = CurrentSoundLists().Rows(kind);
  for (auto& [entry, h] : EntryHandles[kind]) {
    if (entry < 0 || entry >= rows || h != handle) continue;
    DxStopSound(handle);
    DxDeleteHandle(handle);
    ForgetHandle(handle);
    // One match is enough, because ForgetHandle has already cleared the handle from all other
    // rows.
    break;
  }
  DropCachedHandle(kind, handle, false);
}

// Gives back one row's sound and returns false if there was nothing to release or it is the
// current BGM or BGS. The row's handle becomes 0, so a list row can be loaded again by LoadEntry.
bool SoundManager::ReleaseEntry(int kind, int entry) {
  if (!KnownKind(kind) || entry < 0) return false;
  const int32_t h = HandleOf(EntryHandles[kind], entry);
  if (h == 0 || h == BgmHandle || h == BgsHandle) return false;
  DxStopSound(h);
  DxDeleteHandle(h);
  ForgetHandle(h);
  // Spare rows get their sounds through the name cache. The cached path must go too, or the next
  // request for that name would receive a deleted handle.
  if (entry >= g_GameStateBlock.sound.SoundEntryCount[kind]) {
    auto& cache = SoundNameCache()[kind / 2];
    auto it = cache.find(g_RunSettings.dataFolder + CurrentSoundLists().Name(kind, entry));
    if (it != cache.end()) {
      const int32_t named = it->second;
      cache.erase(it);
      // The cache may hold a different sound for this name than the row did; that one is released
      // as well.
      if (named != h && named != 0) {
        DxStopSound(named);
        DxDeleteHandle(named);
        ForgetHandle(named);
      }
    }
  }
  return true;
}

// With all set, everything is deleted, whether it plays or not. Otherwise a sound stays while it
// plays or, for effects, while it waits in the queue.
bool SoundManager::ReleaseLoaded(bool all) {
  for (int kind = 0; kind < 3; ++kind) {
    const int rows = CurrentSoundLists().Rows(kind);
    for (auto& [entry, h] : EntryHandles[kind]) {
      if (entry < 0 || entry >= rows || h == 0) continue;
      if (!all) {
        // A failed query counts as playing: the sound is kept.
        if (DxIsSoundPlaying(h) != 0) continue;
        // A queued effect may still be in its delay and so not playing yet; deleting it would
        // leave the queue a dead handle.
        if (kind == kSoundSe && std::find(SeQueueHandles.begin(), SeQueueHandles.end(), h) != SeQueueHandles.end()) {
          continue;
        }
      }
      // Copied because h refers to the table entry, which ForgetHandle sets to 0 before
      // DropCachedHandle needs the number.
      const int32_t gone = h;
      DxDeleteHandle(gone);
      ForgetHandle(gone);
      DropCachedHandle(kind, gone, true);
    }
  }
  if (all) {
    // Also reaches sounds that no row holds, such as the duplicates made for overlapping effects.
    DxDeleteAllSounds();
    ClearNameCaches();
  }
  return true;
}

// Sets matching entries to 0 but keeps their keys, so callers that are walking the same table can
// go on with their loop.
void SoundManager::ForgetHandle(int32_t handle) {
  if (handle == 0) return;
  BaseFrequencies[handle] = 0;
  for (auto& entries : EntryHandles) {
    for (auto& [entry, h] : entries) {
      if (h == handle) h = 0;
    }
  }
}

void SoundManager::SetRowHandle(int kind, int row, int handle) {
  if (KnownKind(kind)) EntryHandles[kind][row] = handle;
}

// True does not promise a loaded sound: it is also returned when the sound mode excludes the kind,
// or for spare rows. False means an unknown kind, a MIDI row or a failed load.
bool SoundManager::LoadEntry(int kind, int entry) {
  if (!KnownKind(kind)) return false;
  if (entry == -1) return true;
  const int mode = g_RunSettings.soundMode;
  // Mode 1 loads effects here, mode 2 BGM and BGS, and mode 3 all of them.
  if (kind != kSoundSe && mode != 2 && mode != 3) return true;
  if (kind == kSoundSe && mode != 1 && mode != 3) return true;
  if (kind == kSoundBgm && entry >= 0 && entry < static_cast<int>(BgmMidiFlags.size()) && BgmMidiFlags[entry] == 1) {
    return false;
  }
  // Spare rows are filled by LoadByName. If the list has none, the count is negative and every row
  // from 0 up returns here.
  if (entry >= g_GameStateBlock.sound.SoundEntryCount[kind]) return true;
  DxSetSoundIgnoreLoopArea(kind == kSoundSe ? 1 : 0);
  DxSetSoundCreateMode(kind == kSoundSe ? 0 : 2);
  if (HandleOf(EntryHandles[kind], entry) != 0) return true;

  const std::string name = CurrentSoundLists().Name(kind, entry);
  const std::string path = g_RunSettings.dataFolderPath + name;
  std::vector<uint8_t> image;
  if (!ReadSoundFile(path, &image)) {
    const std::string message =
        name.empty()
            ? FormatMessageText(
                  LocalizeMessage("ｼｽﾃﾑDBﾀｲﾌﾟ%d-%d のファイル名を読み込もうとしましたが空欄です。ファイル名を設定してください。"),
                  kind + 1, entry)
            : FormatMessageText(LocalizeMessage("ｼｽﾃﾑDBﾀｲﾌﾟ%d-%d:%s が見つかりません"), kind + 1, entry, path.c_str());
    ReportError(true, LocalizeMessage("音声ファイル読み込みエラー"), message, FormatEventLocation());
    return false;
  }
  // MIDI is accepted only as BGM; for the other kinds it is reported, not loaded.
  if (kind != kSoundBgm && (HasText(name, ".mid") || HasText(name, ".MID"))) {
    ReportError(true,
                LocalizeMessage(kind == kSoundBgs ? "音声ファイル読み込みエラー  BGSにMIDIが設定されています"
                                                  : "音声ファイル読み込みエラー　SEにMIDIが設定されています"),
                name, FormatEventLocation());
    return false;
  }
  const int handle =
      image.empty() ? -1 : DxLoadSoundFromMemory(image.data(), static_cast<int>(image.size()), 3, -1);
  if (handle == -1) {
    // A file that is there but holds no sound we can play is reported once
    // per entry, so a game that asks for it every frame is not stopped by
    // the same box again and again.
    if (undecodable_[kind].insert(entry).second) {
      ReportError(true, LocalizeMessage("サウンドデータを正常に読み込めませんでした"), path, FormatEventLocation());
    }
    return false;
  }
  // Stored only after a successful load, so a failed row keeps no handle and is tried again at the
  // next request.
  EntryHandles[kind][entry] = handle;
  BaseFrequencies[handle] = DxGetSoundFrequency(handle);
  if (kind != kSoundSe) ReadLoopTags(handle, image.data(), image.size());
  return true;
}

}  // namespace narv

/*
 * Holds the shared save manager and the installed host, builds snapshots, and turns a slot and
 * base name into a path. That path text is the key of the manager's maps, so a save must be named
 * through SavePath to find its cached snapshot.
 */
#include "save/save_manager.h"

#include <cstdio>

#include "data/path_helpers.h"
#include "platform/services_files.h"
#include "platform/services_write.h"

namespace narv {

SaveManager g_SaveManager;

namespace {
SaveHost g_NoSaveHost;
SaveHost* g_SaveHost = &g_NoSaveHost;
}  // namespace

SaveSnapshot::SaveSnapshot() {
  Pictures.Clear(false);
  LinkOwnSystem();
  System.saveLoadResult = 0;  // the save-exists value events read
}

// Until LinkOwnSystem runs, the copied variables still read the source's System, so the source
// must outlive that call.
SaveSnapshot::SaveSnapshot(const SaveSnapshot& other)
    : Map(other.Map),
      System(other.System),
      Variables(other.Variables),
      Player(other.Player),
      Pictures(other.Pictures),
      VariableDb(other.VariableDb),
      Replay(other.Replay) {}

SaveSnapshot::SaveSnapshot(SaveSnapshot&& other) noexcept
    : Map(std::move(other.Map)),
      System(other.System),
      Variables(std::move(other.Variables)),
      Player(std::move(other.Player)),
      Pictures(std::move(other.Pictures)),
      VariableDb(std::move(other.VariableDb)),
      Replay(std::move(other.Replay)) {}

SaveSnapshot& SaveSnapshot::operator=(SaveSnapshot&& other) noexcept {
  Map = std::move(other.Map);
  System = other.System;
  Variables = std::move(other.Variables);
  Player = std::move(other.Player);
  Pictures = std::move(other.Pictures);
  VariableDb = std::move(other.VariableDb);
  Replay = std::move(other.Replay);
  return *this;
}

// Flush first to keep pending values: FlushDeferredSaves skips a mark whose snapshot is gone, then
// clears it.
void SaveManager::ClearCache() {
  Snapshots.clear();
  CachedValid.clear();
  KnownAbsent.clear();
}

std::string SavePath(int slot, const std::string& baseName) {
  std::string name = baseName;
  if (slot != 0) {
    char digits[16];
    // Two digits are a minimum: slot 3 with base "Data" gives "Data03.sav", slot 123 gives
    // "Data123.sav".
    std::snprintf(digits, sizeof digits, "%.2i", slot);
    name += digits;
    name += ".sav";
  }
  // Joined without a separator, so the folder text has to end in one.
  return GetExeFolder() + name;
}

bool SaveNameIsContained(const std::string& relativeName) {
  if (relativeName.empty() || relativeName[0] == '/' || relativeName[0] == '\\') return false;
  // Refuses ".." anywhere, even inside a name such as "a..b".
  if (relativeName.find(':') != std::string::npos || relativeName.find("..") != std::string::npos) return false;
  // Links on the way are followed: one that leads out of the game folder
  // refuses the name as ".." would.
  return SvcPathStaysInside(GetExeFolder().c_str(), relativeName.c_str());
}

bool SaveHost::SkipReplay(SaveReader&) { return false; }
void SaveHost::StartReplay(const std::vector<uint8_t>&) {}
bool SaveHost::ReplayActive() { return false; }
bool SaveHost::ReadLiveReplay(SaveReader&) { return true; }
void SaveHost::ReloadCommonEvents() {}
void SaveHost::AdoptFrameSkip() {}

SaveHost& CurrentSaveHost() { return *g_SaveHost; }
// Falling back on null keeps the pointer valid for CurrentSaveHost, which dereferences it
// unchecked.
void SetSaveHost(SaveHost* host) { g_SaveHost = host ? host : &g_NoSaveHost; }

void RemoveStaleSaveTemporaries() {
  // The game folder and the folder of the default save names; a write into
  // any other folder clears that folder's leftovers before it writes.
  const std::string game = GetExeFolder();
  // With an empty folder, the second call below would sweep a relative "Save".
  if (game.empty()) return;
  SvcRemoveStaleTemporaries(game.c_str());
  SvcRemoveStaleTemporaries((game + "Save").c_str());
}

// Unlike ClearCache, also drops the deferred marks and KeptInPlace; the installed host stays.
void ResetSaveGlobals() { g_SaveManager = SaveManager(); }

}  // namespace narv

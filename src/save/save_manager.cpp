#include "save/save_manager.h"

#include <cstdio>

#include "data/path_helpers.h"
#include "platform/services_files.h"

namespace narv {

SaveManager g_SaveManager;

namespace {
SaveHost g_SaveHost;
}  // namespace

SaveSnapshot::SaveSnapshot() {
  Pictures.Clear(false);
  LinkOwnSystem();
  System.saveLoadResult = 0;  // the save-exists value events read
}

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

void SaveManager::ClearCache() {
  Snapshots.clear();
  CachedValid.clear();
  KnownAbsent.clear();
}

bool SaveManager::WriteSaveFile(bool, const std::string&) { return false; }

bool SaveManager::LoadSaveFile(int, bool, bool, const std::string&) { return false; }

bool SaveManager::CheckSaveHeader(SaveReader&) { return false; }

std::string SavePath(int slot, const std::string& baseName) {
  std::string name = baseName;
  if (slot != 0) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.2i", slot);
    name += digits;
    name += ".sav";
  }
  return GetExeFolder() + name;
}

bool SaveNameIsContained(const std::string&) { return false; }

bool SaveGame(int, const std::string&) { return false; }

bool WriteSaveHeader(SaveWriter&) { return true; }

void ReadSaveBody(SaveReader&, SaveSnapshot&, bool) {}

void SetSaveHost(SaveHost host) { g_SaveHost = std::move(host); }
SaveHost& CurrentSaveHost() { return g_SaveHost; }

void RemoveStaleSaveTemporaries() {}

void ResetSaveGlobals() { g_SaveManager = SaveManager(); }

}  // namespace narv

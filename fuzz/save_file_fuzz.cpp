// Feeds arbitrary bytes to the save loader as a save file of slot 1: the
// header, the descrambling, every part's reader and the checks around them,
// into the snapshot cache as the value commands and the load screen read it.
// A save that loads is written out again; that file must load and lay out
// the same bytes. Nothing may crash, read out of bounds, hang or leak.
//
// With NARV_FUZZ_WRITE_SEEDS=DIR set, the target writes its seed saves into
// DIR through the game's own save writer and ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/basic_data.h"
#include "pictures/picture_list.h"
#include "platform/services.h"
#include "quiet_reports.h"
#include "save/save_file.h"
#include "save/save_manager.h"
#include "shell/save_connection.h"

namespace fs = std::filesystem;
using namespace narv;

namespace {

constexpr const char* kBase = "SaveData";

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A laid-out snapshot as a plain file with UTF-8 texts.
std::vector<uint8_t> PlainFile(SaveSnapshot& snapshot) {
  std::vector<uint8_t> file = LayOutSaveFile(snapshot);
  file[6] = kSaveTextIsUtf8;
  return file;
}

void WriteSeeds(const std::string& dir) {
  fs::create_directories(dir);
  std::vector<SaveSnapshot> seeds(5);
  seeds[1].Variables.VariableSets[1] = {7, 8, -9};
  seeds[1].Variables.StringVariables = {"text", "", "ü"};
  seeds[1].Player.X = 3;
  seeds[1].Player.Followers.resize(2);
  seeds[1].Player.Followers[1].ChipFileName = "follower.png";
  seeds[2].Pictures.Records.resize(2);
  seeds[2].Pictures.Records[0].Number = 4;
  seeds[2].Pictures.Records[0].Name = "<SQUARE>";
  seeds[2].Pictures.Records[1].Number = 100001;
  seeds[2].Pictures.Records[1].Name = "Data/Picture/a.png";
  DbTable table;
  table.slots = {1000, 2000};
  table.rows = {DbRow{{42}, {"name"}}, DbRow{{-1}, {""}}};
  seeds[3].VariableDb.tables = {table, table};
  seeds[4].Map.currentMapId = 2;
  seeds[4].Map.map.info.width = 2;
  seeds[4].Map.map.info.height = 1;
  seeds[4].Map.events.resize(2);
  seeds[4].Map.events[1].X = 1;
  seeds[4].Map.events[1].ChipFileName = "door.png";
  for (size_t i = 0; i < seeds.size(); ++i) {
    WriteFile(dir + "/plain" + std::to_string(i) + ".sav", PlainFile(seeds[i]));
  }
  std::vector<uint8_t> scrambled = LayOutSaveFile(seeds[1]);
  ScrambleSaveFile(scrambled, "scrambled.sav");
  WriteFile(dir + "/scrambled.sav", scrambled);
}

// Loads slot 1 into the cache; the snapshot, or null.
SaveSnapshot* Load(const std::string& path) {
  g_SaveManager.ClearCache();
  try {
    if (!g_SaveManager.LoadSaveFile(1, LoadMode::kCache, kBase)) return nullptr;
  } catch (const fuzz::Exited&) {
    return nullptr;
  }
  auto found = g_SaveManager.Snapshots.find(path);
  return found == g_SaveManager.Snapshots.end() ? nullptr : &found->second;
}

// The save and whatever a refused load renamed it to.
void RemoveSaves(const std::string& folder) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (e.path().filename().string().rfind("SaveData01.sav", 0) == 0) fs::remove(e.path(), ec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("NARV_FUZZ_WRITE_SEEDS")) {
    WriteSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    fuzz::QuietReportsAndThrowOnExit();
    ConnectSaves();
    const std::string here = fs::current_path().string() + "/";
    SvcSetExeFolder(here);
    return here;
  }();
  const std::string path = SavePath(1, kBase);
  if (!WriteFile(path, std::vector<uint8_t>(data, data + size))) return 0;
  if (SaveSnapshot* loaded = Load(path)) {
    const std::vector<uint8_t> first = PlainFile(*loaded);
    RemoveSaves(folder);
    if (!WriteFile(path, first)) return 0;
    SaveSnapshot* again = Load(path);
    if (!again) __builtin_trap();
    if (PlainFile(*again) != first) __builtin_trap();
  }
  RemoveSaves(folder);
  g_SaveManager.ClearCache();
  return 0;
}

// Feeds arbitrary bytes to the save loader as a save file of slot 1: the
// header, the descrambling, every part's reader and the checks around them,
// into the snapshot cache as the value commands and the load screen read it.
// A save that loads is written out again; that file must load and lay out
// the same bytes. Nothing may crash, read out of bounds, hang or leak.
//
// With NARV_FUZZ_WRITE_SEEDS=DIR set, the target writes its seed saves into
// DIR through the game's own save writer and ends.
//
// Built as save_file_live_fuzz (NARV_FUZZ_LIVE_LOAD), it lays each input
// over a small game running in the process instead, through the game's
// load command, and plays a few frames after it, then loads it once more
// from the title: what the frame code does with the values a save holds is
// reached too. The game is the one the live-load sweep plays, with every
// kind of picture and a transition. Its seeds are that game's own save and
// copies with -1, the largest and the smallest int32 over fields of every
// part.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/basic_data.h"
#ifdef NARV_FUZZ_LIVE_LOAD
#include "fixture/game_folder_writer.h"
#include "live_load/live_load_play.h"
#endif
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

#ifdef NARV_FUZZ_LIVE_LOAD

namespace {

constexpr int kWarmUp = 12;
constexpr int kFrames = 4;

// The small game, written once into a folder of its own that goes at exit.
const std::string& LiveGame() {
  static const std::string folder = [] {
    std::string templ = (fs::temp_directory_path() / "narv-live-fuzz-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    static const fs::path made = templ;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(made, ec);
    });
    const fs::path root = made / "game";
    fixture::GameFolderWriter game(root);
    std::string error;
    if (!fixture::WriteDescription(test::LiveLoadGameText(), game, &error)) {
      std::fprintf(stderr, "live game: %s\n", error.c_str());
      std::abort();
    }
    return root.string();
  }();
  return folder;
}

void WriteLiveSeeds(const std::string& dir) {
  fs::create_directories(dir);
  const test::MakeSaves seeds = [&dir](const test::BaseSave& base) {
    WriteFile(dir + "/live.sav", base.bytes);
    const uint8_t values[3][4] = {{0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0x7F}, {0x00, 0x00, 0x00, 0x80}};
    int n = 0;
    for (const auto& part : base.parts) {
      // Four fields spread over each part.
      const size_t step = std::max<size_t>(1, part.words.size() / 4);
      for (size_t w = 0; w < part.words.size(); w += step) {
        for (const auto& v : values) {
          std::vector<uint8_t> save = base.bytes;
          std::copy(v, v + 4, save.begin() + static_cast<long>(part.words[w]));
          WriteFile(dir + "/live" + std::to_string(++n) + ".sav", save);
        }
      }
    }
    return std::vector<std::vector<uint8_t>>{};
  };
  test::PlayLiveLoads(LiveGame(), kWarmUp, seeds, 0, {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("NARV_FUZZ_WRITE_SEEDS")) {
    WriteLiveSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> input(data, data + size);
  const test::MakeSaves one = [&input](const test::BaseSave&) { return std::vector<std::vector<uint8_t>>{input}; };
  test::PlayLiveLoads(LiveGame(), kWarmUp, one, kFrames, {test::LoadFrom::kRunningGame, test::LoadFrom::kTitle});
  return 0;
}

#else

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

#endif

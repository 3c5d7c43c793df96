// Saving and loading a large game: 10,000 variables, 200 map events and
// 1,000 pictures. Saving copies the live game into its snapshot, lays the
// file out, scrambles it and writes it safely (temporary file, flush to
// disk, rename); loading reads it, checks it whole and carries it into the
// running game.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/basic_data.h"
#include "data/data_report.h"
#include "data/database.h"
#include "fixture/database_writer.h"
#include "fixture/game_folder_writer.h"
#include "interpreter/variable_store.h"
#include "map/game_player.h"
#include "map/map_state.h"
#include "pictures/picture_list.h"
#include "platform/services.h"
#include "save/save_file.h"
#include "save/save_manager.h"
#include "state/game_state.h"

namespace {

namespace fs = std::filesystem;

// Builds the one large game that the benchmarks here work on. It writes small databases to a
// temporary folder, loads them, then fills the live globals by hand with variables, map events and
// pictures.
void Prepare() {
  // The static initialiser runs once per process, so later calls return at once. The benchmarks
  // therefore share one folder and one set of globals, and what a live load changes stays for
  // those that run after it.
  static const bool once = [] {
    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/narv-save-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    narv::fixture::GameFolderWriter writer(root);
    narv::fixture::DatabaseFile variableDb;
    variableDb.types.resize(1);
    variableDb.types[0].name = "Stock";
    variableDb.types[0].fields = {{"count", false, 0, {}}};
    // A hundred rows of one value each, matching the single field declared above.
    variableDb.types[0].rows.assign(100, {"5"});
    narv::fixture::WriteDatabase(writer, "Data/BasicData/CDataBase", variableDb);
    narv::fixture::DatabaseFile system;
    system.types.resize(4);
    for (auto& type : system.types) type.fields = {{"name", true, 0, {}}};
    narv::fixture::WriteDatabase(writer, "Data/BasicData/SysDataBase", system);
    narv::fixture::WriteDatabase(writer, "Data/BasicData/DataBase", narv::fixture::DatabaseFile());
    SvcSetExeFolder(root + "/");
    narv::g_DatabaseFolder = root + "/Data/";
    narv::g_BasicData.strings[0] = "Bench";
    narv::LoadDatabases(false);

    narv::g_VariableStore = narv::VariableStore();
    // Must follow the assignment above, which replaces the whole store.
    narv::g_VariableStore.AttachSystemState(&narv::g_SystemState);
    narv::g_VariableStore.VariableSets[1].assign(10'000, 0);
    // Gives the variables differing values: 0, 7, 14 and so on up to 69,993.
    for (int i = 0; i < 10'000; ++i) narv::g_VariableStore.VariableSets[1][static_cast<size_t>(i)] = i * 7;
    narv::g_MapState.events.resize(200);
    for (int i = 0; i < 200; ++i) narv::g_MapState.events[static_cast<size_t>(i)].X = i;
    narv::g_PictureList.Records.resize(1'000);
    for (int i = 0; i < 1'000; ++i) {
      narv::PictureRecord& p = narv::g_PictureList.Records[static_cast<size_t>(i)];
      p.Number = i + 1;
      p.Name = "<SQUARE>";
      p.X = i;
    }
    // The records were resized and numbered directly, so the index is rebuilt once all the numbers
    // from 1 to 1,000 are set.
    narv::g_PictureList.RebuildIndex();
    return true;
  }();
  (void)once;
}

void BM_SaveGame(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    if (!narv::SaveGame(1, "Save/SaveData")) state.SkipWithError("the save failed");
  }
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond);

// The same without the disk: the copy, the two passes and the scrambling.
void BM_SaveInMemory(benchmark::State& state) {
  Prepare();
  narv::SaveSnapshot snapshot;
  for (auto _ : state) {
    // The copies are timed too, and all must be done before the layout reads the snapshot.
    snapshot.Variables = narv::g_VariableStore;
    snapshot.System = narv::g_SystemState;
    snapshot.Map = narv::g_MapState;
    snapshot.Player = narv::g_Player;
    snapshot.Pictures = narv::g_PictureList;
    snapshot.VariableDb = narv::g_VariableDb;
    std::vector<uint8_t> file = narv::LayOutSaveFile(snapshot);
    narv::ScrambleSaveFile(file, "bench");
    // Keeps the compiler from discarding a result that nothing else reads.
    benchmark::DoNotOptimize(file.data());
  }
}
BENCHMARK(BM_SaveInMemory)->Unit(benchmark::kMillisecond);

void BM_LoadSaveLive(benchmark::State& state) {
  Prepare();
  // Saved before the loop, so only loading is timed and this benchmark can run alone.
  narv::SaveGame(1, "Save/SaveData");
  for (auto _ : state) {
    if (!narv::g_SaveManager.LoadSaveFile(1, narv::LoadMode::kLive, "Save/SaveData")) state.SkipWithError("the load failed");
    // Each round starts with no restart pending from the load before.
    narv::g_GameStateBlock.RestartPending = 0;
  }
  // Read from the live game after the last load: 1,000 pictures and 200 events show that it came
  // back whole.
  state.counters["pictures"] = static_cast<double>(narv::g_PictureList.Records.size());
  state.counters["events"] = static_cast<double>(narv::g_MapState.events.size());
}
BENCHMARK(BM_LoadSaveLive)->Unit(benchmark::kMillisecond);

void BM_LoadSaveIntoSnapshot(benchmark::State& state) {
  Prepare();
  narv::SaveGame(1, "Save/SaveData");
  for (auto _ : state) {
    // Emptied inside the timed loop, so no round can reuse the snapshot of the one before.
    narv::g_SaveManager.ClearCache();
    if (!narv::g_SaveManager.LoadSaveFile(1, narv::LoadMode::kCache, "Save/SaveData")) state.SkipWithError("the load failed");
  }
}
BENCHMARK(BM_LoadSaveIntoSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace

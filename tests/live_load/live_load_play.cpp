#include "live_load/live_load_play.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "fixture/small_game.h"
#include "interpreter/variable_store.h"
#include "map/game_player.h"
#include "pictures/picture_list.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "save/save_file.h"
#include "save/save_manager.h"
#include "save/system_state_save.h"
#include "shell/entry.h"
#include "shell/shell_globals.h"
#include "state/game_state.h"

namespace narv::test {
namespace {

// Normal variable 0: 1 asks the common event for the load.
constexpr int32_t kLoadRequest = 2'000'000;
constexpr const char* kBaseName = "Save/SaveData";

struct GameEnded {};

size_t Measured(const std::function<void(SaveWriter&)>& write) {
  SaveWriter out(SaveWriter::Mode::kMeasure);
  write(out);
  return static_cast<size_t>(out.Position());
}

// Where the fields of a part begin: its reader, given the part cut short
// at each length in turn, stops before the first field that does not fit.
// Fields of four bytes are those whose next field begins four bytes on.
std::vector<size_t> WordsOf(const std::vector<uint8_t>& file, const BaseSave::Range& part,
                            const std::function<void(SaveReader&)>& read) {
  std::vector<size_t> starts;
  for (size_t n = 0; n <= part.end - part.begin; ++n) {
    SaveReader in(file.data() + part.begin, n);
    read(in);
    const size_t stop = static_cast<size_t>(in.Position());
    if (starts.empty() || stop > starts.back()) starts.push_back(stop);
  }
  std::vector<size_t> words;
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    if (starts[i + 1] - starts[i] == 4) words.push_back(part.begin + starts[i]);
  }
  return words;
}

// The running game's parts as SaveGame takes them, laid out plain; the
// ranges are measured part by part over the same snapshot.
BaseSave RunningGameAsSave() {
  SaveSnapshot snapshot;
  snapshot.TakeRunningGame();
  BaseSave base;
  base.bytes = LayOutSaveFile(snapshot);
  base.bytes[kSaveTextFormAt] = kSaveTextIsUtf8;
  // The header, the start marker, the title with its length and the version.
  const size_t title = static_cast<size_t>(base.bytes[21] | (base.bytes[22] << 8));
  size_t at = kSaveHeaderSize + 1 + 2 + title + 2;
  size_t size = Measured([&](SaveWriter& out) { snapshot.Map.WriteSave(out, snapshot.System); });
  at += size;
  size = Measured([&](SaveWriter& out) { WriteSystemStateSave(snapshot.System, out); });
  base.system = {at, at + size, {}};
  at += size;
  size = Measured([&](SaveWriter& out) { snapshot.Variables.WriteSave(out); });
  at += size;
  size = Measured([&](SaveWriter& out) { snapshot.Player.WriteSave(out); });
  base.player = {at, at + size, {}};
  at += size;
  size = Measured([&](SaveWriter& out) { snapshot.Pictures.WriteSave(out); });
  base.pictures = {at, at + size, {}};
  // The database part, the replay flag and the end marker follow.
  if (base.pictures.end >= base.bytes.size()) return BaseSave{};
  base.system.words = WordsOf(base.bytes, base.system, [](SaveReader& in) {
    SystemState state;
    ReadSystemStateSave(state, in);
  });
  base.player.words = WordsOf(base.bytes, base.player, [](SaveReader& in) { Game_Player().ReadSave(in); });
  base.pictures.words = WordsOf(base.bytes, base.pictures, [](SaveReader& in) { PictureList().ReadSave(in, false); });
  return base;
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

std::string LiveLoadGameText() {
  return fixture::SmallGameHeadText("Live load", "",
                                    "event Load slot 1\nstart 1 2\ncondition 2000000 1\n"
                                    "cmd 121 2000000 0 0 0\ncmd 220 1 1\n") +
         R"GAME(map Data/MapData/Start.mps <<END
name Start
size 20 15
fill 0 1
tile 0 2 3 5
fill 1 100000
fill 2 100000
event 1 12 7 Director
trigger 0
page
trigger 1
cmd 150 0 1 0 1 1 1 255 100 300 100 0 0 6579300 0 : Picture/Card.png
cmd 173 -1 0
END
image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
END
image Data/Picture/Card.png <<END
size 40 20
colours 3A2A1A
END
image Data/CharaChip/Hero.png <<END
size 96 128
END
)GAME" + fixture::SmallGameTailText() +
         "database Data/BasicData/CDataBase <<END\ntype Stock\nfield int count\nrow 5\nEND\n";
}

LiveLoadRun PlayLiveLoads(const std::string& folder, int warmUp, const MakeSaves& make, int frames) {
  PlatformTest_Reset();
  ResetAllSubsystems();
  LiveLoadRun run;
  std::vector<std::vector<uint8_t>> saves;
  size_t next = 0;
  int loadPass = 0;
  char cwd[4096] = {};
  const bool haveCwd = ::getcwd(cwd, sizeof cwd) != nullptr;
  // The observer runs where nothing may be thrown: a failure closes the
  // window, which ends the run.
  bool failed = false;
  const auto stop = [&] {
    failed = true;
    PlatformTest_CloseWindow();
  };
  const auto request = [&] {
    const std::filesystem::path path = SavePath(1, kBaseName);
    // The save and whatever an earlier refused load renamed aside.
    std::error_code ec;
    std::filesystem::remove_all(path.parent_path(), ec);
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!WriteWhole(path.string(), saves[next])) return stop();
    g_SystemState.saveLoadResult = 0;
    g_VariableStore.WriteInt(kLoadRequest, 1);
  };
  SetFramePassObserver([&](int pass) {
    if (failed) return;
    if (pass == warmUp) {
      const BaseSave base = RunningGameAsSave();
      if (base.bytes.empty()) return stop();
      run.started = true;
      saves = make(base);
      if (saves.empty()) {
        PlatformTest_CloseWindow();
        return;
      }
      loadPass = pass;
      request();
      return;
    }
    if (!run.started) return;
    // The load runs in the pass after its request; its frames follow.
    if (pass == loadPass + 1) run.loaded.push_back(g_SystemState.saveLoadResult == 1);
    if (pass < loadPass + 1 + frames) return;
    ++run.played;
    if (++next == saves.size()) {
      PlatformTest_CloseWindow();
      loadPass = pass + frames + 2;  // nothing more is asked for
      return;
    }
    loadPass = pass;
    request();
  });
  PlatformTest_SetExitHook([](int) { throw GameEnded{}; });
  Invocation inv;
  inv.gameFolder = folder;
  try {
    RunPlayer(inv);
  } catch (const GameEnded&) {
  }
  SetFramePassObserver(nullptr);
  PlatformTest_SetExitHook(nullptr);
  if (haveCwd && ::chdir(cwd) != 0) run.started = false;
  ResetAllSubsystems();
  PlatformTest_Reset();
  return run;
}

}  // namespace narv::test

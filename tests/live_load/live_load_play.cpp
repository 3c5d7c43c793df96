#include "live_load/live_load_play.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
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
#include "state/run_requests.h"

namespace narv::test {
namespace {

// Normal variable 0: 1 asks the common event for the load; variable 1: 1
// asks the other for the return to the title.
constexpr int32_t kLoadRequest = 2'000'000;
constexpr int32_t kTitleRequest = 2'000'001;
constexpr const char* kBaseName = "Save/SaveData";
// A return to the title that the game's command has not made by then is
// made as the command makes it.
constexpr int kReturnPatience = 30;
// A load command that has not run by then never will: the run stops.
constexpr int kLoadPatience = 30;

struct GameEnded {};

size_t Measured(const std::function<void(SaveWriter&)>& write) {
  SaveWriter out(SaveWriter::Mode::kMeasure);
  write(out);
  return static_cast<size_t>(out.Position());
}

// The running game's parts as SaveGame takes them, laid out plain; the
// ranges are measured part by part over the same snapshot, and the fields
// are where the save's own reader, reading the file back, takes its int32s.
BaseSave RunningGameAsSave() {
  SaveSnapshot snapshot;
  snapshot.TakeRunningGame();
  BaseSave base;
  base.bytes = LayOutSaveFile(snapshot);
  base.bytes[kSaveTextFormAt] = kSaveTextIsUtf8;
  // The header, the start marker, the title with its length and the version.
  const size_t title = static_cast<size_t>(base.bytes[kSaveHeaderSize + 1] | (base.bytes[kSaveHeaderSize + 2] << 8));
  const size_t body = kSaveHeaderSize + 1 + 2 + title + 2;
  const std::array<std::function<void(SaveWriter&)>, kSaveParts> writers{
      [&](SaveWriter& out) { snapshot.Map.WriteSave(out, snapshot.System); },
      [&](SaveWriter& out) { WriteSystemStateSave(snapshot.System, out); },
      [&](SaveWriter& out) { snapshot.Variables.WriteSave(out); },
      [&](SaveWriter& out) { snapshot.Player.WriteSave(out); },
      [&](SaveWriter& out) { snapshot.Pictures.WriteSave(out); },
      [&](SaveWriter& out) {
        // The marker, the table count and the tables.
        out.WriteByte(0);
        out.WriteInt32(0);
        for (DbTable& table : snapshot.VariableDb.tables) table.WriteSave(out);
      },
  };
  size_t at = body;
  for (size_t p = 0; p < kSaveParts; ++p) {
    const size_t size = Measured(writers[p]);
    base.parts[p] = {at, at + size, {}};
    at += size;
  }
  // The replay flag and the end marker follow.
  if (at + 2 != base.bytes.size()) return BaseSave{};

  std::vector<int> starts;
  SaveReader in(base.bytes);
  in.Seek(static_cast<int>(body));
  in.TraceWords(&starts);
  SaveSnapshot read;
  ReadSaveBody(in, read, nullptr);
  if (in.Failed()) return BaseSave{};
  const std::set<int> words(starts.begin(), starts.end());
  for (BaseSave::Range& part : base.parts) {
    for (auto w = words.lower_bound(static_cast<int>(part.begin)); w != words.end() && static_cast<size_t>(*w) + 4 <= part.end;
         ++w) {
      part.words.push_back(static_cast<size_t>(*w));
    }
  }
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
  fixture::SmallGameTail tail;
  tail.types[0] =
      "type Maps\nfield string file\nfield int bgm\nfield int bgs\nfield int loop\nfield int panorama\n"
      "data Start\nrow MapData/Start.mps | 0 | -2 | 0 | -2\ndata Second\nrow MapData/Second.mps | 0 | -2 | 0 | -2\n";
  tail.types[11] = "type Rule images\nfield string file\ndata Stripes\nrow Picture/Rule.png\n";
  return fixture::SmallGameHeadText("Live load", "string 7 CharaChip/Hero.png\n",
                                    "event Load slot 1\nstart 1 2\ncondition 2000000 1\n"
                                    "cmd 121 2000000 0 0 0\ncmd 220 1 1\n"
                                    "event Back to the title\nstart 1 2\ncondition 2000001 1\n"
                                    "cmd 121 2000001 0 0 0\ncmd 174\n") +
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
# The transition of the transfers: a fade over 20 frames.
cmd 160 -1 20
# A file, a string, a typing string, a window, a figure, a file placed by
# its corners, a movie and a screen capture.
cmd 150 0 1 0 1 1 1 255 100 300 100 0 0 6579300 0 : Picture/Card.png
cmd 150 16416 2 0 1 1 1 255 300 200 100 0 0 6579300 0 : Hello\nworld
cmd 150 16416 3 0 1 1 1 255 320 120 100 0 0 6579300 0 : \sp[2]Typed out slowly, two frames a letter
cmd 150 48 4 0 64 48 1 255 20 300 100 0 0 6579300 0 : Picture/Frame.png
cmd 150 48 5 0 40 30 1 255 420 60 100 0 0 6579300 0 : <SQUARE>
cmd 150 67108864 6 0 1 1 1 255 100 80 100 0 0 6579300 0 0 0 0 0 0 260 80 140 240 300 240 : Picture/Card.png
cmd 150 0 7 0 1 1 1 255 500 80 100 0 0 6579300 0 : Movie/Clip.ogv
cmd 150 0 8 0 1 1 1 255 500 300 50 0 0 6579300 0 : <SCREENSHOT>
# A copy of the first picture, moved to another number and erased: the
# list's copy and move.
cmd 290 240 0 9 9 1 0 0
cmd 290 256 0 10 10 9 0 0
cmd 150 2 10 0 0
# Every picture glides, turns and zooms, with effects on them; all of it
# is over before the game is saved, but for the swell, the blinks, the
# pattern animations and the filters, which go on.
cmd 150 16842753 1 8 0 0 -1000000 -1000000 30 20 120 30 0 6579300 0 8
cmd 290 64 8 1 8 320 240 130
cmd 290 32 8 1 8 12 -8 0
cmd 290 112 40 1 8 10 10 5
cmd 290 192 8 2 4 130 80 0
cmd 290 208 8 5 8 90 0 0
cmd 290 176 8 1 8 10 10 0
cmd 290 224 8 1 8 30 0 0
cmd 290 48 4 1 8 4 4 2
cmd 290 0 8 1 8 200 200 200
cmd 290 16 8 1 8 100 40 40
cmd 290 272 8 1 8 100 40 40
# A blink that fades and one that drops; the movie's speed, place and
# volume; on the file and the window pictures the image filters, some of
# them cleared again; the last picture's effects reset.
cmd 290 80 6 1 3 100 0 0
cmd 290 96 6 4 6 0 100 0
cmd 290 288 0 7 7 150 0 0
cmd 290 304 0 7 7 100 0 0
cmd 290 320 0 7 7 80 0 0
cmd 290 336 0 1 1 40 20 10
cmd 290 352 0 4 4 120 50 50
cmd 290 368 0 1 1 3 0 0
cmd 290 384 0 4 4 0 0 0
cmd 290 432 0 4 4 0 0 0
cmd 290 384 0 1 1 0 0 0
cmd 290 416 40 1 4 10 240 200
cmd 290 400 0 8 8 0 0 0
# The pattern animations, running when the game is saved: there and back
# over two cells, round three cells, and once over a hundred.
cmd 290 160 2 1 2 1 2 0
cmd 290 144 3 3 5 1 3 0
cmd 290 128 2 6 8 1 100 0
# The screen's tone, a flash, a shake both ways and a map zoom.
cmd 151 0 8 60 80 130
cmd 151 16777216 8 150 150 150
cmd 280 34 8
cmd 280 290 8
cmd 290 2 8 0 0 320 240 150
# To the second map with the transition, which still runs when the game
# is saved.
cmd 130 -1 2 2 1 16
cmd 173 -1 0
END
map Data/MapData/Second.mps <<END
name Second
size 6 5
fill 0 1
tile 0 1 1 5
fill 1 100000
fill 2 100000
event 1 4 3 Walker
graphic CharaChip/Hero.png
route 1 3 3 3 3 2
trigger 0
# Whatever the map's state, after it has been loaded for a while the
# tone, the flash, the shake, the map zoom, the pictures' glide and three
# of their effects start again from where they stand, and the hero moves
# with the transition as it is set.
event 2 0 0 Mover
trigger 2
cmd 180 14
cmd 151 0 20 90 100 110
cmd 151 16777216 10 120 120 120
cmd 280 18 30
cmd 290 2 20 0 0 300 220 120
cmd 150 21037057 1 20 0 0 -1000000 -1000000 5 3 100 -1000000 0 16777216 0 8
cmd 290 64 20 1 8 300 220 110
cmd 290 192 20 1 8 110 90 0
cmd 290 32 20 1 8 -6 4 0
cmd 130 -1 3 2 1 16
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
image Data/Picture/Frame.png <<END
size 24 24
cell 8 8
colours FF0000 00FF00 0000FF FFFF00 202020 00FFFF FF00FF 808000 008080
END
image Data/Picture/Rule.png <<END
size 64 48
cell 16 48
colours 000000 555555 AAAAAA FFFFFF
END
image Data/CharaChip/Hero.png <<END
size 96 128
END
image Data/CharaChip/Shadow.png <<END
size 32 16
colours 202020
END
movie Data/Movie/Clip.ogv theora size=64x48 fps=10 sound=1 colours=FF0000,00FF00,0000FF,FFFFFF
)GAME" + fixture::SmallGameTailText(tail) +
         "database Data/BasicData/CDataBase <<END\ntype Stock\nfield int count\nfield string label\nrow 5 | crate\nrow 7 | barrel\n"
         "type Prices\nfield int price\nrow 12\nEND\n";
}

LiveLoadRun PlayLiveLoads(const std::string& folder, int warmUp, const MakeSaves& make, int frames,
                          const std::vector<LoadFrom>& from, const std::function<void(size_t)>& beforeLoad) {
  LiveLoadRun run;
  std::vector<std::vector<uint8_t>> saves;
  // The load now asked for or played: saves[load / from.size()], from
  // from[load % from.size()].
  size_t load = 0;
  enum class Step { kWarmingUp, kReturning, kLoading, kPlaying, kDone } step = Step::kWarmingUp;
  int stepPass = 0;      // passes since the step began
  bool leaving = false;  // the title's return has begun
  char cwd[4096] = {};
  const bool haveCwd = ::getcwd(cwd, sizeof cwd) != nullptr;
  // The observer runs where nothing may be thrown: a failure closes the
  // window, which ends the run.
  bool failed = false;
  const auto finish = [&](bool failure) {
    failed = failure;
    step = Step::kDone;
    PlatformTest_CloseWindow();
  };
  const auto begin = [&](Step next) {
    step = next;
    stepPass = 0;
  };
  const auto request = [&] {
    const std::filesystem::path path = SavePath(1, kBaseName);
    // The save and whatever an earlier refused load renamed aside.
    std::error_code ec;
    std::filesystem::remove_all(path.parent_path(), ec);
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!WriteWhole(path.string(), saves[load / from.size()])) return finish(true);
    if (beforeLoad) beforeLoad(load);
    g_SystemState.saveLoadResult = 0;
    g_VariableStore.WriteInt(kLoadRequest, 1);
    begin(Step::kLoading);
  };
  // The next load: over the game as it runs, or after a return to the
  // title.
  const auto next = [&] {
    if (load == saves.size() * from.size()) return finish(false);
    if (from[load % from.size()] == LoadFrom::kRunningGame) return request();
    g_VariableStore.WriteInt(kTitleRequest, 1);
    begin(Step::kReturning);
  };
  const auto observe = [&](int pass) {
    if (step == Step::kDone) return;
    ++stepPass;
    // A return to the title ends its pass with the run state off 1; the
    // next pass is the new run's first.
    if (g_GameStateBlock.RunState != 1) {
      leaving = true;
      return;
    }
    const bool newRun = leaving;
    leaving = false;
    switch (step) {
      case Step::kWarmingUp:
        if (pass < warmUp) return;
        if (!run.started) {
          const BaseSave base = RunningGameAsSave();
          if (base.bytes.empty()) return finish(true);
          run.started = true;
          saves = make(base);
          if (from.empty()) saves.clear();
        }
        return next();
      case Step::kReturning:
        if (newRun) return request();
        // A return that the game's command has not made by then is made
        // as the command makes it.
        if (stepPass >= kReturnPatience) RequestReturnToTitle();
        return;
      case Step::kLoading:
        // The load command sets its request back before it loads: a load
        // that took the save says so; one that did not leaves the request
        // off and the running game as it was. The save's frames follow.
        if (g_SystemState.saveLoadResult == 1) {
          run.outcomes.push_back(LoadOutcome::kPlayed);
        } else if (g_VariableStore.ReadInt(kLoadRequest) != 1) {
          run.outcomes.push_back(LoadOutcome::kRefused);
        } else {
          if (stepPass >= kLoadPatience) finish(true);
          return;
        }
        begin(Step::kPlaying);
        return;
      case Step::kPlaying:
        if (stepPass < frames) return;
        ++load;
        return next();
      case Step::kDone:
        return;
    }
  };
  Invocation inv;
  inv.gameFolder = folder;
  while (step != Step::kDone) {
    PlatformTest_Reset();
    ResetAllSubsystems();
    begin(Step::kWarmingUp);
    leaving = false;
    SetFramePassObserver(observe);
    // Every pass runs all of its drawing, but the pixels of the back buffer
    // are drawn only in the passes before a save's frames, in the first of
    // them and in every tenth. The rest leave them as they were, as the
    // passes the headless runner captures no frame of do: the pixels cost
    // the most, and the frame code works out the same values without them.
    SetPassDrawingFilter([&](int) { return step != Step::kPlaying || stepPass % 10 == 0; });
    PlatformTest_SetExitHook([](int) { throw GameEnded{}; });
    try {
      RunPlayer(inv);
    } catch (const GameEnded&) {
    }
    SetFramePassObserver(nullptr);
    SetPassDrawingFilter(nullptr);
    PlatformTest_SetExitHook(nullptr);
    if (haveCwd && ::chdir(cwd) != 0) failed = true;
    ResetAllSubsystems();
    PlatformTest_Reset();
    if (failed) break;
    // The game ended in a load or in its frames: the next load starts
    // the game again. Ended anywhere else, the run stops short.
    if (step == Step::kLoading) run.outcomes.push_back(LoadOutcome::kGameEnded);
    if (step == Step::kPlaying) run.outcomes.back() = LoadOutcome::kGameEnded;
    if (step != Step::kLoading && step != Step::kPlaying) break;
    if (++load == saves.size() * from.size()) break;
  }
  return run;
}

}  // namespace narv::test

// A heavy 640 x 480 scene played through the real start-up and frame loop:
// three tile layers with autotiles, 100 events walking at random with a
// parallel page each, 1,000 pictures (a quarter of them rotated or zoomed,
// some half transparent), a panorama and a fog, and an open message window
// still typing. The goals: one frame's update and draw in at most 4 ms on
// one core, and a headless run of the scene at 50 times real time or more
// (the times_real_time counter) when the run looks at no frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "fixture/game_folder_writer.h"
#include "fixture/small_game.h"
#include "map/map_state.h"
#include "pictures/picture_list.h"
#include "pictures/picture_show.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "play_headless.h"
#include "shell/entry.h"
#include "shell/game_scene.h"
#include "shell/shell_globals.h"
#include "state/game_state.h"

namespace {

constexpr int kEvents = 100;
constexpr int kPictures = 1000;
constexpr int kMovingPictures = 400;
constexpr int kWarmUpPasses = 60;  // every event under way, every image loaded

// The director of the scene in motion: it shows 400 pictures, every eighth
// zoomed and every eighth another turned, zooms the map to 130 % and tints
// the screen, brings half the pictures into a focus zoom, then moves them
// all back and forth, zooming and turning them, for as long as the game
// runs.
std::string DirectorEvent() {
  constexpr int kRangeMove = 1 | 1 << 16 | 1 << 24;  // a relative move of a range of pictures
  std::string e = "event " + std::to_string(kEvents + 1) + " 0 0 Director\ntrigger 2\n";
  for (int i = 1; i <= kMovingPictures; ++i) {
    const int x = (i * 37) % 620, y = (i * 53) % 460;
    const int zoom = i % 8 == 0 ? 150 : 100;
    const int angle = i % 8 == 4 ? 300 + i : 0;  // tenths of a degree
    const int opacity = i % 3 == 0 ? 160 : 255;
    const char* file = i % 10 == 0 ? "Picture/Plate.png" : "Picture/Coin.png";
    e += "cmd 150 0 " + std::to_string(i) + " 0 1 1 1 " + std::to_string(opacity) + " " + std::to_string(x) + " " +
         std::to_string(y) + " " + std::to_string(zoom) + " " + std::to_string(angle) + " 0 6579300 0 : " + file + "\n";
  }
  e += "cmd 290 2 120 0 0 320 240 130\n";           // the map to 130 % about the middle over 120 frames
  e += "cmd 151 0 60 120 90 80\n";                  // a warm tone over 60 frames
  e += "cmd 290 64 90 1 200 320 240 120\n";         // pictures 1-200: a focus zoom to 120 % over 90 frames
  const std::string range = " 1 30 0 0 1 255 ";
  const std::string tail = " 0 6579300 0 " + std::to_string(kMovingPictures) + " @1\n";
  e += "cmd 170 @0\n";
  e += "cmd 150 " + std::to_string(kRangeMove) + range + "24 16 130 900" + tail;
  e += "cmd 180 30 @1\n";
  e += "cmd 150 " + std::to_string(kRangeMove) + range + "-24 -16 80 0" + tail;
  e += "cmd 180 30 @1\n";
  e += "cmd 498 @0\n";
  return e;
}

// The map is twice the screen each way, so the view scrolls with the hero
// and the walkers spread over more than one screen.
std::string MapDescription(bool inMotion) {
  std::string m = R"GAME(map Data/MapData/Start.mps <<END
name Heavy
size 40 30
fill 0 1
rect 0 6 4 9 6 200000
rect 0 24 16 10 8 200000
rect 0 30 0 4 30 0
fill 1 100000
fill 2 100000
)GAME";
  // Flowers and stones scattered over the middle layer, crowns above.
  for (int i = 0; i < 240; ++i) {
    m += "tile 1 " + std::to_string((i * 7) % 40) + " " + std::to_string((i * 11) % 30) + " " + std::to_string(5 + i % 2) + "\n";
  }
  for (int i = 0; i < 60; ++i) {
    m += "tile 2 " + std::to_string((i * 13) % 40) + " " + std::to_string((i * 5) % 30) + " 3\n";
  }
  m += "rect 2 14 20 6 4 200000\n";
  // Each walker counts in its own self variable on a parallel page.
  for (int i = 0; i < kEvents; ++i) {
    m += "event " + std::to_string(i + 1) + " " + std::to_string(1 + (i % 20) * 2) + " " +
         std::to_string(2 + (i / 20) * 5) + " Walker\n";
    m += "graphic CharaChip/Walker.png\ntrigger 2\nroute 2 3 0 3 3 2\n";
    m += "cmd 121 1100000 1 0 256\ncmd 121 1100001 1100000 2 2\n";
  }
  if (inMotion) m += DirectorEvent();
  m += "END\n";
  return m;
}

std::string GameDescription(bool inMotion) {
  return narv::fixture::SmallGameHeadText(
             "Heavy Scene", "string 7 CharaChip/Walker.png\noption 1 4\n",
             "event Talk\nstart 2 1\ncmd 101 : \\sp[1]The lanterns along the harbour are lit one by one; the night "
             "market fills with voices, carts and smoke.\n") +
         MapDescription(inMotion) +
         R"GAME(image Data/MapChip/Tiles.png <<END
size 256 64
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
box 166 6 20 20 1B5E20
box 198 6 6 6 FFEB3B
box 212 18 6 6 E91E63
END
image Data/MapChip/Water.png <<END
size 96 160
cell 32 32
colours 3070C0 3A7ACA 4484D4
END
image Data/CharaChip/Walker.png <<END
size 96 128
box 10 4 12 10 F0C8A0
box 9 14 14 10 3C8C3C
box 42 4 12 10 F0C8A0
box 41 14 14 10 3C8C3C
box 74 4 12 10 F0C8A0
box 73 14 14 10 3C8C3C
box 10 36 12 10 F0C8A0
box 9 46 14 10 3C8C3C
box 42 36 12 10 F0C8A0
box 41 46 14 10 3C8C3C
box 74 36 12 10 F0C8A0
box 73 46 14 10 3C8C3C
box 10 68 12 10 F0C8A0
box 9 78 14 10 3C8C3C
box 42 68 12 10 F0C8A0
box 41 78 14 10 3C8C3C
box 74 68 12 10 F0C8A0
box 73 78 14 10 3C8C3C
box 10 100 12 10 F0C8A0
box 9 110 14 10 3C8C3C
box 42 100 12 10 F0C8A0
box 41 110 14 10 3C8C3C
box 74 100 12 10 F0C8A0
box 73 110 14 10 3C8C3C
END
image Data/Picture/Sky.png <<END
size 640 480
cell 80 60
colours 1A2A5A 20346A 1A2A5A 243A72
END
image Data/Picture/Fog.png <<END
size 640 480
cell 80 80
colours E0E0E0 - C0C0D0
END
image Data/Picture/Coin.png <<END
size 32 32
box 8 4 16 24 E8C040
box 4 8 24 16 E8C040
box 12 10 8 12 B08020
END
image Data/Picture/Plate.png <<END
size 64 40
colours 3A2A1A
box 0 0 64 2 C8A040
box 0 38 64 2 C8A040
END
image Data/SystemFile/PageCursor.png <<END
size 16 48
box 2 4 12 4 FFFFFF
box 2 20 12 4 FFFFFF
box 2 36 12 4 DDDDDD
END
image Data/SystemFile/ChoiceWindow.png <<END
size 48 48
cell 16 16
colours 203060
END
image Data/SystemFile/ChoiceCursor.png <<END
size 48 48
cell 16 16
colours 6080C0
END
)GAME" + narv::fixture::SmallGameTailText({
             // No tune, an empty music list, the hero in the middle of the map, no
             // shadow, one colour and the backdrop list in place of type 13.
             .tuneFile = false,
             .tileSet = "set Heavy\nimage 0 MapChip/Tiles.png\nimage 1 MapChip/Water.png\nattributes 0 0xF 0 0 0 0 0 0 0 "
                        "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0xF 0 0 0x10 0 0 0 0\n",
             .startMapMusic = "-2 | -2 | 0 | 0",
             .types = {{1, "type BGM list\nfield string file\nfield int volume 100\nfield int tempo 100\nfield int pan\n"},
                       {7, "type Start position\nfield int map\nfield int x\nfield int y\ndata Hero start\nrow 0 | 20 | 15\n"},
                       {9, "type Shadows\nfield string file\n"},
                       {12, "type Colours\nfield int red\nfield int green\nfield int blue\nrow 255 | 255 | 255\n"},
                       {13, "type Backdrops\nfield string file\nfield int scrollx\nfield int scrolly\nfield int divisor\n"
                            "data Sky\nrow Picture/Sky.png | 4 | 0 | 2\n"}},
         });
}

std::string WriteHeavyGame(bool inMotion) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (inMotion ? "narv-heavy-motion-bench" : "narv-heavy-scene-bench");
  std::filesystem::remove_all(dir);
  narv::fixture::GameFolderWriter writer(dir);
  std::string error;
  if (!narv::fixture::WriteDescription(GameDescription(inMotion), writer, &error)) return "error: " + error;
  return dir.string();
}

// The game folder, written once a run; the scene in motion has the director
// in place of the pictures and the fog that FillScene lays over the game.
const std::string& HeavyGameFolder(bool inMotion) {
  if (inMotion) {
    static const std::string moving = WriteHeavyGame(true);
    return moving;
  }
  static const std::string still = WriteHeavyGame(false);
  return still;
}

// The pictures and the fog, laid over the running game on its first pass.
void FillScene() {
  for (int i = 1; i <= kPictures; ++i) {
    const int x = (i * 37) % 620, y = (i * 53) % 460;
    const int zoom = i % 8 == 0 ? 150 : 100;
    const int angle = i % 8 == 4 ? 300 + i : 0;  // tenths of a degree
    const int opacity = i % 3 == 0 ? 160 : 255;
    const char* file = i % 10 == 0 ? "Picture/Plate.png" : "Picture/Coin.png";
    narv::ShowPictures(
        i, i, {1, 1, x, y, 1, opacity, 0, 0, zoom, zoom, angle, 0, narv::kPictureNeutralColour, 0, 0, 0, file});
  }
  narv::MapView& v = narv::g_SystemState.mapView;
  v.fogFileName = "Picture/Fog.png\n-4\n2\n1";
  v.fogOpacity = 120;
  narv::g_GameStateBlock.mapDraw.FogByName = 1;
}

// Plays the heavy game headless on the virtual clock; `afterPass` runs after
// every pass of the frame loop. Answers false when the game would not start.
bool PlayHeavyGame(benchmark::State& state, const std::function<void(int)>& afterPass, bool inMotion = false) {
  const std::string& folder = HeavyGameFolder(inMotion);
  if (folder.rfind("error: ", 0) == 0) {
    state.SkipWithError(folder.c_str());
    return false;
  }
  narv::SetFramePassObserver([&](int pass) {
    if (pass == 1 && !inMotion) FillScene();
    afterPass(pass);
  });
  const int code = narv::bench::PlayHeadless(folder);
  narv::SetFramePassObserver(nullptr);
  if (code != 0) {
    state.SkipWithError(("the heavy game ended with code " + std::to_string(code)).c_str());
    return false;
  }
  return true;
}

// One frame: the update with its drawing, the present and the message pump,
// as one pass of the frame loop does them, without the pacing.
void BM_HeavySceneFrame(benchmark::State& state) {
  bool measured = false;
  int pictures = 0, events = 0;
  PlayHeavyGame(state, [&](int pass) {
    if (pass < kWarmUpPasses || measured) return;
    measured = true;
    narv::GameScene& scene = *narv::g_Shell.scene;
    for (auto _ : state) {
      narv::g_GameStateBlock.FrameStartMicros[0] = DxGetTickMicros();
      scene.drawThisFrame = 1;
      scene.UpdateFrame();
      DxFlipScreen();
      DxProcessMessages();
    }
    pictures = static_cast<int>(narv::g_PictureList.Records.size());
    events = static_cast<int>(narv::g_MapState.events.size());
    PlatformTest_CloseWindow();
  });
  state.counters["pictures"] = pictures;
  state.counters["events"] = events;
}
BENCHMARK(BM_HeavySceneFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The whole program headless, start-up and shut-down included, for 600
// passes: ten seconds of play. times_real_time is the play's length over
// the run's. A run that captures no frame leaves every pass's drawing out,
// as `narv-headless --draw captured` does; the second run draws them all.
// With NARV_HEAVY_SCENE_PNG set, the run that draws every pass saves its
// last frame there: the same pass of the same play on every build, so two
// builds' frames compare byte for byte. The scene in motion is the
// director's game (its folder, narv-heavy-motion-bench in the temporary
// folder, plays in narv-headless too), drawn as the first run.
void HeadlessRun(benchmark::State& state, bool drawEveryPass, bool inMotion = false) {
  constexpr int kPasses = 600;
  HeavyGameFolder(inMotion);  // written once, outside the measured runs
  if (!drawEveryPass) narv::SetPassDrawingFilter([](int) { return false; });
  for (auto _ : state) {
    PlayHeavyGame(
        state,
        [drawEveryPass](int pass) {
          if (pass < kPasses) return;
          const char* png = std::getenv("NARV_HEAVY_SCENE_PNG");
          if (png && drawEveryPass) PlatformTest_SaveFrontBufferPng(png);
          PlatformTest_CloseWindow();
        },
        inMotion);
  }
  narv::SetPassDrawingFilter(nullptr);
  state.counters["times_real_time"] =
      benchmark::Counter(kPasses * 16.65 / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_HeavySceneHeadlessRun(benchmark::State& state) { HeadlessRun(state, false); }
BENCHMARK(BM_HeavySceneHeadlessRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HeavySceneHeadlessRunDrawingEveryPass(benchmark::State& state) { HeadlessRun(state, true); }
BENCHMARK(BM_HeavySceneHeadlessRunDrawingEveryPass)->Unit(benchmark::kMillisecond)->Iterations(3);

// 400 pictures moving, zooming and turning, half of them in a focus zoom,
// over the zoomed map with its walkers and a tone: the frame code of moving
// pictures and of a zoomed map, which the still scene keeps or skips.
void BM_HeavySceneInMotionHeadlessRun(benchmark::State& state) { HeadlessRun(state, false, true); }
BENCHMARK(BM_HeavySceneInMotionHeadlessRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

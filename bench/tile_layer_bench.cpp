// One drawn 640 x 480 map frame of three full tile layers with 32-pixel
// tiles: opaque ground, a layer of mostly transparent tiles and a layer of
// animated autotiles (four quarters each), through the scene's lower, row
// and upper passes. The map's size must not matter: only the visible
// cells are drawn.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/basic_data.h"
#include "fixture/image_writer.h"
#include "map/map_state.h"
#include "screen/graphic_cache.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "shell/game_scene.h"
#include "shell/shell_globals.h"
#include "state/run_settings.h"

namespace {

constexpr int kTile = 32;

// Writes the sheets once: a base sheet of 8 x 4 tiles (opaque ground in
// row 0, flowers on a transparent ground in row 1) and a water autotile
// of four frames.
std::string WriteSheets() {
  static const std::string folder = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "narv-tile-bench";
    std::filesystem::create_directories(dir / "Data");
    narv::fixture::CellImage base;
    base.width = 8 * kTile;
    base.height = 4 * kTile;
    base.cellWidth = base.cellHeight = kTile;
    for (int i = 0; i < 8; ++i) base.colours.emplace_back(0x40A040 + i * 0x0A0000);
    for (int i = 0; i < 24; ++i) base.colours.emplace_back();
    for (int i = 0; i < 8; ++i) base.boxes.push_back({i * kTile + 6, kTile + 6 + i, 8, 8, 0xFFEB3B});
    narv::fixture::CellImage water;
    water.width = 4 * kTile;
    water.height = 5 * kTile;
    water.cellWidth = water.cellHeight = kTile;
    water.colours = {0x3070C0, 0x3A7ACA, 0x4484D4, 0x3A7ACA};
    water.outline = 0x5090E0;
    narv::fixture::WriteCellImage(base, (dir / "Data/base.png").string());
    narv::fixture::WriteCellImage(water, (dir / "Data/water.png").string());
    return (dir / "Data").string() + "/";
  }();
  return folder;
}

// centred: the view in the middle of the map, else at its top-left corner.
void DrawMapFrames(benchmark::State& state, int width, int height, bool centred) {
  setenv("NARV_BACKEND", "headless", 1);
  narv::ResetAllSubsystems();
  narv::ConnectShellGraphics();
  PlatformTest_Reset();
  narv::g_RunSettings.dataFolderPath = WriteSheets();
  narv::g_RunSettings.screenWidth = 640;
  narv::g_RunSettings.screenHeight = 480;
  narv::g_RunSettings.tileSize = kTile;
  narv::g_BasicData.optionBytes.assign(35, 0);
  narv::g_BasicData.optionBytes[narv::kOptionTileSize] = kTile;
  DxSetGraphMode(640, 480, 32, 60);
  DxInit();

  narv::MapState& m = narv::g_MapState;
  m.currentMapId = 1;
  m.map.info.width = width;
  m.map.info.height = height;
  m.map.ResetLayers(width, height);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      m.map.layers[0][x][y] = (x + y) % 8;
      m.map.layers[1][x][y] = 8 + (x * 3 + y) % 8;
      m.map.layers[2][x][y] = 200000 + (x % 5) * 1000 + (y % 5) * 100 + ((x + y) % 5) * 10 + (x * y) % 5;
    }
  }
  m.baseTileImageName = "base.png";
  m.autotileImageNames[0] = "water.png";
  m.tileAttributes.assign(64, 0);
  m.displayX = centred ? (width / 2) * kTile * 4 + 4 * 7 : 0;  // off the tile grid by 7 pixels
  m.displayY = centred ? (height / 2) * kTile * 4 + 4 * 5 : 0;

  {
    narv::GameScene scene;
    for (auto _ : state) {
      m.frameCounter = (m.frameCounter + 1) % 2'400'000;
      DxClearDrawScreen();
      scene.Draw();
    }
    benchmark::DoNotOptimize(scene.tileDrawer.animationCounter);
  }
  narv::ClearGraphicCache();
  DxEnd();
}

void BM_TileFrame20x15(benchmark::State& state) { DrawMapFrames(state, 20, 15, false); }
void BM_TileFrame500x500(benchmark::State& state) { DrawMapFrames(state, 500, 500, false); }
void BM_TileFrame500x500Scrolled(benchmark::State& state) { DrawMapFrames(state, 500, 500, true); }

BENCHMARK(BM_TileFrame20x15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileFrame500x500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileFrame500x500Scrolled)->Unit(benchmark::kMicrosecond);

}  // namespace

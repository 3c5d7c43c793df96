// A 640 x 480 panorama and a half-transparent fog of the same size, both
// scrolled off their corner so that all four wrapped parts are drawn, as
// one drawn frame draws them: the goal is 0.3 ms for the two together.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/basic_data.h"
#include "fixture/image_writer.h"
#include "map/backdrop_layer.h"
#include "map/map_state.h"
#include "screen/graphic_cache.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "shell/shell_globals.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace {

// The static lambda runs on the first call only, so later calls return the same folder without
// writing the images again. The result ends in a slash and names the Data folder itself.
std::string WriteImages() {
  static const std::string folder = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "narv-backdrop-bench";
    std::filesystem::create_directories(dir / "Data");
    narv::fixture::CellImage sky;
    sky.width = 640;
    sky.height = 480;
    sky.cellWidth = sky.cellHeight = 40;
    // Each colour adds 5 to green and 8 to blue: the last, at i = 11, is 0x2077F8, so no channel
    // carries into the next.
    for (int i = 0; i < 12; ++i) sky.colours.emplace_back(0x2040A0 + i * 0x000508);
    narv::fixture::CellImage fog;
    fog.width = 640;
    fog.height = 480;
    fog.cellWidth = fog.cellHeight = 80;
    fog.colours = {0xE0E0E0, std::nullopt, 0xC0C0D0};
    narv::fixture::WriteCellImage(sky, (dir / "Data/sky.png").string());
    narv::fixture::WriteCellImage(fog, (dir / "Data/fog.png").string());
    return (dir / "Data").string() + "/";
  }();
  return folder;
}

void BM_PanoramaAndFog640x480(benchmark::State& state) {
  setenv("NARV_BACKEND", "headless", 1);
  narv::ResetAllSubsystems();
  narv::ConnectShellGraphics();
  PlatformTest_Reset();
  narv::g_RunSettings.dataFolderPath = WriteImages();
  narv::g_RunSettings.screenWidth = 640;
  narv::g_RunSettings.screenHeight = 480;
  narv::g_BasicData.optionBytes.assign(35, 0);
  DxSetGraphMode(640, 480, 32, 60);
  DxInit();

  narv::MapView& v = narv::g_SystemState.mapView;
  // Newlines separate the image name from the three numbers after it. The name is relative to
  // dataFolderPath set above.
  v.panoramaFileName = "sky.png\n8\n4\n2";
  v.fogFileName = "fog.png\n-16\n8\n1";
  v.fogOpacity = 160;
  narv::g_GameStateBlock.mapDraw.PanoramaByName = narv::g_GameStateBlock.mapDraw.FogByName = 1;
  narv::BackdropLayer panorama, fog;
  // Drawing each layer once before the loop keeps the image loading out of the measured time and
  // sets ImageEntry, which is negative when there is no image.
  narv::DrawPanorama(panorama);
  narv::DrawFog(fog);
  if (panorama.ImageEntry < 0 || fog.ImageEntry < 0) {
    state.SkipWithError("the backdrop images did not load");
    return;
  }
  for (auto _ : state) {
    // The view moves 12 further in every iteration, so the scroll updates before the draws work
    // from a changed position.
    narv::g_MapState.displayX += 12;
    panorama.UpdatePanoramaScroll();
    fog.UpdateFogScroll();
    narv::DrawPanorama(panorama);
    narv::DrawFog(fog);
  }
  benchmark::DoNotOptimize(panorama.OffsetX + fog.OffsetX);
  narv::ClearGraphicCache();
  DxEnd();
}
// One iteration is one frame with both layers, so the 0.3 ms goal reads as 300 here.
BENCHMARK(BM_PanoramaAndFog640x480)->Unit(benchmark::kMicrosecond);

}  // namespace

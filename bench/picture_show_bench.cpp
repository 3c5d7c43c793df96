// Showing a picture whose image the picture image cache already holds: the
// show of an event command on a visible picture, as games run it every
// frame for hundreds of pictures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "pictures/picture_list.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/testing.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace {

using namespace narv;

// A Data folder holding one 64 x 64 image with alpha.
struct Folder {
  Folder() {
    setenv("NARV_BACKEND", "headless", 1);
    PlatformTest_Reset();
    DxSetGraphMode(640, 480, 32, 60);
    DxInit();
    root = std::filesystem::temp_directory_path() / ("narv-picture-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root / "Data");
    g_RunSettings.dataFolderPath = root.string() + "/Data/";
    const int img = DxCreateScreenImage(64, 64, 1);
    DxSetDrawScreen(img);
    DxDrawBox(8, 8, 56, 56, 0xC08040, 1);
    DxSetDrawScreen(kDxBackScreen);
    DxSaveImageToPng((root / "Data" / "card.png").string().c_str(), img, 0);
    DxDeleteHandle(img);
    ResetGameStateGlobals();
    ResetPictureListGlobals();
  }
  ~Folder() {
    ResetPictureListGlobals();
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
};

void BM_ShowCachedPicture(benchmark::State& state) {
  Folder folder;
  PictureRecord r;
  r.Reset();
  r.Number = 1;
  const std::string name = "card.png";
  ShowPictureImage(r, {1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, 0x646464, 0, 0, 0, name});
  int x = 0;
  for (auto _ : state) {
    // A new target every time, so the tween and the placement do their work.
    ShowPictureImage(r, {1, 1, x, 100, 1, 200, 0, 30, 150, 150, 900, 1, 0x646464, 0, 0, 0, name});
    x = (x + 1) & 511;
    benchmark::DoNotOptimize(r.XStart);
  }
  state.SetItemsProcessed(state.iterations());
}

// The same through the picture command's range walk: 100 visible pictures
// numbered far apart shown again in one call.
void BM_ShowCachedPictureRange(benchmark::State& state) {
  Folder folder;
  const int32_t first = static_cast<int32_t>(state.range(0));
  ShowPictures(first, first + 99, {1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, 0x646464, 0, 0, 0, "card.png"});
  int x = 0;
  for (auto _ : state) {
    ShowPictures(first, first + 99, {1, 1, x, 100, 1, 200, 0, 30, 150, 150, 900, 1, 0x646464, 0, 0, 0, "card.png"});
    x = (x + 1) & 511;
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

}  // namespace

BENCHMARK(BM_ShowCachedPicture);
BENCHMARK(BM_ShowCachedPictureRange)->Arg(1)->Arg(1'000'000);

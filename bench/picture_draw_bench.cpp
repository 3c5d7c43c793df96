// A frame of numbered pictures: 1,000 pictures of 64 x 64 with alpha, a
// quarter of them turned and zoomed, drawn into 640 x 480 by the layer
// walk. The second argument spreads the numbers from 1..1,000 over
// 1..1,000,000, which must not change the cost.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_images.h"
#include "data/basic_data.h"
#include "pictures/picture_draw.h"
#include "pictures/picture_list.h"
#include "platform/dx.h"
#include "state/run_settings.h"

namespace {

using namespace narv;

void FillList(int count, int32_t numberStep, int image, bool turned = true) {
  g_RunSettings = RunSettings();
  g_BasicData = BasicDataRecord();
  g_BasicData.settings[kSettingDataVersion] = 320;
  g_PictureList = PictureList();
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t limit) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % limit);
  };
  for (int i = 0; i < count; ++i) {
    PictureRecord p;
    p.Number = (i + 1) * numberStep;
    p.NoImage = 0;
    p.Image = image;
    p.Patterns = {image};
    p.CellWidth = p.PreviousCellWidth = 64;
    p.CellHeight = p.PreviousCellHeight = 64;
    p.X = p.XStart = next(640 - 32);
    p.Y = p.YStart = next(480 - 32);
    p.Anchor = p.AnchorStart = 1;
    p.Opacity = p.OpacityStart = 255;
    p.MoveFrames = 1;
    if (turned && i % 4 == 0) {
      p.Angle = p.AngleStart = 300 + next(3000);
      p.ZoomX = p.ZoomXStart = p.ZoomY = p.ZoomYStart = 120;
    }
    g_PictureList.Records.push_back(std::move(p));
  }
}

void BM_DrawPictureFrame(benchmark::State& state) {
  const int image = narv::bench::StartWithImage(64, 64, true);
  FillList(static_cast<int>(state.range(0)), static_cast<int32_t>(state.range(1)), image);
  for (auto _ : state) {
    DxClearDrawScreen();
    for (int layer = -1; layer <= 1; ++layer) DrawPictureLayer(layer);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  g_PictureList = PictureList();
}
BENCHMARK(BM_DrawPictureFrame)->Args({1000, 1})->Args({1000, 1000})->Args({100, 1})->Unit(benchmark::kMillisecond);

// The same pictures through DrawPicture alone: the cost of the drawing
// without the walk over the layers, with the quarter turned (1) or none (0).
void BM_DrawPicturesDirect(benchmark::State& state) {
  const int image = narv::bench::StartWithImage(64, 64, true);
  FillList(static_cast<int>(state.range(0)), 1, image, state.range(1) != 0);
  for (auto _ : state) {
    DxClearDrawScreen();
    for (PictureRecord& p : g_PictureList.Records) DrawPicture(p, 1);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  g_PictureList = PictureList();
}
BENCHMARK(BM_DrawPicturesDirect)->Args({1000, 1})->Args({1000, 0})->Unit(benchmark::kMillisecond);

// 5,000 pictures beside the screen, left and right of it over its rows, all
// turned and zoomed (1) or none (0): nothing is drawn either way, and a
// turned one must cost no more than a plain one.
void BM_DrawPicturesOffScreen(benchmark::State& state) {
  constexpr int kCount = 5000;
  const int image = narv::bench::StartWithImage(64, 64, true);
  FillList(kCount, 1, image, state.range(0) != 0);
  for (size_t i = 0; i < g_PictureList.Records.size(); ++i) {
    PictureRecord& p = g_PictureList.Records[i];
    if (state.range(0) != 0) {
      p.Angle = p.AngleStart = 300 + static_cast<int>(i * 7 % 3000);
      p.ZoomX = p.ZoomXStart = p.ZoomY = p.ZoomYStart = 120;
    }
    p.X = p.XStart = i % 2 ? -80 - p.X / 4 : 720 + p.X / 4;
  }
  for (auto _ : state) {
    for (PictureRecord& p : g_PictureList.Records) DrawPicture(p, 1);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  g_PictureList = PictureList();
}
BENCHMARK(BM_DrawPicturesOffScreen)->ArgName("turned")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// A frame of 1,000 pictures of 64 x 64 with alpha, updated and drawn into
// 640 x 480, once plain and once with every picture under a running flash
// and a running colour tone, started through the effect entry point as the
// effect command starts them. The goal: the effects cost at most 1.5 times
// the plain frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_images.h"
#include "data/basic_data.h"
#include "pictures/picture_effects.h"
#include "pictures/picture_list.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace {

using namespace narv;

constexpr int kPictures = 1000;
// Long enough never to run out while the benchmark runs.
constexpr int32_t kLongFrames = 1 << 30;

// effects: 0 none; 1 a white flash and a red tone on every picture (the
// case the goal names); 2 the flash alone; 3 the red tone alone; 4 a dark
// tone, which only lowers the brightness.
void FillList(int image, int effects) {
  g_RunSettings = RunSettings();
  g_BasicData = BasicDataRecord();
  g_BasicData.settings[kSettingDataVersion] = 320;
  ResetGameStateGlobals();
  g_PictureList = PictureList();
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t limit) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % limit);
  };
  for (int i = 0; i < kPictures; ++i) {
    PictureRecord p;
    p.Number = i + 1;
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
    if (effects == 1 || effects == 2) StartPictureEffect(p, 0, 200, 200, 200, kLongFrames);
    if (effects == 1 || effects == 3) StartPictureEffect(p, 1, 120, -60, -60, kLongFrames);
    if (effects == 4) StartPictureEffect(p, 1, -60, -60, -60, kLongFrames);
    g_PictureList.Records.push_back(std::move(p));
  }
  g_PictureList.RebuildIndex();
}

void BM_PictureEffectsFrame(benchmark::State& state) {
  const int image = narv::bench::StartWithImage(64, 64, true);
  FillList(image, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    UpdatePictures();
    DxClearDrawScreen();
    for (int layer = -1; layer <= 1; ++layer) DrawPictureLayer(layer);
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
  g_PictureList = PictureList();
}
BENCHMARK(BM_PictureEffectsFrame)->ArgName("effects")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

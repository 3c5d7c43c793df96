// Draws through the mask layer beside the same draws with masking off, on
// a 640x480 back buffer whose layer blocks every other 32-pixel column:
// a frame's worth of 32x32 sprites, and one image over the whole screen.
#include <benchmark/benchmark.h>

#include "bench_images.h"
#include "platform/dx.h"

namespace {

using namespace narv::bench;

void Masked(benchmark::internal::Benchmark* b) { b->ArgName("masked")->Arg(0)->Arg(1); }

// Sheet and layer: the 320x240 sheet, the layer filled to pass and a
// blocking bar drawn into every other column.
int Start() {
  const int sheet = StartWithImage(320, 240, true);
  DxCreateMaskScreen();
  DxFillMaskScreen(0);
  const int bar = DxCreateScreenImage(32, 480, 0);
  DxSetDrawScreen(bar);
  DxDrawBox(0, 0, 32, 480, DxGetColor(255, 255, 255), 1);
  DxSetDrawScreen(kDxBackScreen);
  DxSaveImageToPng("/tmp/narv-mask-bench-bar.png", bar, 0);
  const int mask = DxLoadMaskFile("/tmp/narv-mask-bench-bar.png");
  for (int x = 0; x < 640; x += 64) DxDrawMask(x, 0, mask, 0);
  return sheet;
}

// 300 sprites of 32x32, as a busy map frame draws them.
void BM_Sprites(benchmark::State& state) {
  const int sheet = Start();
  const int cell = DxCreateSubImage(0, 0, 32, 32, sheet);
  DxSetDrawBlendMode(1, 255);
  DxSetUseMaskScreen(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int i = 0; i < 300; ++i) DxDrawImage(i * 37 % 608, i * 53 % 448, cell, 1);
  }
  DxSetUseMaskScreen(0);
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_Sprites)->Apply(Masked)->Unit(benchmark::kMicrosecond);

// One picture over the whole screen.
void BM_FullScreen(benchmark::State& state) {
  const int sheet = Start();
  DxSetDrawBlendMode(1, 255);
  DxSetUseMaskScreen(static_cast<int>(state.range(0)));
  for (auto _ : state) DxDrawImageStretched(0, 0, 640, 480, sheet, 1);
  DxSetUseMaskScreen(0);
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_FullScreen)->Apply(Masked)->Unit(benchmark::kMicrosecond);

}  // namespace

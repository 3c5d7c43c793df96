// Image draws into a 640x480 back buffer: opaque copies, alpha, additive
// and stretched, for 320x240 and 640x480 images.
#include <benchmark/benchmark.h>

#include "bench_images.h"
#include "platform/dx.h"

namespace {

using namespace narv::bench;

struct Setup {
  bool alpha;
  int mode, param;
  bool stretched;
  Content content = Content::kSprites;
};

void Run(benchmark::State& state, Setup s) {
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  const int img = StartWithImage(w, h, s.alpha, s.content);
  DxSetDrawBlendMode(s.mode, s.param);
  for (auto _ : state) {
    if (s.stretched) {
      DxDrawImageStretched(0, 0, 640, 480, img, 1);
    } else {
      DxDrawImage(0, 0, img, s.alpha ? 1 : 0);
    }
  }
  DxSetDrawBlendMode(0, 255);
  state.SetItemsProcessed(state.iterations() * (s.stretched ? 640 * 480 : w * h));
}

void BM_DrawOpaque(benchmark::State& st) { Run(st, {false, 0, 255, false}); }
void BM_DrawAlpha(benchmark::State& st) { Run(st, {true, 0, 255, false}); }
void BM_DrawAlphaPartialEverywhere(benchmark::State& st) {
  Run(st, {true, 0, 255, false, Content::kPartialEverywhere});
}
void BM_DrawAlphaHalf(benchmark::State& st) { Run(st, {true, 1, 128, false}); }
void BM_DrawAdd(benchmark::State& st) { Run(st, {true, 2, 255, false}); }
void BM_DrawStretchedOpaque(benchmark::State& st) { Run(st, {false, 0, 255, true}); }
void BM_DrawStretchedAlpha(benchmark::State& st) { Run(st, {true, 0, 255, true}); }

BENCHMARK(BM_DrawOpaque)->Arg(320)->Arg(640);
BENCHMARK(BM_DrawAlpha)->Arg(320)->Arg(640);
BENCHMARK(BM_DrawAlphaPartialEverywhere)->Arg(320)->Arg(640);
BENCHMARK(BM_DrawAlphaHalf)->Arg(320)->Arg(640);
BENCHMARK(BM_DrawAdd)->Arg(320)->Arg(640);
BENCHMARK(BM_DrawStretchedOpaque)->Arg(320)->Arg(640);
BENCHMARK(BM_DrawStretchedAlpha)->Arg(320)->Arg(640);

void BM_DrawBright(benchmark::State& state) {
  const int img = StartWithImage(320, 240, true);
  DxSetDrawBright(200, 180, 160);
  for (auto _ : state) DxDrawImage(0, 0, img, 1);
  DxSetDrawBright(255, 255, 255);
}
BENCHMARK(BM_DrawBright);

void BM_DrawBilinearStretched(benchmark::State& state) {
  const int img = StartWithImage(320, 240, true);
  DxSetDrawMode(1);
  for (auto _ : state) DxDrawImageStretched(0, 0, 640, 480, img, 1);
  DxSetDrawMode(0);
}
BENCHMARK(BM_DrawBilinearStretched);

}  // namespace

// A 64x64 alpha sprite turned by the angle in degrees and zoomed by 1.2, as
// turned pictures are: the cost per covered pixel follows how steeply the
// sampling walk crosses the source rows.
void BM_DrawTurnedSprite(benchmark::State& state) {
  const int img = StartWithImage(64, 64, true);
  const double angle = static_cast<double>(state.range(0)) * 3.14159265358979 / 180;
  for (auto _ : state) DxDrawImageRotated(320, 240, 1.2, angle, img, 1);
  state.SetItemsProcessed(state.iterations() * 77 * 77);
}
BENCHMARK(BM_DrawTurnedSprite)->Arg(3)->Arg(10)->Arg(30)->Arg(45)->Arg(80)->Arg(135);

// 5,000 draws of a 64x64 sprite zoomed by 1.2 beside the target, left and
// right of it over its rows, turned (1) or stretched unturned (0), as
// pictures off the screen are drawn: nothing is drawn either way, and a
// turned one must cost no more than an unturned one.
void BM_DrawOffScreen(benchmark::State& state) {
  constexpr int kDraws = 5000;
  const int img = StartWithImage(64, 64, true);
  const bool turned = state.range(0) != 0;
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) {
      const float x = i % 2 ? static_cast<float>(-80 - i % 160) : static_cast<float>(720 + i % 160);
      const float y = static_cast<float>(i * 7 % 480);
      if (turned) {
        DxDrawImageRotatedScaledXYF(x, y, 32, 32, 1.2, 1.2, 0.05 + i % 300 * 0.02, img, 1, 0, 0);
      } else {
        DxDrawImageStretched(static_cast<int>(x) - 38, static_cast<int>(y) - 38, static_cast<int>(x) + 39,
                             static_cast<int>(y) + 39, img, 1);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DrawOffScreen)->ArgName("turned")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

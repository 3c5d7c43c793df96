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

// 1,000 draws of a 32 x 32 sprite spread over the screen, as the small
// pictures of a busy scene are: plain, half transparent, zoomed by 1.5 and
// turned. The sprite is hard-edged (boxes on a clear ground, every pixel
// clear or opaque) or a soft disc; the figure that counts is the time a
// draw, set-up included.
namespace {
enum SpriteDraw { kPlainSprite, kFadedSprite, kZoomedSprite, kTurnedSprite };

int HardEdgedSprite() {
  const int img = narv::bench::StartWithImage(32, 32, true);
  auto* rec = narv::platform::Images().Get(img);
  for (int y = 0; y < 32; ++y) {
    uint32_t* row = rec->buffer->Row(y);
    for (int x = 0; x < 32; ++x) {
      const bool outer = (x >= 8 && x < 24 && y >= 4 && y < 28) || (x >= 4 && x < 28 && y >= 8 && y < 24);
      const bool inner = x >= 12 && x < 20 && y >= 10 && y < 22;
      row[x] = inner ? 0xFFB08020u : outer ? 0xFFE8C040u : 0;
    }
  }
  return img;
}

void BM_DrawSmallSprites(benchmark::State& state) {
  constexpr int kDraws = 1000;
  const auto how = static_cast<SpriteDraw>(state.range(0));
  const int img = state.range(1) ? HardEdgedSprite() : narv::bench::StartWithImage(32, 32, true);
  for (auto _ : state) {
    for (int i = 1; i <= kDraws; ++i) {
      const int x = i * 37 % 620, y = i * 53 % 460;
      switch (how) {
        case kPlainSprite: DxDrawImage(x, y, img, 1); break;
        case kFadedSprite:
          DxSetDrawBlendMode(1, 160);
          DxDrawImage(x, y, img, 1);
          DxSetDrawBlendMode(0, 255);
          break;
        case kZoomedSprite: DxDrawImageStretched(x, y, x + 48, y + 48, img, 1); break;
        case kTurnedSprite:
          DxDrawImageRotatedScaledXYF(static_cast<float>(x + 16), static_cast<float>(y + 16), 16, 16, 1.0, 1.0,
                                      (300 + i) * 3.14159265358979 / 1800, img, 1, 0, 0);
          break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DrawSmallSprites)
    ->ArgNames({"draw", "hard"})
    ->ArgsProduct({{kPlainSprite, kFadedSprite, kZoomedSprite, kTurnedSprite}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
}  // namespace

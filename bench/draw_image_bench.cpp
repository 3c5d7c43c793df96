// Image draws into a 640x480 back buffer: opaque copies, alpha, additive
// and stretched, for 320x240 and 640x480 images.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "platform/testing.h"

namespace {

enum class Content { kSprites, kPartialEverywhere };

// kSprites: a sheet of 32x32 cells, each a disc with a soft one-pixel rim on
// a transparent ground, as character and tile sheets are. kPartialEverywhere:
// no pixel fully opaque or transparent, the worst case for the blend.
uint32_t AlphaAt(int x, int y, Content content) {
  if (content == Content::kPartialEverywhere) return 1 + (x + y) % 254;
  const int dx = x % 32 - 16, dy = y % 32 - 16;
  const int d2 = dx * dx + dy * dy;
  return d2 <= 13 * 13 ? 255 : d2 <= 14 * 14 ? 128 : 0;
}

int StartWithImage(int w, int h, bool alpha, Content content = Content::kSprites) {
  setenv("NARV_BACKEND", "headless", 1);
  PlatformTest_Reset();
  DxSetGraphMode(640, 480, 32, 60);
  DxInit();
  const int img = DxCreateScreenImage(w, h, alpha ? 1 : 0);
  auto* rec = narv::platform::Images().Get(img);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = rec->buffer->Row(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t a = alpha ? AlphaAt(x, y, content) : 255;
      const uint32_t c = (x * 7 % 256) * a / 255;
      row[x] = a << 24 | c << 16 | ((y * 3 % 256) * a / 255) << 8 | (c / 2);
    }
  }
  return img;
}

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

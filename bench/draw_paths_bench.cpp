// The faster drawing paths beside the plain pixman calls and per-pixel loops
// they replace, in one run: argument 0 forces the plain paths, 1 takes the
// faster ones. 320x240 images into a 640x480 back buffer.
#include <benchmark/benchmark.h>

#include <functional>

#include "bench_images.h"
#include "platform/dx.h"
#include "platform/gfx/compositor.h"

namespace {

using namespace narv::bench;

void Paths(benchmark::internal::Benchmark* b) { b->ArgName("fast")->Arg(0)->Arg(1); }

void Loop(benchmark::State& state, const std::function<void()>& draw, int pixels) {
  narv::platform::ForcePixmanPaths(state.range(0) == 0);
  for (auto _ : state) draw();
  narv::platform::ForcePixmanPaths(false);
  DxSetDrawBlendMode(0, 255);
  state.SetItemsProcessed(state.iterations() * pixels);
}

enum class Shape { kPlain, kMirrored, kStretched };

// One image draw of a 320x240 sheet in a blend mode: plain, mirrored as a
// part, or stretched over the whole target.
void Draw(benchmark::State& state, int mode, Shape shape, bool alpha = true,
          Content content = Content::kSprites) {
  const int img = StartWithImage(320, 240, alpha, content);
  DxSetDrawBlendMode(mode, 255);
  switch (shape) {
    case Shape::kPlain:
      return Loop(state, [img, alpha] { DxDrawImage(0, 0, img, alpha ? 1 : 0); }, 320 * 240);
    case Shape::kMirrored:
      return Loop(state, [img] { DxDrawImagePart(0, 0, 0, 0, 320, 240, img, 1, 1, 0); }, 320 * 240);
    case Shape::kStretched:
      return Loop(state, [img] { DxDrawImageStretched(0, 0, 640, 480, img, 1); }, 640 * 480);
  }
}

// The alpha blit, and the opaque one that must not get slower.
void BM_AlphaSprites(benchmark::State& st) { Draw(st, 1, Shape::kPlain); }
void BM_AlphaPartialEverywhere(benchmark::State& st) {
  Draw(st, 1, Shape::kPlain, true, Content::kPartialEverywhere);
}
void BM_Opaque(benchmark::State& st) { Draw(st, 0, Shape::kPlain, false); }
BENCHMARK(BM_AlphaSprites)->Apply(Paths);
BENCHMARK(BM_AlphaPartialEverywhere)->Apply(Paths);
BENCHMARK(BM_Opaque)->Apply(Paths);

// Each hand-combined mode beside the alpha blit of the same shape.
void BM_AlphaMirrored(benchmark::State& st) { Draw(st, 1, Shape::kMirrored); }
void BM_AlphaStretched(benchmark::State& st) { Draw(st, 1, Shape::kStretched); }
void BM_Subtract(benchmark::State& st) { Draw(st, 3, Shape::kPlain); }
void BM_SubtractMirrored(benchmark::State& st) { Draw(st, 3, Shape::kMirrored); }
void BM_SubtractStretched(benchmark::State& st) { Draw(st, 3, Shape::kStretched); }
void BM_Multiply(benchmark::State& st) { Draw(st, 4, Shape::kPlain); }
void BM_MultiplyMirrored(benchmark::State& st) { Draw(st, 4, Shape::kMirrored); }
void BM_MultiplyStretched(benchmark::State& st) { Draw(st, 4, Shape::kStretched); }
void BM_Invert(benchmark::State& st) { Draw(st, 10, Shape::kPlain); }
void BM_InvertMirrored(benchmark::State& st) { Draw(st, 10, Shape::kMirrored); }
void BM_InvertStretched(benchmark::State& st) { Draw(st, 10, Shape::kStretched); }
BENCHMARK(BM_AlphaMirrored)->Apply(Paths);
BENCHMARK(BM_AlphaStretched)->Apply(Paths);
BENCHMARK(BM_Subtract)->Apply(Paths);
BENCHMARK(BM_SubtractMirrored)->Apply(Paths);
BENCHMARK(BM_SubtractStretched)->Apply(Paths);
BENCHMARK(BM_Multiply)->Apply(Paths);
BENCHMARK(BM_MultiplyMirrored)->Apply(Paths);
BENCHMARK(BM_MultiplyStretched)->Apply(Paths);
BENCHMARK(BM_Invert)->Apply(Paths);
BENCHMARK(BM_InvertMirrored)->Apply(Paths);
BENCHMARK(BM_InvertStretched)->Apply(Paths);

// A 50% flash over the whole screen: the premultiplied colour against the
// solid colour through a solid mask. It reads and writes each pixel once,
// as the copy of a whole screen beside it does: the copy's time is the mark.
void BM_HalfFlash(benchmark::State& st) {
  StartWithImage(1, 1, false);
  DxSetDrawBlendMode(1, 128);
  Loop(st, [] { DxDrawBox(0, 0, 640, 480, DxGetColor(255, 255, 255), 1); }, 640 * 480);
}
void BM_ScreenCopy(benchmark::State& st) {
  const int img = StartWithImage(640, 480, false);
  Loop(st, [img] { DxDrawImage(0, 0, img, 0); }, 640 * 480);
}
BENCHMARK(BM_HalfFlash)->Apply(Paths);
BENCHMARK(BM_ScreenCopy)->Apply(Paths);

// A filled oval of radius 100 and a box of about its area (177 x 177).
void BM_FilledOval(benchmark::State& st) {
  StartWithImage(1, 1, false);
  Loop(st, [] { DxDrawOval(320, 240, 100, 100, DxGetColor(200, 100, 50), 1); }, 31416);
}
void BM_BoxOfTheOvalsArea(benchmark::State& st) {
  StartWithImage(1, 1, false);
  Loop(st, [] { DxDrawBox(231, 151, 408, 328, DxGetColor(200, 100, 50), 1); }, 177 * 177);
}
void BM_HalfFilledOval(benchmark::State& st) {
  StartWithImage(1, 1, false);
  DxSetDrawBlendMode(1, 128);
  Loop(st, [] { DxDrawOval(320, 240, 100, 100, DxGetColor(200, 100, 50), 1); }, 31416);
}
BENCHMARK(BM_FilledOval)->Apply(Paths);
BENCHMARK(BM_BoxOfTheOvalsArea)->Apply(Paths);
BENCHMARK(BM_HalfFilledOval)->Apply(Paths);

}  // namespace

#include <benchmark/benchmark.h>
#include <cstdlib>

#include "platform/dx.h"
#include "platform/testing.h"

namespace {

void StartHeadless(int w, int h) {
  setenv("NARV_BACKEND", "headless", 1);
  PlatformTest_Reset();
  DxSetGraphMode(w, h, 32, 60);
  DxInit();
}

void BM_FillBox(benchmark::State& state) {
  StartHeadless(640, 480);
  DxSetDrawBlendMode(static_cast<int>(state.range(0)), 128);
  for (auto _ : state) DxDrawBox(0, 0, 320, 240, DxGetColor(200, 100, 50), 1);
  DxSetDrawBlendMode(0, 255);
}
BENCHMARK(BM_FillBox)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

void BM_ClearAndFlip(benchmark::State& state) {
  StartHeadless(640, 480);
  for (auto _ : state) {
    DxClearDrawScreen();
    DxFlipScreen();
  }
}
BENCHMARK(BM_ClearAndFlip);

// What an empty scene's frame does: clear, a one-pixel box in each of two
// blend modes, flip; nothing reads the front buffer.
void BM_EmptySceneFrame(benchmark::State& state) {
  StartHeadless(640, 480);
  for (auto _ : state) {
    DxClearDrawScreen();
    DxSetDrawBlendMode(2, 255);
    DxDrawBox(0, 0, 1, 1, 0, 1);
    DxSetDrawBlendMode(0, 255);
    DxDrawBox(0, 0, 1, 1, 0, 1);
    DxFlipScreen();
  }
}
BENCHMARK(BM_EmptySceneFrame);

}  // namespace

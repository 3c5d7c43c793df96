/*
 * Times drawing and measuring one fixed line of text on the headless backend. Both benchmarks take
 * their font from the same set-up, which resets and starts the platform again, so each run uses a
 * handle of its own. Rates count forty glyphs for each call.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/dx.h"
#include "platform/testing.h"

namespace {

// Forty characters of message text: kana, kanji and full-width punctuation.
constexpr const char* kLine = "ようこそ、冒険者の町へ。北の森には古い遺跡があり、夜になると魔物が現れるという。";

int StartWithFont(int type, int edge) {
  setenv("NARV_BACKEND", "headless", 1);
  PlatformTest_Reset();
  DxSetGraphMode(1280, 480, 32, 60);
  DxInit();
  DxSetFontCacheCharCount(170);
  return CreateFontToHandle("MS Gothic", 24, 5, type, 7, edge, 0);
}

// Drawing with every glyph already cached, as a message redrawn each frame.
void BM_DrawJapaneseLine(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  // Odd types get an edge of 2: 35 does, while 0 and 34 get none.
  const int font = StartWithFont(type, type & 1 ? 2 : 0);
  // This untimed draw brings the line's glyphs into the cache before the loop.
  DxDrawStringWithFont(0, 0, kLine, 0xFFFFFF, font, 0x000000, 0);
  for (auto _ : state) DxDrawStringWithFont(0, 100, kLine, 0xFFFFFF, font, 0x000000, 0);
  state.SetItemsProcessed(state.iterations() * 40);
  state.SetLabel("items = glyphs");
}
BENCHMARK(BM_DrawJapaneseLine)->Arg(0)->Arg(34)->Arg(35);

void BM_MeasureJapaneseLine(benchmark::State& state) {
  const int font = StartWithFont(34, 0);
  for (auto _ : state) benchmark::DoNotOptimize(DxGetStringWidthWithFont(kLine, -1, font, 0));
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_MeasureJapaneseLine);

}  // namespace

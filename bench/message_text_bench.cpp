#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "data/basic_data.h"
#include "message/control_escape.h"
#include "message/message_resources.h"
#include "message/message_text.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/testing.h"

namespace {

using namespace narv;

// A full four-line message window of mixed Japanese and Latin text with a
// colour change and an edge, as a game's dialogue shows it.
std::string WindowText() {
  return "ようこそ、Narvの町へ。Welcome, traveller!\n" + MakeEscape(kEscColor, 1) +
         "北の森には古い遺跡 (ruins) があります。" + MakeEscape(kEscColor, 0) + "\n" + MakeEscape(kEscE) +
         "夜になると魔物が現れる。Be careful at night.\n" + MakeEscape(kEscN) + "宿屋は広場の東、Inn: 50 G。";
}

// Types the whole window in and draws it every frame, with every glyph
// already cached.
void BM_TypeAndDrawMessageWindow(benchmark::State& state) {
  setenv("NARV_BACKEND", "headless", 1);
  PlatformTest_Reset();
  DxSetGraphMode(640, 480, 32, 60);
  DxInit();
  g_BasicData.optionBytes.resize(std::max<size_t>(g_BasicData.optionBytes.size(), 20), 0);
  g_BasicData.optionBytes[kOptionTileSize] = 16;
  g_BasicData.optionBytes[14] = 0;  // antialiased
  g_BasicData.settings.resize(std::max<size_t>(g_BasicData.settings.size(), 16), 0);
  g_BasicData.settings[kSettingDataVersion] = 230;
  g_SystemState.defaultFontSize = 22;
  SelectDefaultFonts();
  MessageText text;
  text.ColorTableDirty = 0;
  text.ColorTable = {static_cast<int>(DxGetColor(255, 255, 255)), static_cast<int>(DxGetColor(255, 200, 0))};
  text.OriginX = 16, text.OriginY = 340;
  text.SourceText = WindowText();
  text.Instant = 1;
  text.Render(0, 0, 1, 1);
  text.Render(1, 0, 1, 1);  // warms the glyph cache
  for (auto _ : state) {
    text.Render(1, 0, 1, 1);
    benchmark::DoNotOptimize(text.PenX);
  }
  state.SetLabel("goal: under 100 us a frame");
}
BENCHMARK(BM_TypeAndDrawMessageWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

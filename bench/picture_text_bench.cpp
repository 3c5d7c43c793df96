#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/basic_data.h"
#include "message/control_escape.h"
#include "message/message_resources.h"
#include "pictures/picture_draw.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "pictures/picture_steps.h"
#include "pictures/picture_text.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "state/game_state.h"

namespace {

using namespace narv;

// 200 characters over four lines, Japanese and Latin, with two colour
// changes: a string picture as a game's title or caption shows it.
std::string CaptionText() {
  std::string text = "古い地図によれば、北の森の奥に遺跡がある。Old maps speak of ruins north.\n" +
                     MakeEscape(kEscColor, 1) + "The road is long and the nights are cold; carry a lamp.\n" +
                     MakeEscape(kEscColor, 0) + "宿屋は広場の東にある。Inn by the east square, fifty gold.\n" +
                     "Rest, then go at dawn. Good luck, friend. Go.";
  return text;
}

// One frame of a string picture that is being typed out: the per-frame
// step advances its typewriter by a character, and the drawing lays the
// text out and draws what is typed so far. Once typed out, the text is
// shown again so that every measured frame is one of typing.
void BM_TypeOutStringPicture(benchmark::State& state) {
  setenv("NARV_BACKEND", "headless", 1);
  PlatformTest_Reset();
  DxSetGraphMode(640, 480, 32, 60);
  DxInit();
  g_BasicData.optionBytes.resize(std::max<size_t>(g_BasicData.optionBytes.size(), 20), 0);
  g_BasicData.optionBytes[kOptionTileSize] = 16;
  g_BasicData.optionBytes[14] = 0;  // antialiased
  g_BasicData.settings.resize(std::max<size_t>(g_BasicData.settings.size(), 16), 0);
  g_BasicData.settings[kSettingDataVersion] = 320;
  g_SystemState.defaultFontSize = 22;
  g_SystemState.message.PictureTextSpeed = 30;  // a character a frame
  SelectDefaultFonts();
  const std::string text = CaptionText();
  PictureRecord picture;
  picture.Number = 1;
  const auto show = [&] {
    ShowPictureText(picture, {1, 1, 16, 40, 1, 255, 0, 0, 100, 100, 0, 0, kPictureNeutralColour, 0, 0, 0, text});
    picture.Text.ColorTableDirty = 0;
    picture.Text.ColorTable = {static_cast<int>(DxGetColor(255, 255, 255)), static_cast<int>(DxGetColor(255, 200, 0))};
  };
  show();
  picture.Text.Instant = 1;
  DrawPicture(picture, 1);  // warms the glyph cache
  show();
  int frames = 0;
  for (auto _ : state) {
    UpdatePicture(picture);
    DrawPicture(picture, 1);
    benchmark::DoNotOptimize(picture.Text.PenX);
    if (++frames == 200) {
      state.PauseTiming();
      show();
      frames = 0;
      state.ResumeTiming();
    }
  }
  state.SetLabel("goal: at most 100 us a frame");
}
BENCHMARK(BM_TypeOutStringPicture)->Unit(benchmark::kMicrosecond);

// The dearest frame of the typing: the last character typed, the whole text
// laid out and drawn, at the picture's zoom and angle (tenths of a degree).
void LastFrameOfTyping(benchmark::State& state, int32_t zoom, int32_t angle) {
  setenv("NARV_BACKEND", "headless", 1);
  PlatformTest_Reset();
  DxSetGraphMode(640, 480, 32, 60);
  DxInit();
  g_BasicData.optionBytes.resize(std::max<size_t>(g_BasicData.optionBytes.size(), 20), 0);
  g_BasicData.optionBytes[kOptionTileSize] = 16;
  g_BasicData.optionBytes[14] = 0;
  g_BasicData.settings.resize(std::max<size_t>(g_BasicData.settings.size(), 16), 0);
  g_BasicData.settings[kSettingDataVersion] = 320;
  g_SystemState.defaultFontSize = 22;
  g_SystemState.message.PictureTextSpeed = 30;
  SelectDefaultFonts();
  PictureRecord picture;
  picture.Number = 1;
  ShowPictureText(picture,
                  {1, 1, 16, 40, 1, 255, 0, 0, zoom, zoom, angle, 0, kPictureNeutralColour, 0, 0, 0, CaptionText()});
  for (int i = 0; i < 199; ++i) UpdatePicture(picture);
  DrawPicture(picture, 1);
  const double typed = picture.Text.TypePos;
  for (auto _ : state) {
    picture.Text.TypePos = typed;
    UpdatePicture(picture);
    DrawPicture(picture, 1);
    benchmark::DoNotOptimize(picture.Text.PenX);
  }
  state.SetLabel("goal: at most 100 us a frame");
}
void BM_LastFrameOfTyping(benchmark::State& state) { LastFrameOfTyping(state, 100, 0); }
BENCHMARK(BM_LastFrameOfTyping)->Unit(benchmark::kMicrosecond);

// The same zoomed and turned: the walk's scaled and turned draws.
void BM_LastFrameOfTypingZoomedAndTurned(benchmark::State& state) { LastFrameOfTyping(state, 150, 300); }
BENCHMARK(BM_LastFrameOfTypingZoomedAndTurned)->Unit(benchmark::kMicrosecond);

// Zoomed only: scaled upright draws.
void BM_LastFrameOfTypingZoomed(benchmark::State& state) { LastFrameOfTyping(state, 150, 0); }
BENCHMARK(BM_LastFrameOfTypingZoomed)->Unit(benchmark::kMicrosecond);

}  // namespace

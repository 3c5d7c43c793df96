#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "screen/graphic_cache.h"
#include "screen/screen_effects.h"
#include "state/game_state.h"
#include "screen_fixtures.h"
#include "platform/dx.h"
#include "platform/gfx/soft_images.h"
#include "platform/testing.h"

namespace narv::test {
namespace {

class ScreenEffectsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ResetGameStateGlobals();
  }
  void TearDown() override {
    ResetGameStateGlobals();
    ScreenTest::TearDown();
  }
  // The map scene stand-in: the whole target in one flat colour, drawn
  // with the current brightness.
  void DrawScene(uint32_t rgb) {
    DxSetDrawBlendMode(0, 255);
    DxDrawBox(0, 0, screenW_, screenH_, rgb, 1);
  }
  SystemState& s = g_SystemState;
};

// Negative channels darken what is drawn after the brightness pass;
// positive ones add a box in the additive pass; the map capture holds the
// result.
TEST_F(ScreenEffectsTest, ToneActsOnTheCapturedMapScene) {
  struct Case {
    std::array<int16_t, 3> tone;
    std::array<int, 3> brightness;
    uint32_t captured;  // of a scene drawn grey (100, 100, 100)
  };
  const Case cases[] = {
      {{-255, 0, 0}, {0, 255, 255}, 0x006464},
      {{100, 100, 100}, {7, 8, 9}, 0xC8C8C8},  // brightness left as it was
      {{50, -50, 0}, {255, 205, 255}, 0x965064},  // green 100 x 205 / 255
      {{0, 0, 0}, {255, 255, 255}, 0x646464},
  };
  for (const Case& c : cases) {
    s.effects.tone = c.tone;
    s.effects.mapCaptureRequest = 1;
    DxSetDrawBright(255, 255, 255);
    std::array<int, 3> out{7, 8, 9};
    ApplyTone(s.effects, 0, 0, out.data());
    EXPECT_EQ(out, c.brightness) << c.tone[0] << "," << c.tone[1] << "," << c.tone[2];
    DrawScene(0x646464);
    ApplyTone(s.effects, 1, 0, nullptr);
    DxSetDrawBlendMode(0, 255);
    ASSERT_EQ(CaptureScreen(s.effects, 1), 1);
    EXPECT_EQ(ImagePixelOf(s.effects.mapCaptureImage, 10, 10) & 0xFFFFFF, c.captured)
        << c.tone[0] << "," << c.tone[1] << "," << c.tone[2];
    StepEffects(s.effects);
  }
  ApplyTone(s.effects, 0, 1, nullptr);
  int r = 0, g = 0, b = 0;
  DxGetDrawBright(&r, &g, &b);
  EXPECT_EQ(r + g + b, 3 * 255);
}

TEST_F(ScreenEffectsTest, ToneChangesFadeBothWays) {
  struct Case {
    int16_t start, target, frames;  // frames = n + 1
    std::vector<int> steps;         // the red channel after each step
  };
  const Case cases[] = {
      {0, -255, 1, {0, -255, -255}},
      {0, 200, 4, {0, 50, 100, 150, 200, 200}},
      {-100, 0, 3, {-100, -66, -33, 0, 0}},
  };
  for (const Case& c : cases) {
    s.effects.tone = {c.start, 0, 0};
    s.effects.toneStart = {c.start, 0, 0};
    s.effects.toneTarget = {c.target, 0, 0};
    s.effects.toneFrames = s.effects.toneFramesLeft = c.frames;
    std::vector<int> seen;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      StepEffects(s.effects);
      seen.push_back(s.effects.tone[0]);
    }
    EXPECT_EQ(seen, c.steps) << c.start << " to " << c.target;
    EXPECT_EQ(s.effects.toneFramesLeft, -1);
  }
}

TEST_F(ScreenEffectsTest, FlashFadesByItsCountAndTheFrameStep) {
  s.effects.flash.colour = {510, 255, 0};  // clamped to 255
  s.effects.flash.framesLeft = 3;
  s.effects.flash.frames = 4;
  DrawScene(0x000000);
  DrawFlash(s.effects);
  EXPECT_EQ(BackRgb(5, 5), 0xBFBF00u) << "alpha 3 x 255 / 4 = 191";

  frameStep_ = 2;
  StepEffects(s.effects);
  EXPECT_EQ(s.effects.flash.framesLeft, 1);
  StepEffects(s.effects);
  EXPECT_EQ(s.effects.flash.framesLeft, -1);
  DrawScene(0x000000);
  DrawFlash(s.effects);
  EXPECT_EQ(BackRgb(5, 5), 0u);
  s.effects.flash = {{255, 255, 255}, 2, 0};  // no length: drawn fully
  DrawFlash(s.effects);
  EXPECT_EQ(BackRgb(5, 5), 0xFFFFFFu);
}

TEST_F(ScreenEffectsTest, CapturesAreTakenOncePerFrameOnRequest) {
  DrawScene(0x102030);
  EXPECT_EQ(CaptureScreen(s.effects, 1), 1) << "the first frame always takes the map";
  EXPECT_EQ(CaptureScreen(s.effects, 1), 0);
  s.effects.screenCaptureRequest = 1;
  EXPECT_EQ(CaptureScreen(s.effects, 2), 1);
  const int first = s.effects.screenCaptureImage;
  s.effects.screenCaptureRequest = 1;
  EXPECT_EQ(CaptureScreen(s.effects, 2), 0) << "a second picture in the same frame shares the capture";
  EXPECT_EQ(s.effects.screenCaptureRequest, 1);
  StepEffects(s.effects);
  DrawScene(0x405060);
  EXPECT_EQ(CaptureScreen(s.effects, 2), 1);
  EXPECT_EQ(ImagePixelOf(s.effects.screenCaptureImage, 0, 0) & 0xFFFFFF, 0x405060u);
  int w = 0, h = 0;
  EXPECT_EQ(DxGetImageSize(first, &w, &h), -1) << "the old capture image is deleted";
  EXPECT_EQ(CaptureScreen(s.effects, 7), 0);

  const int map = s.effects.mapCaptureImage;
  EXPECT_EQ(CaptureScreen(s.effects, 99), 0);
  EXPECT_NE(s.effects.mapCaptureImage, map);
  EXPECT_EQ(ImagePixelOf(s.effects.mapCaptureImage, 3, 3) & 0xFFFFFF, 0x102030u);
}

TEST_F(ScreenEffectsTest, FiltersDrawIntoTheFilterScreenAndPutItOnTheBackScreen) {
  ApplyScreenFilter(s.effects, 0);
  EXPECT_EQ(DxGetDrawScreen(), kDxBackScreen) << "filters off";
  s.effects.filtersOn = 1;
  ApplyScreenFilter(s.effects, 0);
  EXPECT_EQ(DxGetDrawScreen(), kDxBackScreen) << "no filter screen yet: straight to the back screen";
  EnsureFilterScreen(s.effects);
  ASSERT_NE(s.effects.filterScreen, -1);
  ApplyScreenFilter(s.effects, 0);
  EXPECT_EQ(DxGetDrawScreen(), s.effects.filterScreen);

  // A white dot blurred by the static scene blur spreads to its neighbours;
  // a static absolute hue of 240 turns a red half blue.
  DrawScene(0x000000);
  DxDrawBox(20, 20, 21, 21, 0xFFFFFF, 1);
  DxDrawBox(40, 0, 64, 48, 0xFF0000, 1);
  s.effects.sceneFilter.blurTarget = 2;
  ApplyScreenFilter(s.effects, 1);
  EXPECT_GT(ImagePixelOf(s.effects.filterScreen, 21, 20) & 0xFF, 0u);
  EXPECT_LT(ImagePixelOf(s.effects.filterScreen, 20, 20) & 0xFF, 0xFFu);
  s.effects.screenFilter.hueMode = 1;
  s.effects.screenFilter.hueTarget = 240;
  DrawScene(0x000000);
  ApplyScreenFilter(s.effects, 0);
  DrawScene(0xFF0000);
  ApplyScreenFilter(s.effects, 2);
  EXPECT_EQ(DxGetDrawScreen(), kDxBackScreen);
  EXPECT_EQ(BackRgb(50, 10), 0x0000FFu);

  // A timed hue change starts from its start value.
  s.effects.screenFilter = {};
  s.effects.screenFilter.hueStart = 120;
  s.effects.screenFilter.hueTarget = 0;
  s.effects.screenFilter.hsbFrames = 2;
  s.effects.screenFilter.hsbFramesLeft = 2;
  ApplyScreenFilter(s.effects, 0);
  s.effects.screenFilter.hsbFramesLeft = 1;  // halfway: shift 60, red becomes yellow
  DrawScene(0xFF0000);
  ApplyScreenFilter(s.effects, 2);
  EXPECT_EQ(BackRgb(50, 10), 0xFFFF00u);
}

// After a hard device reset the cached images are refilled from their files.
TEST_F(ScreenEffectsTest, ADeviceResetRestoresTheFrame) {
  WriteCells("tiles.png", 32, 16, 16, 16, {0x00FF00, 0x0000FF});
  ASSERT_TRUE(LoadGraphic(16, 16, 1, "tiles.png"));
  const int cell = g_GraphicCache.Cell(0, 1, 0);
  auto frame = [&] {
    DrawScene(0);
    DxDrawImage(4, 4, cell, 0);
    return BackRgb(8, 8);
  };
  ASSERT_EQ(frame(), 0x0000FFu);
  DxSetGraphicsRestoreCallback(nullptr);
  PlatformTest_RequestDeviceReset(true);
  DxProcessMessages();
  EXPECT_NE(frame(), 0x0000FFu) << "a hard reset spoils loaded images";
  DxSetGraphicsRestoreCallback([] { ReLoadGraphic(0); });
  PlatformTest_RequestDeviceReset(true);
  DxProcessMessages();
  EXPECT_EQ(frame(), 0x0000FFu);
  DxSetGraphicsRestoreCallback(nullptr);
}

// A capture of a screen still black from its clear is made only when it is
// read, and then holds what taking it at once gave: the pixels of the
// platform's own capture of a cleared screen (opaque black). A screen that
// holds anything but black is taken at once, as ever.
TEST_F(ScreenEffectsTest, ACaptureOfAClearedScreenIsMadeWhenRead) {
  DxClearDrawScreen();
  std::vector<uint32_t> cleared;
  {
    const int soft = DxCreateSoftImage(screenW_, screenH_);
    ASSERT_EQ(DxCaptureScreenToSoftImage(0, 0, screenW_, screenH_, soft), 0);
    const int image = DxCreateImageFromSoftImage(soft);
    for (int y = 0; y < screenH_; ++y) {
      for (int x = 0; x < screenW_; ++x) cleared.push_back(ImagePixelOf(image, x, y));
    }
    DxDeleteHandle(image);
    DxDeleteHandle(soft);
  }
  ASSERT_EQ(cleared.front(), 0xFF000000u);
  const auto pixelsOf = [&](int image) {
    std::vector<uint32_t> px;
    for (int y = 0; y < screenH_; ++y) {
      for (int x = 0; x < screenW_; ++x) px.push_back(ImagePixelOf(image, x, y));
    }
    return px;
  };
  const int images = DxGetImageHandleCount();
  const int softs = platform::SoftImages().LiveCount();
  auto live = [&](int moreImages, int moreSofts) {
    EXPECT_EQ(DxGetImageHandleCount(), images + moreImages);
    EXPECT_EQ(platform::SoftImages().LiveCount(), softs + moreSofts);
  };

  struct Case {
    const char* what;
    uint32_t box;  // drawn over the cleared screen at (2, 2)-(6, 6); 1 none
  };
  for (const Case c : {Case{"cleared", 1u}, Case{"black drawn", 0u}}) {
    SCOPED_TRACE(c.what);
    s = SystemState();
    DxClearDrawScreen();
    if (c.box != 1u) DxDrawBox(2, 2, 6, 6, c.box, 1);
    for (int kind : {1, 2}) {
      if (kind == 2) s.effects.screenCaptureRequest = 1;
      EXPECT_EQ(CaptureScreen(s.effects, kind), 1);
    }
    live(0, 0);
    StepEffects(s.effects);
    DrawScene(0x102030);
    EXPECT_EQ(CaptureScreen(s.effects, 1), 0) << "a noted capture is not taken again";
    EXPECT_EQ(CaptureScreen(s.effects, 99), 0);
    live(0, 0);
    for (int kind : {1, 2}) {
      const int image = CaptureImage(s.effects, kind);
      ASSERT_GT(image, 0);
      EXPECT_EQ(pixelsOf(image), cleared);
      EXPECT_EQ(CaptureImage(s.effects, kind), image) << "made once";
    }
    live(2, 2);
    {
      SystemState snapshot(s);
      EXPECT_EQ(CaptureImage(snapshot.effects, 1), -1);
    }
    s = SystemState();
    DxClearDrawScreen();
    EXPECT_EQ(CaptureScreen(s.effects, 1), 1);
    SystemState copy(s);
    EXPECT_EQ(CaptureImage(copy.effects, 1), -1) << "a copy holds no noted capture";
    DrawScene(0x405060);
    EXPECT_EQ(CaptureScreen(copy.effects, 1), 1) << "and takes its own";
    EXPECT_EQ(ImagePixelOf(CaptureImage(copy.effects, 1), 1, 1) & 0xFFFFFF, 0x405060u);
    SystemState moved(std::move(s));
    EXPECT_EQ(pixelsOf(CaptureImage(moved.effects, 1)), cleared) << "a move hands the note over";
  }

  s = SystemState();
  DxClearDrawScreen();
  DxDrawBox(screenW_ - 1, screenH_ - 1, screenW_, screenH_, 0x000001, 1);
  const int before = DxGetImageHandleCount();
  EXPECT_EQ(CaptureScreen(s.effects, 1), 1);
  EXPECT_EQ(DxGetImageHandleCount(), before + 1) << "one pixel not black: taken at once";
  EXPECT_EQ(ImagePixelOf(s.effects.mapCaptureImage, screenW_ - 1, screenH_ - 1) & 0xFFFFFF, 1u);
}

// The record owns its two captures: replacing it (every reload and every
// load do) or letting it go frees their images and soft images. A copy,
// such as a save snapshot, holds none of them, so no image is freed twice
// or freed under the record that still shows it.
TEST_F(ScreenEffectsTest, CapturesAreFreedWithTheRecordThatOwnsThem) {
  const int images = DxGetImageHandleCount();
  const int softs = platform::SoftImages().LiveCount();
  auto live = [&](int moreImages, int moreSofts) {
    EXPECT_EQ(DxGetImageHandleCount(), images + moreImages);
    EXPECT_EQ(platform::SoftImages().LiveCount(), softs + moreSofts);
  };
  auto take = [&](SystemState& r) {
    DrawScene(0x102030);
    EXPECT_EQ(CaptureScreen(r.effects, 1), 1);
    r.effects.screenCaptureRequest = 1;
    EXPECT_EQ(CaptureScreen(r.effects, 2), 1);
  };

  take(s);
  live(2, 2);
  s = SystemState();
  live(0, 0);
  EXPECT_EQ(s.effects.mapCaptureImage, -1);
  EXPECT_EQ(s.effects.screenCaptureSoft, -1);

  {
    SystemState local;
    take(local);
    live(2, 2);
  }
  live(0, 0);

  take(s);
  const int shown = s.effects.mapCaptureImage;
  {
    SystemState snapshot(s);
    EXPECT_EQ(snapshot.effects.mapCaptureImage, -1);
    EXPECT_EQ(snapshot.effects.mapCaptureSoft, -1);
    snapshot = s;
    EXPECT_EQ(snapshot.effects.screenCaptureImage, -1);
    EXPECT_EQ(snapshot.effects.screenCaptureSoft, -1);
  }
  int w = 0, h = 0;
  EXPECT_EQ(DxGetImageSize(shown, &w, &h), 0) << "the copy freed nothing of the original";
  live(2, 2);

  // The live record takes a snapshot's content: its own captures go, and
  // the next drawn frame takes the map again.
  const SystemState snapshot(s);
  s = snapshot;
  live(0, 0);
  take(s);
  live(2, 2);
  // A remake after a device reset replaces the images it remakes.
  EXPECT_EQ(CaptureScreen(s.effects, 99), 0);
  live(2, 2);
  s = SystemState();
  live(0, 0);
}

// The filter screen is the record's as its captures are: replacing the
// record (a reload, a load) or letting it go frees the image, and a copy
// holds none, so the image is never freed twice.
TEST_F(ScreenEffectsTest, TheFilterScreenIsFreedWithTheRecordThatOwnsIt) {
  const int images = DxGetImageHandleCount();
  s.effects.filtersOn = 1;
  EnsureFilterScreen(s.effects);
  const int screen = s.effects.filterScreen;
  ASSERT_NE(screen, -1);
  EnsureFilterScreen(s.effects);
  EXPECT_EQ(DxGetImageHandleCount(), images + 1) << "made once";
  {
    const SystemState snapshot(s);
    EXPECT_EQ(snapshot.effects.filterScreen, -1);
    EXPECT_EQ(snapshot.effects.filtersOn, 1) << "the settings are copied";
  }
  int w = 0, h = 0;
  EXPECT_EQ(DxGetImageSize(screen, &w, &h), 0) << "the copy freed nothing of the original";
  s = SystemState();
  EXPECT_EQ(s.effects.filterScreen, -1);
  EXPECT_EQ(DxGetImageHandleCount(), images) << "the replaced record's screen is freed";
  {
    SystemState local;
    EnsureFilterScreen(local.effects);
    EXPECT_EQ(DxGetImageHandleCount(), images + 1);
  }
  EXPECT_EQ(DxGetImageHandleCount(), images) << "a record that goes frees its screen";
}

TEST_F(ScreenEffectsTest, AFreshRecordRunsNoToneChangeAndHoldsAnEnteredTextInput) {
  const SystemState fresh;
  EXPECT_EQ(fresh.effects.toneFramesLeft, -1);
  EXPECT_EQ(fresh.effects.toneFrames, -1);
  EXPECT_EQ(fresh.textInputResult, 0) << "0 is Enter, -1 cancel";
}

}  // namespace
}  // namespace narv::test

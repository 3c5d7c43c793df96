// The windowed backend on SDL's offscreen video driver, so no X server is
// needed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend/present.h"
#include "platform/backend/sdl_backend.h"
#include "platform/core/state.h"
#include "platform/dx.h"
#include "platform/input/dik_map.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace narv::platform {
namespace {

// SDL scancodes (USB HID usage numbers).
constexpr int kScA = 4, kScReturn = 40, kScEscape = 41, kScSpace = 44, kScPrintScreen = 70, kScUp = 82,
              kScLeftGui = 227, kScRightGui = 231, kScYen = 137, kScKana = 136, kScF12 = 69, kScKpEnter = 88;

TEST(DikMap, ScancodesMapByPhysicalPosition) {
  struct Case {
    int scancode, dik;
  } cases[] = {
      {kScEscape, 1},   {kScReturn, 28}, {kScSpace, 57},   {kScUp, 200},      {kScA, 30},
      {kScLeftGui, 219}, {kScRightGui, 220}, {kScPrintScreen, 183}, {kScKana, 112}, {kScYen, 125},
      {kScF12, 88},     {kScKpEnter, 156}, {0, 0},         {-5, 0},          {100000, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DikFromScancode(c.scancode), c.dik) << c.scancode;
}

TEST(Letterbox, FitsKeepingTheAspectRatio) {
  struct Case {
    int outW, outH;
    Letterbox want;
  } cases[] = {
      {640, 480, {0, 0, 640, 480, true}},
      {1280, 960, {0, 0, 1280, 960, true}},
      {1920, 1080, {240, 0, 1440, 1080, false}},  // bars left and right
      {800, 800, {0, 100, 800, 600, false}},      // bars above and below
      {1280, 1000, {0, 20, 1280, 960, true}},
  };
  for (const auto& c : cases) {
    const Letterbox b = FitLetterbox(640, 480, c.outW, c.outH);
    EXPECT_EQ(b.x, c.want.x) << c.outW << "x" << c.outH;
    EXPECT_EQ(b.y, c.want.y) << c.outW << "x" << c.outH;
    EXPECT_EQ(b.w, c.want.w) << c.outW << "x" << c.outH;
    EXPECT_EQ(b.h, c.want.h) << c.outW << "x" << c.outH;
    EXPECT_EQ(b.wholeScale, c.want.wholeScale) << c.outW << "x" << c.outH;
  }
  const Letterbox wide = FitLetterbox(640, 480, 1920, 1080);
  int bx = 0, by = 0;
  WindowToBuffer(wide, 640, 480, 240, 0, &bx, &by);
  EXPECT_EQ(bx, 0);
  EXPECT_EQ(by, 0);
  WindowToBuffer(wide, 640, 480, 1679, 1079, &bx, &by);
  EXPECT_EQ(bx, 639);
  EXPECT_EQ(by, 479);
  WindowToBuffer(wide, 640, 480, 10, 540, &bx, &by);
  EXPECT_LT(bx, 0) << "the bar left of the picture lies outside the buffer";
  int wx = 0, wy = 0;
  BufferToWindow(wide, 640, 480, 320, 240, &wx, &wy);
  WindowToBuffer(wide, 640, 480, wx, wy, &bx, &by);
  EXPECT_EQ(bx, 320);
  EXPECT_EQ(by, 240);
}

class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("NARV_BACKEND", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PlatformTest_Reset();
  }
  void TearDown() override {
    PlatformTest_Reset();
    setenv("NARV_BACKEND", "headless", 1);
    PlatformTest_Reset();
  }
  static uint32_t At(const std::vector<uint32_t>& px, int w, int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
};

TEST_F(SdlWindow, OpensAtTheScaledSizePresentsAndTakesInput) {
  DxSetGraphMode(320, 240, 32, 60);
  DxSetWindowScale(2);
  DxSetWindowTitle("Smoke");
  ASSERT_EQ(DxInit(), 0);
  ASSERT_FALSE(State().headless) << "the windowed backend is running";
  int w = 0, h = 0;
  ASSERT_TRUE(sdl_probe::WindowSize(&w, &h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_STREQ(sdl_probe::WindowTitle(), "Smoke");

  DxClearDrawScreen();
  DxDrawBox(0, 0, 160, 120, 0xFF0000, 1);
  DxDrawBox(319, 239, 320, 240, 0x00FF00, 1);
  ASSERT_EQ(DxFlipScreen(), 0);
  EXPECT_EQ(sdl_probe::PresentCount(), 1);
  std::vector<uint32_t> px;
  ASSERT_TRUE(sdl_probe::ReadWindow(&px, &w, &h));
  ASSERT_EQ(w, 640);
  EXPECT_EQ(At(px, w, 0, 0), 0xFF0000u);
  EXPECT_EQ(At(px, w, 319, 239), 0xFF0000u);
  EXPECT_EQ(At(px, w, 320, 240), 0u);
  EXPECT_EQ(At(px, w, 638, 478), 0x00FF00u) << "whole scales are drawn nearest: one pixel is 2 x 2";
  EXPECT_EQ(At(px, w, 637, 477), 0u);

  unsigned char keys[256];
  ASSERT_TRUE(sdl_probe::PushKey(kScReturn, true));
  ASSERT_TRUE(sdl_probe::PushKey(kScReturn, false));
  ASSERT_EQ(DxProcessMessages(), 0);
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[28], 1) << "a tap between two reads reaches the key state";
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[28], 0);

  sdl_probe::PushMouseMotion(101, 51);
  sdl_probe::PushMouseButton(3, true, 101, 51);
  sdl_probe::PushWheel(-2);
  DxProcessMessages();
  int mx = 0, my = 0;
  DxGetMousePosition(&mx, &my);
  EXPECT_EQ(mx, 50) << "window pixels undone through the scale";
  EXPECT_EQ(my, 25);
  EXPECT_EQ(DxGetMouseButtons(), 2) << "right button";
  EXPECT_EQ(DxGetMouseWheel(), -2);

  sdl_probe::PushKey(kScUp, true);
  sdl_probe::PushFocus(false);
  DxProcessMessages();
  EXPECT_EQ(DxIsWindowActive(), 0);
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[200], 0) << "keys are let go when the focus goes";
  sdl_probe::PushFocus(true);
  DxProcessMessages();
  EXPECT_EQ(DxIsWindowActive(), 1);

  sdl_probe::PushQuit();
  EXPECT_EQ(DxProcessMessages(), -1);
  EXPECT_EQ(DxProcessMessages(), -1) << "closed stays closed";
}

TEST_F(SdlWindow, WindowOperationsReachTheWindow) {
  DxSetGraphMode(320, 240, 32, 60);
  ASSERT_EQ(DxInit(), 0);
  ASSERT_FALSE(State().headless);
  DxSetWindowScale(1.5);
  DxProcessMessages();
  int w = 0, h = 0;
  sdl_probe::WindowSize(&w, &h);
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 360);
  EXPECT_DOUBLE_EQ(DxGetWindowScale(), 1.5);

  DxDrawBox(0, 0, 320, 240, 0x808080, 1);
  DxDrawBox(0, 0, 1, 240, 0xFFFFFF, 1);
  DxFlipScreen();
  std::vector<uint32_t> px;
  ASSERT_TRUE(sdl_probe::ReadWindow(&px, &w, &h));
  EXPECT_NE(At(px, w, 1, 100), 0xFFFFFFu) << "a scale of 1.5 is drawn bilinear";
  EXPECT_NE(At(px, w, 1, 100), 0x808080u);

  // The offscreen driver keeps no border flag, so only resizing is seen here.
  bool full = false, borderless = false, resizable = false;
  DxSetWindowStyle(2);
  DxSetWindowStyle(7);
  sdl_probe::WindowFlags(&full, &borderless, &resizable);
  EXPECT_TRUE(resizable) << "style 7 is a normal, resizable window";
  ChangeWindowMode(0);
  sdl_probe::WindowFlags(&full, &borderless, &resizable);
  EXPECT_TRUE(full);
  ChangeWindowMode(1);
  sdl_probe::WindowFlags(&full, &borderless, &resizable);
  EXPECT_FALSE(full);

  DxSetWindowTitle("Renamed");
  EXPECT_STREQ(sdl_probe::WindowTitle(), "Renamed");
  EXPECT_EQ(DxSetGraphMode(400, 300, 32, 60), 0);
  EXPECT_EQ(DxFlipScreen(), 0) << "a new graph mode gets a new texture";
  EXPECT_EQ(DxEnd(), 0);
  EXPECT_FALSE(sdl_probe::WindowSize(&w, &h)) << "the window is gone after the end";
}

TEST_F(SdlWindow, ForcedWithoutADisplayTheStartFails) {
  setenv("SDL_VIDEODRIVER", "nonexistent-driver", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  PlatformTest_Reset();
  EXPECT_EQ(DxInit(), -1);
  setenv("NARV_BACKEND", "auto", 1);
  PlatformTest_Reset();
  ASSERT_EQ(DxInit(), 0) << "auto falls back to headless";
  EXPECT_TRUE(State().headless);
}

}  // namespace
}  // namespace narv::platform

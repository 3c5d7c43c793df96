/*
 * Checks filled and outlined boxes, the blend and brightness settings they use, the choice of draw
 * target, and the flip from back to front buffer. The tests draw through the public Dx calls and
 * then read pixels straight from the buffers, so no other drawing call stands between a draw and
 * its check. Blend results are compared with a separate formula, within one step per channel. A
 * test that needs a certain screen size sets it before DxInit. The last two tests follow the front
 * buffer through many frames, comparing it with what was last presented.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "platform/state/state.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace narv::platform {
namespace {

struct Rgb {
  int r, g, b;
};

// x and y are relative to the surface, whose own origin inside the buffer is added here. The top
// byte is dropped.
Rgb PixelAt(const Surface& s, int x, int y) {
  const uint32_t p = s.buffer->Row(s.y + y)[s.x + x];
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

// One step of difference is allowed because the compositor may round at another point than the
// formula does.
void ExpectNear(const Rgb& got, const Rgb& want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 1) << what;
  EXPECT_NEAR(got.g, want.g, 1) << what;
  EXPECT_NEAR(got.b, want.b, 1) << what;
}

// The result each mode must give for an opaque source over an opaque
// destination, computed independently of the compositor.
int Expected(int mode, int p, int s, int d) {
  const double a = p / 255.0;
  // A mode without a case below is expected to leave the destination as it was.
  double v = d;
  // With s = 220, d = 100 and p = 128, mode 1 gives 110.4 + 49.8 = 160, mode 4 gives 86 whatever p
  // is, and mode 10 gives 17.6 + 49.8 = 67. Modes 2 and 3 are the ones that can leave 0..255 and
  // so are limited.
  switch (mode) {
    case 0: v = s; break;
    case 1: v = s * a + d * (1 - a); break;
    case 2: v = std::min(255.0, d + s * a); break;
    case 3: v = std::max(0.0, d - s * a); break;
    case 4: v = d * s / 255.0; break;
    case 10: v = (255 - s) * a + d * (1 - a); break;
    case 11: v = d * (1 - a + a * s / 255.0); break;
  }
  return static_cast<int>(std::lround(v));
}

using DrawBox = narv::test::PlatformTest;

TEST_F(DrawBox, EachBlendModeOnTheBackBuffer) {
  struct Case {
    int mode, param;
    const char* what;
  };
  const Case cases[] = {
      {0, 255, "none: the colour replaces"},     {0, 40, "none ignores the parameter"},
      {1, 128, "alpha at half"},                 {1, 0, "alpha 0 leaves the target"},
      {2, 255, "add saturates"},                 {2, 100, "add scaled by the parameter"},
      {3, 255, "subtract floors at 0"},          {3, 64, "subtract scaled"},
      {4, 255, "multiply (fog)"},                {4, 10, "multiply ignores the parameter"},
      {10, 255, "inverted source"},              {10, 128, "inverted source at half"},
      {11, 255, "multiply with alpha"},          {11, 128, "multiply with alpha at half"},
  };
  const Rgb dst{100, 200, 30}, src{220, 90, 250};
  ASSERT_EQ(DxInit(), 0);
  const Surface back = BackBufferSurface();
  for (const Case& c : cases) {
    // The background must be painted in mode 0, or the mode left by the previous case would blend
    // it with older pixels.
    DxSetDrawBlendMode(0, 255);
    DxDrawBox(0, 0, 16, 16, DxGetColor(dst.r, dst.g, dst.b), 1);
    ASSERT_EQ(DxSetDrawBlendMode(c.mode, c.param), 0) << c.what;
    DxDrawBox(2, 2, 10, 10, DxGetColor(src.r, src.g, src.b), 1);
    const Rgb want{Expected(c.mode, c.param, src.r, dst.r), Expected(c.mode, c.param, src.g, dst.g),
                   Expected(c.mode, c.param, src.b, dst.b)};
    ExpectNear(PixelAt(back, 5, 5), want, c.what);
    // The box ends before 10, so this pixel still shows the background painted up to 16.
    ExpectNear(PixelAt(back, 12, 12), dst, "outside the box");
  }
}

TEST_F(DrawBox, BrightnessMultipliesTheColourAndIsClamped) {
  ASSERT_EQ(DxInit(), 0);
  DxSetDrawBright(128, 300, -5);
  int r, g, b;
  DxGetDrawBright(&r, &g, &b);
  EXPECT_EQ(r, 128);
  EXPECT_EQ(g, 255);
  EXPECT_EQ(b, 0);
  DxDrawBox(0, 0, 4, 4, DxGetColor(200, 100, 50), 1);
  // 200 * 128 / 255 is 100, green keeps its 100 because 300 was cut to 255, and blue is multiplied
  // by 0.
  ExpectNear(PixelAt(BackBufferSurface(), 1, 1), {100, 100, 0}, "brightness");
}

TEST_F(DrawBox, OutlineAndClipping) {
  ASSERT_EQ(DxSetGraphMode(32, 24, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const Surface back = BackBufferSurface();
  ASSERT_EQ(back.w, 32);
  const unsigned white = DxGetColor(255, 255, 255);
  DxDrawBox(4, 4, 10, 9, white, 0);
  ExpectNear(PixelAt(back, 4, 4), {255, 255, 255}, "top-left corner");
  ExpectNear(PixelAt(back, 9, 8), {255, 255, 255}, "bottom-right is x2-1, y2-1");
  ExpectNear(PixelAt(back, 10, 8), {0, 0, 0}, "x2 is outside");
  ExpectNear(PixelAt(back, 6, 6), {0, 0, 0}, "outline only");

  // Half-transparent outline edges must not overlap at the corners.
  DxSetDrawBlendMode(1, 128);
  DxDrawBox(12, 12, 20, 20, white, 0);
  // A corner painted by two edges would be blended twice: over black, once gives 128 and twice
  // gives 192. The middle of the top edge is painted once and serves as the reference.
  EXPECT_EQ(PixelAt(back, 12, 12).r, PixelAt(back, 15, 12).r);
  DxSetDrawBlendMode(0, 255);

  EXPECT_EQ(DxDrawBox(-100, -100, 1000, 1000, DxGetColor(1, 2, 3), 1), 0) << "clipped, not refused";
  ExpectNear(PixelAt(back, 31, 23), {1, 2, 3}, "far corner");
  EXPECT_EQ(DxDrawBox(40, 40, 50, 50, white, 1), 0) << "entirely outside draws nothing";
  // Covers the same pixels as (5, 5) to (10, 10), so (7, 7) lies inside.
  EXPECT_EQ(DxDrawBox(10, 10, 5, 5, DxGetColor(9, 9, 9), 1), 0) << "swapped corners";
  ExpectNear(PixelAt(back, 7, 7), {9, 9, 9}, "swapped corners fill");
}

TEST_F(DrawBox, ScreenImagesAsTargetsAndClear) {
  ASSERT_EQ(DxInit(), 0);
  const int img = AddScreenImage(8, 8, true);
  ASSERT_EQ(DxSetDrawScreen(img), 0);
  DxDrawBox(0, 0, 4, 4, DxGetColor(10, 20, 30), 1);
  const Surface t = CurrentTarget();
  ASSERT_EQ(t.w, 8);
  EXPECT_EQ(t.buffer->Row(1)[1], 0xFF0A141Eu) << "an opaque box on an alpha target is opaque";
  EXPECT_EQ(t.buffer->Row(6)[6], 0u) << "a fresh alpha screen is transparent";
  DxClearDrawScreen();
  EXPECT_EQ(t.buffer->Row(1)[1], 0u);
  EXPECT_EQ(DxSetDrawScreen(12345), -1);
  // A refused target leaves the previous one selected.
  EXPECT_EQ(DxGetDrawScreen(), img);
}

TEST_F(DrawBox, UnknownBlendModeFallsBackToNone) {
  // The refused call still changes the state: it sets mode 0 with 255, not the 300 passed in.
  EXPECT_EQ(DxSetDrawBlendMode(7, 300), -1);
  int mode, param;
  DxGetDrawBlendMode(&mode, &param);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(param, 255);
  // Each channel is limited on its own: -3 becomes 0 and 256 becomes 255.
  EXPECT_EQ(DxGetColor(-3, 256, 7), 0x0000FF07u);
}

TEST_F(DrawBox, FlipCopiesBackToFrontAndKeepsTheBackBuffer) {
  ASSERT_EQ(DxSetGraphMode(16, 16, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  DxDrawBox(0, 0, 16, 16, DxGetColor(1, 2, 3), 1);
  ASSERT_EQ(DxFlipScreen(), 0);
  auto& s = State();
  EXPECT_EQ(s.front->Row(5)[5] & 0xFFFFFF, 0x010203u);
  EXPECT_EQ(s.back->Row(5)[5] & 0xFFFFFF, 0x010203u);
  EXPECT_EQ(PlatformTest_FrameCount(), 1);
}

// The front buffer always reads as the last presented frame, whatever the
// frame loop does to the back buffer between flips. Reading the front is
// itself an event here, so some steps leave it unread.
TEST_F(DrawBox, FrontBufferHoldsTheLastPresentedFrameThroughClearsAndDraws) {
  ASSERT_EQ(DxSetGraphMode(16, 16, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  auto& s = State();
  // Looks up s.back on every call, so it reads whichever buffer is the back one at that moment.
  auto back = [&] { return s.back->Row(7)[7] & 0xFFFFFF; };
  auto box = [](unsigned c) { DxDrawBox(0, 0, 16, 16, c, 1); };
  const int screen = DxCreateScreenImage(16, 16, 0);
  // Cannot be mistaken for a colour, since the colours compared are masked to 24 bits.
  constexpr uint32_t kUnread = 0xFFFFFFFF;
  // Each step works on what the earlier ones left, so steps cannot be moved or removed alone. The
  // front and back values are those expected after the step.
  const struct Step {
    std::function<void()> act;
    uint32_t front, back;
    const char* what;
  } steps[] = {
      {[&] { box(0x112233); }, 0, 0x112233, "drawn, not presented"},
      {[] { DxFlipScreen(); }, 0x112233, 0x112233, "presented"},
      {[&] { box(0x445566); }, 0x112233, 0x445566, "drawing after the flip leaves the front"},
      {[] { DxFlipScreen(); }, kUnread, 0x445566, "second frame"},
      {[] { DxClearDrawScreen(); }, 0x445566, 0, "a clear leaves the presented frame"},
      {[] { DxFlipScreen(); }, kUnread, 0, "an empty frame"},
      {[] { DxClearDrawScreen(); }, kUnread, 0, "cleared again"},
      {[] { DxFlipScreen(); }, 0, 0, "presents black"},
      {[&] { box(0x778899); }, 0, 0x778899, "drawn on the cleared buffer"},
      {[] { DxFlipScreen(); }, kUnread, 0x778899, "presented"},
      {[] { DxClearDrawScreen(); }, kUnread, 0, "cleared"},
      {[&] { box(0x0A0B0C); }, 0x778899, 0x0A0B0C, "drawn again before the flip"},
      {[] { DxFlipScreen(); }, kUnread, 0x0A0B0C, "presented"},
      {[&] { box(0x0D0E0F); }, 0x0A0B0C, 0x0D0E0F, "drawn over the presented frame"},
      {[] { DxFlipScreen(); }, kUnread, 0x0D0E0F, "presented"},
      {[&] {
         // The back buffer must be selected again before the step ends, or the clear and flip
         // steps after it would start with the image as target.
         DxSetDrawScreen(screen);
         box(0x010101);
         DxClearDrawScreen();
         DxSetDrawScreen(kDxBackScreen);
       },
       kUnread, 0x0D0E0F, "a screen image is cleared on its own"},
      {[] { DxClearDrawScreen(); }, 0x0D0E0F, 0, "back cleared"},
      {[] { DxFlipScreen(); }, 0, 0, "presented black"},
  };
  for (const Step& st : steps) {
    st.act();
    if (st.front != kUnread) {
      EXPECT_EQ(s.front->Row(7)[7] & 0xFFFFFF, st.front) << st.what;
    }
    EXPECT_EQ(back(), st.back) << st.what;
  }
  // The same frame read through the saved PNG of the front.
  box(0x203040);
  DxFlipScreen();
  // The back buffer is black before the file is saved, so 0x203040 can only come from the
  // presented frame.
  DxClearDrawScreen();
  test::TempDir dir;
  const std::string path = dir.Str() + "/front.png";
  ASSERT_TRUE(PlatformTest_SaveFrontBufferPng(path.c_str()));
  const int loaded = DxLoadImageFile(path.c_str());
  ASSERT_GT(loaded, 0);
  EXPECT_EQ(Images().Get(loaded)->buffer->Row(3)[3] & 0xFFFFFF, 0x203040u);
  EXPECT_EQ(back(), 0u);
}

// Frames of small draws in random places, some read and some not: every
// clear leaves the whole back buffer black, and the front always holds
// exactly the frame last presented.
TEST_F(DrawBox, ClearsAfterSmallDrawsLeaveNothingBehind) {
  ASSERT_EQ(DxSetGraphMode(40, 30, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  auto& s = State();
  const int sprite = DxCreateScreenImage(5, 4, 0);
  DxSetDrawScreen(sprite);
  DxDrawBox(0, 0, 5, 4, 0x306090, 1);
  DxSetDrawScreen(kDxBackScreen);
  // A fixed seed repeats the same number sequence on every run, so a failing frame number can be
  // looked up again.
  uint32_t seed = 3;
  auto next = [&](int n) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after a few steps, so the lowest eight are dropped
    // before the remainder is taken.
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  // Copies the pixels, so the result keeps its values while later draws change the buffer. The top
  // byte is cleared because only the colour is compared.
  auto snapshot = [](const PixelBuffer& b) {
    std::vector<uint32_t> v(b.Data(), b.Data() + static_cast<size_t>(b.Width()) * b.Height());
    for (uint32_t& p : v) p &= 0xFFFFFF;
    return v;
  };
  // Black, as the front must read before anything has been presented.
  std::vector<uint32_t> presented(40 * 30, 0);
  for (int frame = 0; frame < 200; ++frame) {
    // x runs from -4 to 43 and y from -4 to 33 on a 40 x 30 target, so some draws cross an edge
    // and some miss the target.
    const int x = next(48) - 4, y = next(38) - 4;
    switch (next(5)) {
      case 0: DxDrawBox(x, y, x + 1 + next(6), y + 1 + next(6), 0x123456 + frame, 1); break;
      case 1: DxDrawImage(x, y, sprite, 0); break;
      case 2: DxDrawOval(x, y, next(5), next(5), 0xABCDEF, next(2)); break;
      case 3: DxDrawLine(x, y, next(40), next(30), 0x445566); break;
      default: DxDrawString(x, y, "a", 0xFFFFFF); break;
    }
    if (next(3) == 0) {
      EXPECT_EQ(snapshot(*s.front), presented) << "frame " << frame << ", before the flip";
    }
    // Taken before the flip, because this is the frame the front must hold until the next one.
    presented = snapshot(*s.back);
    DxFlipScreen();
    if (next(2) == 0) {
      EXPECT_EQ(snapshot(*s.front), presented) << "frame " << frame << ", after the flip";
    }
    // One frame in four is not cleared on average, so the next draw then lands on top of the
    // presented picture.
    if (next(4) != 0) {
      DxClearDrawScreen();
      ASSERT_EQ(snapshot(*s.back), std::vector<uint32_t>(40 * 30, 0)) << "frame " << frame << ", cleared";
    }
  }
}

}  // namespace
}  // namespace narv::platform

// The faster drawing paths (span loops, in-place nearest walks, the wide
// over-operator, premultiplied fills, one fill per shape) against the plain
// pixman calls and per-pixel loops: every draw, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "platform/state/state.h"
#include "platform/dx.h"
#include "platform/gfx/compositor.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

// A row of 67 leaves 3 pixels over after steps of 4, 8 or 16, so the code for the tail of a span
// runs as well.
constexpr int kW = 67, kH = 45;  // odd sizes leave tails after every register

// Advances a linear congruential generator that wraps modulo 2^32. The low 8 bits are dropped
// because they repeat with short periods, which would show in the small remainders the callers
// take. Fixed seeds make a failing case repeatable.
uint32_t Next(uint32_t* seed) {
  *seed = *seed * 1664525u + 1013904223u;
  return *seed >> 8;
}

// Premultiplied pixels in runs of 1 to 20 of one kind: transparent, opaque
// or partly transparent, so wide registers see all of one kind and mixes.
void Fill(platform::PixelBuffer& b, uint32_t seed, bool opaque) {
  uint32_t kind = 0;
  int run = 0;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      // The pixel that picks a new run belongs to it, so a stored 0 to 19 gives a length of 1 to
      // 20. The counter lives outside both loops, so runs carry on from one row to the next.
      if (run-- <= 0) {
        kind = Next(&seed) % 3;
        run = static_cast<int>(Next(&seed) % 20);
      }
      const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : 1 + Next(&seed) % 254;
      // Colours are limited to 0 to a, because a premultiplied channel may not exceed its alpha.
      // With a = 0 the remainder is taken by 1 and gives 0.
      auto c = [&] { return Next(&seed) % (a + 1); };
      const uint32_t p = a << 24 | c() << 16 | c() << 8 | c();
      b.Row(y)[x] = opaque ? (p | 0xFF000000u) : p;
    }
  }
}

struct Mode {
  int mode, param;
};
const Mode kModes[] = {{0, 255}, {1, 255}, {1, 128}, {1, 0},  {2, 255},  {2, 77},   {3, 255},  {3, 100},
                       {3, 0},   {4, 255}, {4, 30},  {10, 255}, {10, 128}, {10, 1}, {11, 255}, {11, 90}};

// The parameter is written between a slash and a comma, as in "plain, mode 1/0, back buffer".
// ImageDrawsMatchTheReference searches for "/0,", so a change to this format must be matched
// there.
std::string Name(const char* what, const Mode& m, bool onScreen) {
  return std::string(what) + ", mode " + std::to_string(m.mode) + "/" + std::to_string(m.param) +
         (onScreen ? ", alpha screen" : ", back buffer");
}

// ExpectSame runs the callback twice, so it must leave brightness and draw mode as it found them,
// or the second run would draw under different settings from the first.
struct Draw {
  const char* what;
  std::function<void()> draw;
};

class FastPaths : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_EQ(DxSetGraphMode(kW, kH, 32, 60), 0);
    ASSERT_EQ(DxInit(), 0);
    sheet_ = MakeImage(29, 23, 0, true);
    opaqueSheet_ = MakeImage(29, 23, 0, false);
    Fill(*Buffer(sheet_), 7, false);
    Fill(*Buffer(opaqueSheet_), 11, true);
    // Cut only after the sheet has been filled, so the sub-image shows the test pattern.
    cell_ = DxCreateSubImage(3, 2, 17, 13, sheet_);
    screen_ = DxCreateScreenImage(kW, kH, 1);
  }
  void TearDown() override {
    // The switch lives outside the fixture object, so it is turned off here to keep a forced path
    // from reaching the next test.
    platform::ForcePixmanPaths(false);
    PlatformTest::TearDown();
  }

  // The pointer is borrowed from the image and img must be a live handle, as the lookup is
  // dereferenced at once.
  static platform::PixelBuffer* Buffer(int img) { return platform::Images().Get(img)->buffer.get(); }

  // Runs the draw from the same target twice, the reference first, and
  // reports the first pixel where the two differ.
  void ExpectSame(const std::string& what, const std::function<void()>& draw) {
    // The target is compared where the draw lands. Only the back buffer and screen_ are handled,
    // so a test that selects another draw screen would compare the wrong pixels.
    platform::PixelBuffer& target = DxGetDrawScreen() == kDxBackScreen ? *platform::State().back : *Buffer(screen_);
    const size_t n = static_cast<size_t>(target.Width()) * target.Height();
    Fill(target, 99, !target.HasAlpha());
    // The pixels are copied as one block of width times height, which relies on rows lying next to
    // each other without padding.
    const std::vector<uint32_t> before(target.Data(), target.Data() + n);
    platform::ForcePixmanPaths(true);
    draw();
    const std::vector<uint32_t> want(target.Data(), target.Data() + n);
    // Both runs must start from identical pixels, since blending reads the target. Without this
    // restore the second draw would land on top of the first.
    std::memcpy(target.Data(), before.data(), n * 4);
    platform::ForcePixmanPaths(false);
    draw();
    // An opaque target's fourth byte is padding that pixman itself fills
    // differently from path to path.
    const uint32_t mask = target.HasAlpha() ? 0xFFFFFFFFu : 0x00FFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      if ((target.Data()[i] & mask) != (want[i] & mask)) {
        // The flat index turns back into a position: with a width of 67, i = 70 is pixel (3, 1).
        ADD_FAILURE() << what << ": pixel (" << i % target.Width() << ", " << i / target.Width() << ") is "
                      << std::hex << target.Data()[i] << ", the reference gives " << want[i];
        return;
      }
    }
    // Two paths that both draw nothing would agree, so such cases are recorded by name for a test
    // to check afterwards.
    if (want == before) changedNothing_.push_back(what);
  }

  // Each draw in each blend mode, onto the back buffer and an alpha screen.
  void InEveryMode(const std::vector<Draw>& draws) {
    // Each draw is compared 32 times, in 16 modes on two targets. The alpha screen comes last and
    // stays selected on return, while the blend mode is reset.
    for (bool onScreen : {false, true}) {
      DxSetDrawScreen(onScreen ? screen_ : kDxBackScreen);
      for (const Mode& m : kModes) {
        for (const Draw& d : draws) {
          DxSetDrawBlendMode(m.mode, m.param);
          ExpectSame(Name(d.what, m, onScreen), d.draw);
        }
      }
    }
    DxSetDrawBlendMode(0, 255);
  }

  int sheet_ = 0, opaqueSheet_ = 0, cell_ = 0, screen_ = 0;
  std::vector<std::string> changedNothing_;
};

TEST_F(FastPaths, ImageDrawsMatchTheReference) {
  const std::vector<Draw> draws = {
      {"plain", [&] { DxDrawImage(5, 4, sheet_, 1); }},
      {"plain, clipped on every side", [&] {
         // The first draw is cut at the left and top. The second starts at (58, 39) and is cut at
         // the right and bottom.
         DxDrawImage(-7, -5, sheet_, 1);
         DxDrawImage(kW - 9, kH - 6, sheet_, 1);
       }},
      {"drawn opaque", [&] { DxDrawImage(3, 3, sheet_, 0); }},
      {"opaque image", [&] { DxDrawImage(2, 9, opaqueSheet_, 1); }},
      {"sub-image", [&] { DxDrawImage(30, 20, cell_, 1); }},
      {"part", [&] { DxDrawImagePart(10, 6, 4, 3, 13, 11, sheet_, 1); }},
      {"mirrored across", [&] { DxDrawImagePart(10, 6, 4, 3, 13, 11, sheet_, 1, 1, 0); }},
      {"mirrored down", [&] { DxDrawImagePart(10, 6, 4, 3, 13, 11, sheet_, 1, 0, 1); }},
      {"mirrored both ways, clipped", [&] { DxDrawImagePart(-4, -3, 0, 0, 29, 23, sheet_, 1, 1, 1); }},
      {"mirrored sub-image drawn opaque", [&] { DxDrawImagePart(40, 2, 1, 1, 15, 12, cell_, 0, 1, 0); }},
      {"stretched up", [&] { DxDrawImageStretched(1, 2, 66, 44, sheet_, 1); }},
      {"stretched down", [&] { DxDrawImageStretched(4, 4, 17, 12, sheet_, 1); }},
      {"stretched and mirrored", [&] { DxDrawImageStretched(60, 40, 3, 1, cell_, 1); }},
      {"fractional corners", [&] { DxDrawImageStretchedF(2.3f, 1.75f, 50.6f, 33.1f, sheet_, 1); }},
      {"stretched opaque image", [&] { DxDrawImageStretched(-10, 5, 80, 30, opaqueSheet_, 1); }},
      {"with brightness", [&] {
         DxSetDrawBright(200, 90, 255);
         DxDrawImage(5, 4, sheet_, 1);
         DxDrawImagePart(30, 6, 4, 3, 13, 11, sheet_, 1, 1, 0);
         DxSetDrawBright(255, 255, 255);
       }},
      {"bilinear", [&] {
         DxSetDrawMode(1);
         DxDrawImageStretched(1, 2, 66, 44, cell_, 1);
         DxDrawImagePart(10, 6, 4, 3, 13, 11, sheet_, 1, 1, 1);
         DxSetDrawMode(0);
       }},
      {"turned", [&] { DxDrawImageRotatedScaledXY(30, 20, 8, 6, 1.5, 0.75, 0.6, sheet_, 1); }},
      {"turned sub-image, mirrored, clipped", [&] { DxDrawImageRotated(2, 3, 2.0, -2.2, cell_, 1, 1); }},
      {"turned opaque image, and an alpha image turned opaque", [&] {
         DxDrawImageRotatedScaledXYF(25.5f, 14.0f, 3, 4, 1.3, 0.9, 2.5, opaqueSheet_, 1, 1, 0);
         DxDrawImageRotatedScaledXY(-3, 30, 10, 2, 0.7, 1.6, -0.9, sheet_, 0, 0, 1);
       }},
      {"turned opaque image, bright, bilinear", [&] {
         DxSetDrawMode(1);
         DxSetDrawBright(200, 90, 255);
         DxDrawImageRotatedScaledXYF(20.5f, 10.25f, 0, 0, 1.2, 1.2, 1.0, opaqueSheet_, 1, 0, 1);
         DxSetDrawBright(255, 255, 255);
         DxSetDrawMode(0);
       }},
  };
  InEveryMode(draws);
  // Parameter 0 of the pixman modes and of subtract and inverted source
  // draws nothing; every other case must have drawn.
  for (const std::string& what : changedNothing_) {
    EXPECT_TRUE(what.find("/0,") != std::string::npos) << what << " drew nothing";
  }
}

// Random corners, parts and mirrors: where each destination pixel samples
// must agree with pixman's own sampling everywhere, edges and clamps too.
TEST_F(FastPaths, RandomStretchesAndPartsSampleAsPixmanDoes) {
  uint32_t seed = 5;
  // Gives -30 to just under 80 in steps of 1/40, so corners fall between pixels and beyond every
  // side of the 67 by 45 target. The second corner may come before the first, which mirrors the
  // image.
  auto coord = [&] { return static_cast<float>(static_cast<int>(Next(&seed) % 4400) - 1200) / 40.0f; };
  auto below = [&](int n) { return static_cast<int>(Next(&seed) % static_cast<uint32_t>(n)); };
  for (const Mode& m : {Mode{3, 255}, Mode{10, 200}}) {
    DxSetDrawBlendMode(m.mode, m.param);
    for (int i = 0; i < 150; ++i) {
      const float x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
      ExpectSame("stretched to (" + std::to_string(x1) + ", " + std::to_string(y1) + ")-(" + std::to_string(x2) +
                     ", " + std::to_string(y2) + "), mode " + std::to_string(m.mode),
                 [&] { DxDrawImageStretchedF(x1, y1, x2, y2, i % 2 ? cell_ : sheet_, 1); });
      // The size is at least 1, but start and size are picked separately, so a part can run past
      // the sheet: sx = 20 with w = 29 reaches 49 on a sheet 29 wide.
      const int sx = below(29), sy = below(23), w = 1 + below(29), h = 1 + below(23);
      const int x = below(kW) - 10, y = below(kH) - 10, flipX = below(2), flipY = below(2);
      ExpectSame("part " + std::to_string(sx) + "," + std::to_string(sy) + " " + std::to_string(w) + "x" +
                     std::to_string(h) + " flipped " + std::to_string(flipX) + std::to_string(flipY),
                 [&] { DxDrawImagePart(x, y, sx, sy, w, h, sheet_, 1, flipX, flipY); });
    }
  }
  DxSetDrawBlendMode(0, 255);
}

// Random turns, zooms, mirrors and places, clipped or not, alpha and drawn
// opaque, at full and part strength: the in-place walk must sample and blend
// every span as the reference does, its last, partial register included.
TEST_F(FastPaths, RandomTurnsSampleAsPixmanDoes) {
  uint32_t seed = 9;
  auto below = [&](int n) { return static_cast<int>(Next(&seed) % static_cast<uint32_t>(n)); };
  const int images[] = {sheet_, cell_, opaqueSheet_};
  for (const Mode& m : {Mode{0, 255}, Mode{1, 255}, Mode{1, 90}}) {
    DxSetDrawBlendMode(m.mode, m.param);
    for (int i = 0; i < 200; ++i) {
      // Positions move in half pixels, x from -33.5 to 100 and y from -22.5 to 67, so some turned
      // images are partly or wholly off the target.
      const float x = static_cast<float>(below(kW * 4) - kW) / 2, y = static_cast<float>(below(kH * 4) - kH) / 2;
      const double sx = 0.3 + below(300) / 100.0, sy = 0.3 + below(300) / 100.0;
      // Angles are in radians from 0 to 6.2831, just short of a full turn. Zooms run from 0.3 to
      // 3.29, covering both shrinking and enlarging.
      const double angle = below(62832) / 10000.0;
      // One draw in four, on average, has trans at 0 and so draws the image opaque.
      const int img = images[below(3)], trans = below(4) != 0, flipX = below(2), flipY = below(2);
      ExpectSame("turned " + std::to_string(angle) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                     "), zoom " + std::to_string(sx) + " x " + std::to_string(sy) + ", image " + std::to_string(img) +
                     ", mode " + std::to_string(m.mode) + "/" + std::to_string(m.param),
                 [&] { DxDrawImageRotatedScaledXYF(x, y, 5.5f, 4, sx, sy, angle, img, trans, flipX, flipY); });
    }
  }
  DxSetDrawBlendMode(0, 255);
}

TEST_F(FastPaths, FillsAndShapesMatchTheReference) {
  // The three channels differ (200, 100 and 50), so a path that mixed them up would not match the
  // reference.
  const unsigned colour = 0xC86432;
  const std::vector<Draw> draws = {
      {"filled box", [&] { DxDrawBox(3, 2, 60, 40, colour, 1); }},
      {"whole target", [&] { DxDrawBox(-5, -5, 100, 100, colour, 1); }},
      {"box outline", [&] { DxDrawBox(3, 2, 60, 40, colour, 0); }},
      {"filled oval", [&] { DxDrawOval(30, 20, 25, 17, colour, 1); }},
      {"oval ring, clipped", [&] { DxDrawOval(5, 40, 30, 12, colour, 0, 4); }},
      {"oval outline", [&] { DxDrawOval(33, 22, 20, 15, colour, 0); }},
      {"triangle", [&] { DxDrawTriangle(2, 3, 60, 10, 20, 44, colour, 1); }},
      {"triangle outline", [&] { DxDrawTriangle(2, 3, 60, 10, 20, 44, colour, 0); }},
      {"thick line", [&] { DxDrawLine(1, 40, 63, 2, colour, 5); }},
      {"boxes of every width from 1 to 40, each ending anywhere in a register", [&] {
         // Each box is one row high on its own row, and its left edge cycles through 0 to 6. Width
         // 8 covers x = 1 to 8 on row 8. The widest ends before x = 45, so none is clipped or
         // overlaps another.
         for (int w = 1; w <= 40; ++w) DxDrawBox(w % 7, w, w % 7 + w, w + 1, colour, 1);
       }},
      {"dimmed box", [&] {
         DxSetDrawBright(100, 255, 40);
         DxDrawBox(3, 2, 60, 40, colour, 1);
         DxSetDrawBright(255, 255, 255);
       }},
  };
  InEveryMode(draws);
}

}  // namespace
}  // namespace narv::test

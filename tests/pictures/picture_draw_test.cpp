// Pictures drawn into a small headless screen and checked at chosen pixels:
// anchors, zoom, a quarter turn, opacity, the blend modes, colours and the
// screen tone, culling, the erase fade, cut-outs, free corners, map links
// with the wrap of a looping map, window frames and every figure.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/basic_data.h"
#include "map/map_state.h"
#include "pictures/picture_draw.h"
#include "pictures/picture_place.h"
#include "pictures/picture_record.h"
#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "platform/state/pixel_buffer.h"
#include "platform/state/state.h"
#include "screen/mask_layer.h"
#include "state/game_state.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kGrey = 0x646464, kWhite = 0xFFFFFF,
                   kBack = 0x808080;

class PictureDrawTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    test::PlatformTest::SetUp();
    g_RunSettings = RunSettings();
    g_RunSettings.screenWidth = 64;
    g_RunSettings.screenHeight = 48;
    g_RunSettings.tileSize = 16;
    ASSERT_EQ(DxSetGraphMode(64, 48, 32, 60), 0);
    ASSERT_EQ(DxInit(), 0);
    ResetGameStateGlobals();
    ResetMapGlobals();
    ResetScreenGlobals();
    g_BasicData = BasicDataRecord();
    g_BasicData.settings[kSettingDataVersion] = 320;
  }
  void TearDown() override {
    ResetMapGlobals();
    ResetGameStateGlobals();
    g_BasicData = BasicDataRecord();
    g_RunSettings = RunSettings();
    test::PlatformTest::TearDown();
  }

  // A w x h image filled with boxes {x, y, w, h, colour}, transparent
  // elsewhere, and its cells of cw x ch pixels row by row.
  struct Box {
    int x, y, w, h;
    uint32_t rgb;
  };
  std::vector<int> Cells(int w, int h, int cw, int ch, const std::vector<Box>& boxes) {
    const int img = DxCreateScreenImage(w, h, 1);
    EXPECT_GT(img, 0);
    DxSetDrawScreen(img);
    DxSetDrawBlendMode(0, 255);
    DxSetDrawBright(255, 255, 255);
    for (const Box& b : boxes) DxDrawBox(b.x, b.y, b.x + b.w, b.y + b.h, b.rgb, 1);
    DxSetDrawScreen(kDxBackScreen);
    std::vector<int> cells;
    for (int y = 0; y + ch <= h; y += ch) {
      for (int x = 0; x + cw <= w; x += cw) cells.push_back(DxCreateSubImage(x, y, cw, ch, img));
    }
    return cells;
  }

  // A picture showing the cells at (x, y), fully opaque, not moving.
  static PictureRecord Shown(int32_t number, const std::vector<int>& cells, int cw, int ch, double x, double y) {
    PictureRecord p;
    p.Number = number;
    p.NoImage = 0;
    p.Patterns = cells;
    p.Image = cells.empty() ? 0 : cells[0];
    p.CellWidth = p.PreviousCellWidth = cw;
    p.CellHeight = p.PreviousCellHeight = ch;
    p.X = p.XStart = x;
    p.Y = p.YStart = y;
    p.Opacity = p.OpacityStart = 255;
    p.MoveFrames = 1;
    return p;
  }
  // A figure or window picture of w x h pixels at (x, y), anchor 0.
  static PictureRecord Figure(int32_t kind, int w, int h, double x, double y) {
    PictureRecord p = Shown(1, {}, 0, 0, x, y);
    p.IsWindow = 1;
    p.FigureKind = kind;
    p.SplitX = w;
    p.SplitY = h;
    return p;
  }

  static void Clear(uint32_t rgb) {
    DxSetDrawScreen(kDxBackScreen);
    DxSetDrawBlendMode(0, 255);
    DxSetDrawBright(255, 255, 255);
    DxDrawBox(0, 0, 64, 48, rgb, 1);
  }
  static uint32_t Back(int x, int y) { return platform::BackBufferSurface().buffer->Row(y)[x] & 0xFFFFFF; }
  static int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }
  static void ExpectNear(uint32_t got, uint32_t want, const std::string& why) {
    for (int shift : {16, 8, 0}) EXPECT_NEAR(Channel(got, shift), Channel(want, shift), 1) << why << " shift " << shift;
  }
};

// Each anchor names its point of the 10 x 6 box; the box is recorded and
// drawn exactly there.
TEST_F(PictureDrawTest, AnchorsPlaceTheBoxByTheirPoint) {
  const std::vector<int> cell = Cells(10, 6, 10, 6, {{0, 0, 10, 6, kRed}});
  struct Case {
    uint16_t anchor;
    int left, top;
  };
  const Case cases[] = {{0, 30, 20}, {1, 25, 17}, {2, 30, 14}, {3, 20, 20},
                        {4, 20, 14}, {5, 25, 20}, {6, 25, 14}, {9, 30, 20}};
  for (const Case& c : cases) {
    Clear(kBack);
    PictureRecord p = Shown(1, cell, 10, 6, 30, 20);
    p.Anchor = c.anchor;
    p.AnchorStart = static_cast<int16_t>(c.anchor);
    DrawPicture(p, 1);
    const std::string why = "anchor " + std::to_string(c.anchor);
    EXPECT_EQ(p.DrawnLeft, c.left) << why;
    EXPECT_EQ(p.DrawnTop, c.top) << why;
    EXPECT_EQ(p.DrawnRight, c.left + 10) << why;
    EXPECT_EQ(p.DrawnBottom, c.top + 6) << why;
    EXPECT_EQ(Back(c.left, c.top), kRed) << why;
    EXPECT_EQ(Back(c.left + 9, c.top + 5), kRed) << why;
    EXPECT_EQ(Back(c.left - 1, c.top), kBack) << why;
    EXPECT_EQ(Back(c.left + 10, c.top + 5), kBack) << why;
    EXPECT_EQ(Back(c.left, c.top + 6), kBack) << why;
  }
  // The bottom-right anchor at (640, 480) with a 100 x 50 cell.
  PictureRecord big = Shown(1, cell, 100, 50, 640, 480);
  big.Anchor = 4;
  big.AnchorStart = 4;
  DrawPicture(big, 0);
  EXPECT_EQ(big.DrawnLeft, 540);
  EXPECT_EQ(big.DrawnTop, 430);
  EXPECT_EQ(big.DrawnRight, 640);
  EXPECT_EQ(big.DrawnBottom, 480);
  EXPECT_EQ(big.DrawnOpacity, -1) << "placement only: nothing drawn";
}

// Zoom scales the box about the anchor point; a move tweens the box from
// its start placement.
TEST_F(PictureDrawTest, ZoomAndMovesPlaceTheBox) {
  const std::vector<int> cell = Cells(10, 6, 10, 6, {{0, 0, 10, 6, kRed}});
  Clear(kBack);
  PictureRecord p = Shown(1, cell, 10, 6, 30, 20);
  p.Anchor = p.AnchorStart = 1;
  p.ZoomX = p.ZoomXStart = 200;
  p.ZoomY = p.ZoomYStart = 50;
  DrawPicture(p, 1);
  // 20 x 3 centred on (30, 20): the top at 18.5 is floored.
  EXPECT_EQ(p.DrawnLeft, 20);
  EXPECT_EQ(p.DrawnTop, 18);
  EXPECT_EQ(p.DrawnRight, 40);
  EXPECT_EQ(p.DrawnBottom, 21);
  EXPECT_EQ(Back(20, 18), kRed);
  EXPECT_EQ(Back(39, 20), kRed);
  EXPECT_EQ(Back(40, 20), kBack);
  EXPECT_EQ(Back(30, 21), kBack);

  // Half-way through a move from (0, 0) at zoom 100 to (20, 10) at 300.
  PictureRecord m = Shown(1, cell, 10, 6, 20, 10);
  m.XStart = 0, m.YStart = 0;
  m.ZoomX = m.ZoomY = 300;
  m.MoveFrames = 10, m.MoveFramesLeft = 5;
  DrawPicture(m, 0);
  EXPECT_EQ(m.DrawnLeft, 10);
  EXPECT_EQ(m.DrawnTop, 5);
  EXPECT_EQ(m.DrawnRight, 30) << "the zoom at this frame: 200";
  EXPECT_EQ(m.DrawnBottom, 17);
}

// A quarter turn clockwise about the centre of the anchor box takes the
// left half of the cell to the top; a whole turn that does not change
// draws as an unturned picture.
TEST_F(PictureDrawTest, TurnsAboutTheCentreOfTheBox) {
  const std::vector<int> cell = Cells(8, 4, 8, 4, {{0, 0, 4, 4, kRed}, {4, 0, 4, 4, kBlue}});
  Clear(kBack);
  PictureRecord p = Shown(1, cell, 8, 4, 20, 20);
  p.Angle = p.AngleStart = 900;
  DrawPicture(p, 1);
  // The unturned box (20, 20)-(28, 24) has its centre at (24, 22); turned,
  // it covers x 22..26 and y 18..26.
  EXPECT_EQ(Back(23, 18), kRed);
  EXPECT_EQ(Back(25, 21), kRed);
  EXPECT_EQ(Back(23, 22), kBlue);
  EXPECT_EQ(Back(25, 25), kBlue);
  EXPECT_EQ(Back(21, 22), kBack);
  EXPECT_EQ(Back(26, 22), kBack);
  EXPECT_EQ(Back(24, 17), kBack);
  EXPECT_EQ(Back(24, 26), kBack);
  EXPECT_EQ(p.DrawnLeft, 20) << "a turned picture records its unturned box";
  EXPECT_EQ(p.DrawnTop, 20);
  EXPECT_EQ(p.DrawnRight, 28);
  EXPECT_EQ(p.DrawnBottom, 24);

  Clear(kBack);
  PictureRecord whole = Shown(1, cell, 8, 4, 20, 20);
  whole.Angle = whole.AngleStart = 3600;
  DrawPicture(whole, 1);
  EXPECT_EQ(Back(20, 20), kRed);
  EXPECT_EQ(Back(27, 23), kBlue);
  EXPECT_EQ(Back(28, 23), kBack);
}

// Game data before version 230 turns with one scale for both axes: the X
// zoom, or the Y zoom when the X zoom is 100.
TEST_F(PictureDrawTest, OldDataTurnsWithOneScale) {
  const std::vector<int> cell = Cells(8, 4, 8, 4, {{0, 0, 4, 4, kRed}, {4, 0, 4, 4, kBlue}});
  struct Case {
    int version;
    std::vector<std::pair<int, int>> red, blue, back;
  };
  // The centre lands on (24, 24) either way.
  const Case cases[] = {
      {229, {{21, 17}, {26, 23}}, {{21, 25}, {27, 30}}, {{19, 24}, {28, 24}}},  // 16 x 8, turned: 8 wide, 16 high
      {230, {{21, 21}, {26, 23}}, {{21, 25}, {26, 27}}, {{21, 17}, {24, 29}}},  // 8 x 8, turned
  };
  for (const Case& c : cases) {
    g_BasicData.settings[kSettingDataVersion] = static_cast<int16_t>(c.version);
    Clear(kBack);
    PictureRecord p = Shown(1, cell, 8, 4, 20, 20);
    p.Angle = p.AngleStart = 900;
    p.ZoomY = p.ZoomYStart = 200;
    DrawPicture(p, 1);
    for (auto [x, y] : c.red) EXPECT_EQ(Back(x, y), kRed) << c.version << " at " << x << "," << y;
    for (auto [x, y] : c.blue) EXPECT_EQ(Back(x, y), kBlue) << c.version << " at " << x << "," << y;
    for (auto [x, y] : c.back) EXPECT_EQ(Back(x, y), kBack) << c.version << " at " << x << "," << y;
  }
}

// The running effects move, zoom and fade the placement: shift, shake,
// zoom about a point, turn offset, extra zoom, swell and fade.
TEST_F(PictureDrawTest, EffectsMoveAndZoomThePlacement) {
  const std::vector<int> cell = Cells(10, 6, 10, 6, {{0, 0, 10, 6, kRed}});
  struct Case {
    const char* why;
    void (*set)(PictureRecord&);
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {"none", [](PictureRecord&) {}, 10, 10, 20, 16},
      {"shift", [](PictureRecord& p) { p.ShiftX = 5, p.ShiftY = -3; }, 15, 7, 25, 13},
      {"shift half-way", [](PictureRecord& p) { p.ShiftX = 10, p.ShiftFrames = 10, p.ShiftLeft = 5; }, 15, 10, 25, 16},
      {"shake on an odd count",
       [](PictureRecord& p) { p.ShakeX = 4, p.ShakeCount = 3, p.ShakeInterval = 4, p.ShakeCounter = 2; }, 12, 10, 22,
       16},
      {"shake swinging back on an even count",
       [](PictureRecord& p) { p.ShakeX = 4, p.ShakeCount = 2, p.ShakeInterval = 4, p.ShakeCounter = 5; }, 7, 10, 17,
       16},
      {"zoom about the origin", [](PictureRecord& p) { p.FocusZoom = p.FocusZoomStart = 200; }, 20, 20, 40, 32},
      {"zoom about (10, 10)",
       [](PictureRecord& p) { p.FocusZoom = p.FocusZoomStart = 200, p.FocusX = p.FocusY = 10; }, 10, 10, 30, 22},
      {"turn offset",
       [](PictureRecord& p) { p.PivotActive = 1, p.PivotX = 10, p.PivotY = 2; }, 20, 12, 30, 18},
      {"extra zoom", [](PictureRecord& p) { p.ScaleActive = 1, p.ScaleX = p.ScaleXStart = 200; }, 10, 10, 30, 16},
      {"swell at its peak",
       [](PictureRecord& p) { p.SwellPeriod = 10, p.SwellCounter = 10, p.SwellZoomX = 100; }, 10, 10, 30, 16},
      {"swell half-way", [](PictureRecord& p) { p.SwellPeriod = 10, p.SwellCounter = 5, p.SwellZoomY = 100; }, 10, 10,
       20, 19},
  };
  for (const Case& c : cases) {
    PictureRecord p = Shown(1, cell, 10, 6, 10, 10);
    c.set(p);
    DrawPicture(p, 0);
    EXPECT_EQ(p.DrawnLeft, c.left) << c.why;
    EXPECT_EQ(p.DrawnTop, c.top) << c.why;
    EXPECT_EQ(p.DrawnRight, c.right) << c.why;
    EXPECT_EQ(p.DrawnBottom, c.bottom) << c.why;
  }
  // A fade that takes the whole opacity away draws nothing.
  PictureRecord faded = Shown(1, cell, 10, 6, 10, 10);
  faded.TurnFadeActive = 1;
  faded.FadeOffset = faded.FadeOffsetStart = -255;
  DrawPicture(faded, 1);
  EXPECT_EQ(faded.DrawnOpacity, -1);
  EXPECT_EQ(faded.DrawnLeft, 10);
}

// Effects whose frames or interval are 0 (as a save may hold them) count
// them as 1 rather than dividing by nothing.
TEST_F(PictureDrawTest, EffectsWithoutFramesDrawAsIfTheyHadOne) {
  const std::vector<int> cell = Cells(10, 6, 10, 6, {{0, 0, 10, 6, kGrey}});
  Clear(0);
  PictureRecord p = Shown(1, cell, 10, 6, 10, 10);
  p.ShakeX = 4, p.ShakeCount = 1, p.ShakeInterval = 0, p.ShakeCounter = 1;
  p.FlashColor = (200 << 16) | (100 << 8) | 100, p.FlashFrames = 0, p.FlashLeft = 1;
  p.ToneColor = (100 << 16) | (100 << 8) | 100, p.ToneColorStart = 0, p.ToneFrames = 0, p.ToneLeft = 1;
  p.GlowColor = p.FlashColor, p.GlowFrames = 1, p.GlowLeft = 1;
  DrawPicture(p, 1);
  EXPECT_EQ(p.DrawnLeft, 10 + 4) << "the shake at its full swing";
  EXPECT_EQ(p.DrawnOpacity, 255);
  // The flash at twice its strength (+510 red) and the tone at its start,
  // black (-510 on each channel): the grey keeps only its red.
  EXPECT_EQ(Back(15, 12), 0x640000u);
}

// Opacity blends the picture over what is there; zero opacity draws
// nothing but still records the placement.
TEST_F(PictureDrawTest, OpacityBlendsAndZeroDrawsNothing) {
  const std::vector<int> cell = Cells(10, 6, 10, 6, {{0, 0, 10, 6, kRed}});
  Clear(kBack);
  PictureRecord p = Shown(1, cell, 10, 6, 10, 10);
  p.Opacity = p.OpacityStart = 128;
  DrawPicture(p, 1);
  const uint32_t red = 0x80 + (0xFF - 0x80) * 128 / 255, rest = 0x80 * 127 / 255;
  ExpectNear(Back(12, 12), red << 16 | rest << 8 | rest, "half opacity");
  EXPECT_EQ(p.DrawnOpacity, 128);

  Clear(kBack);
  PictureRecord none = Shown(1, cell, 10, 6, 10, 10);
  none.Opacity = none.OpacityStart = 0;
  DrawPicture(none, 1);
  EXPECT_EQ(Back(12, 12), kBack);
  EXPECT_EQ(none.DrawnLeft, 10) << "the placement is recorded all the same";
  EXPECT_EQ(none.DrawnOpacity, -1);

  // Erased pictures and pictures without an image record nothing.
  for (int erased : {0, 1}) {
    PictureRecord q = Shown(1, cell, 10, 6, 10, 10);
    q.Erased = static_cast<uint8_t>(erased);
    q.NoImage = static_cast<uint8_t>(1 - erased);
    DrawPicture(q, 1);
    EXPECT_EQ(q.DrawnLeft, -100.0);
    EXPECT_EQ(q.DrawnBottom, -100.0);
  }
}

// An erase over 30 frames keeps the picture in place and fades it from its
// target opacity in step with the frames left.
TEST_F(PictureDrawTest, AnEraseFadesInPlace) {
  const std::vector<int> cell = Cells(10, 6, 10, 6, {{0, 0, 10, 6, kRed}});
  Clear(0x000000);
  PictureRecord p = Shown(1, cell, 10, 6, 10, 10);
  p.XStart = 40;  // would move if the start were not snapped
  p.ZoomXStart = 300;
  p.Opacity = 200, p.OpacityStart = 50;
  p.EraseAfterMove = 1;
  p.MoveFrames = 30, p.MoveFramesLeft = 15;
  DrawPicture(p, 1);
  EXPECT_EQ(p.XStart, 10);
  EXPECT_EQ(p.ZoomXStart, 100);
  EXPECT_EQ(p.DrawnLeft, 10);
  EXPECT_EQ(p.DrawnRight, 20);
  EXPECT_EQ(p.DrawnOpacity, 100) << "200 x 15 / 30";
  EXPECT_NEAR(Channel(Back(12, 12), 16), 100, 1);
}

// The five blend indices use alpha, additive, subtractive, multiply and
// inverted-source drawing; index 5 draws unblended.
TEST_F(PictureDrawTest, BlendIndicesPickTheirModes) {
  const uint32_t source = 0x4080C0;
  const std::vector<int> cell = Cells(10, 6, 10, 6, {{0, 0, 10, 6, source}});
  struct Case {
    int32_t blend;
    uint32_t seen;  // over grey 0x808080
  };
  const Case cases[] = {
      {0, source}, {1, 0xC0FFFF}, {2, 0x400000}, {3, 0x204060}, {4, 0xBF7F3F}, {5, source}, {-1, source},
  };
  for (const Case& c : cases) {
    Clear(kBack);
    PictureRecord p = Shown(1, cell, 10, 6, 10, 10);
    p.Blend = p.BlendStart = c.blend;
    DrawPicture(p, 1);
    ExpectNear(Back(12, 12), c.seen, "blend " + std::to_string(c.blend));
    int mode = -1, param = -1;
    DxGetDrawBlendMode(&mode, &param);
    EXPECT_EQ(mode, 0) << "the drawing state is restored";
    EXPECT_EQ(param, 255);
  }
}

// Colours below neutral multiply the image; above neutral a second,
// additive pass adds light; effect colours add to the picture's own. Under
// a dark screen tone the pictures below 0 darken from data version 306 on.
TEST_F(PictureDrawTest, ColoursAndToneSetTheBrightness) {
  const std::vector<int> grey = Cells(10, 6, 10, 6, {{0, 0, 10, 6, kGrey}});
  const std::vector<int> white = Cells(10, 6, 10, 6, {{0, 0, 10, 6, kWhite}});
  struct Case {
    const char* why;
    int32_t number, r, g, b;     // colour offsets
    int32_t flashColour;         // packed, 0 none
    std::array<int16_t, 3> tone;
    int version;
    bool whiteImage;
    uint32_t seen;
  };
  const Case cases[] = {
      {"neutral", 1, 0, 0, 0, 0, {0, 0, 0}, 320, false, kGrey},
      {"red raised: a second, additive pass", 1, 255, 0, 0, 0, {0, 0, 0}, 320, false, 0xC86464},
      {"red removed", 1, -255, 0, 0, 0, {0, 0, 0}, 320, false, 0x006464},
      {"a flash at its full strength", 1, 0, 0, 0, (200 << 16) | (100 << 8) | 100, {0, 0, 0}, 320, false, 0xC86464},
      {"below 0 under a dark tone", -5, 0, 0, 0, 0, {-100, 0, 50}, 306, true, 0x9BFFFF},
      {"at 0 and above the tone does not act", 5, 0, 0, 0, 0, {-100, 0, 50}, 306, true, kWhite},
      {"older data", -5, 0, 0, 0, 0, {-100, 0, 50}, 305, true, kWhite},
  };
  for (const Case& c : cases) {
    Clear(0x000000);
    g_BasicData.settings[kSettingDataVersion] = static_cast<int16_t>(c.version);
    g_SystemState.effects.tone = c.tone;
    PictureRecord p = Shown(c.number, c.whiteImage ? white : grey, 10, 6, 10, 10);
    p.ColorR = p.ColorRStart = c.r;
    p.ColorG = p.ColorGStart = c.g;
    p.ColorB = p.ColorBStart = c.b;
    if (c.flashColour) {
      p.FlashColor = c.flashColour;
      p.FlashFrames = 10;
      p.FlashLeft = 5;  // factor 2 x 5 / 10
    }
    DrawPicture(p, 1);
    ExpectNear(Back(12, 12), c.seen, c.why);
    int r = 0, g = 0, b = 0;
    DxGetDrawBright(&r, &g, &b);
    EXPECT_EQ(r + g + b, 3 * 255) << c.why << ": brightness restored";
  }
}

// Unturned pictures wholly off the screen are not drawn; the top limit is
// -10, not 0.
TEST_F(PictureDrawTest, PicturesOffTheScreenAreCulled) {
  const std::vector<int> cell = Cells(10, 6, 10, 6, {{0, 0, 10, 6, kRed}});
  struct Case {
    double x, y;
    bool drawn;
  };
  const Case cases[] = {
      {10, -11, true},   // bottom edge at -5
      {10, -17, false},  // bottom edge at -11
      {-11, 10, false},  // right edge at -1
      {-10, 10, true},   // right edge at 0
      {64, 10, true},    // left edge on the screen's width
      {65, 10, false},
      {10, 49, false},
  };
  for (const Case& c : cases) {
    PictureRecord p = Shown(1, cell, 10, 6, c.x, c.y);
    DrawPicture(p, 1);
    EXPECT_EQ(p.DrawnOpacity != -1, c.drawn) << c.x << "," << c.y;
    EXPECT_EQ(p.DrawnLeft, static_cast<int>(c.x)) << "recorded either way";
  }
}

// A turned picture is left out only when its whole turned quad is beside or
// beyond the screen: a square turned by 45 degrees whose unturned box is off
// the screen but whose corner reaches over an edge is drawn, at every edge.
TEST_F(PictureDrawTest, TurnedPicturesAreCulledOnlyWhenWhollyOffTheScreen) {
  const std::vector<int> cell = Cells(16, 16, 16, 16, {{0, 0, 16, 16, kRed}});
  struct Case {
    double x, y;  // the centre; the corners reach 11.3 pixels from it
    int probeX, probeY;
    bool drawn;
  };
  const Case cases[] = {
      {-9, 24, 0, 24, true},    // left: the corner reaches x 2.3
      {73, 24, 63, 24, true},   // right: x 61.7
      {32, -9, 32, 0, true},    // top: y 2.3
      {32, 57, 32, 47, true},   // bottom: y 45.7
      {-14, 24, 0, 24, false},  // every corner 2.7 pixels beside or beyond an edge
      {78, 24, 63, 24, false},
      {32, -14, 32, 0, false},
      {32, 62, 32, 47, false},
  };
  for (const Case& c : cases) {
    Clear(kBack);
    PictureRecord p = Shown(1, cell, 16, 16, c.x, c.y);
    p.Anchor = p.AnchorStart = 1;
    p.Angle = p.AngleStart = 450;
    EXPECT_EQ(PlacePicture(p).onScreen, c.drawn) << c.x << "," << c.y;
    DrawPicture(p, 1);
    EXPECT_EQ(Back(c.probeX, c.probeY), c.drawn ? kRed : kBack) << c.x << "," << c.y;
    EXPECT_EQ(p.DrawnOpacity, 255) << "the shown opacity is kept either way";
  }
}

// A picture at rest keeps its placement from one draw to the next; a change
// of anything the placement reads, in the record or around it, draws it
// where the change puts it: exactly as a copy placed from scratch.
TEST_F(PictureDrawTest, APictureAtRestIsPlacedAgainWhenAnythingItStandsByChanges) {
  const std::vector<int> cells = Cells(20, 6, 10, 6, {{0, 0, 10, 6, kRed}, {10, 0, 10, 6, kBlue}});
  const std::vector<int> green = Cells(10, 6, 10, 6, {{0, 0, 10, 6, kGreen}});
  // An 8 x 8 image of its own: its pixels can be replaced by larger ones.
  const std::vector<int> whole = Cells(8, 8, 8, 8, {{0, 0, 8, 8, kRed}});
  const int wholeImage = whole.at(0);
  const auto turned = [](PictureRecord& p) { p.Angle = p.AngleStart = 450; };
  const auto onMap = [](PictureRecord& p) {
    g_MapState.map.info.width = 4;
    g_MapState.map.info.height = 3;
    p.ScrollsWithMap = 1;
  };
  struct Case {
    const char* what;
    std::function<void(PictureRecord&)> before, change;
  };
  const Case cases[] = {
      {"position", nullptr, [](PictureRecord& p) { p.X = p.XStart = 30; }},
      {"target position alone", nullptr, [](PictureRecord& p) { p.Y = 20; }},
      {"zoom", nullptr, [](PictureRecord& p) { p.ZoomX = p.ZoomXStart = 200; }},
      {"angle", nullptr, turned},
      {"opacity", nullptr, [](PictureRecord& p) { p.Opacity = p.OpacityStart = 128; }},
      {"anchor", nullptr, [](PictureRecord& p) { p.Anchor = p.AnchorStart = 4; }},
      {"offset", nullptr, [](PictureRecord& p) { p.ShiftX = p.ShiftXStart = 7; }},
      {"cell size", nullptr, [](PictureRecord& p) { p.CellWidth = p.PreviousCellWidth = 20; }},
      {"pattern", nullptr, [](PictureRecord& p) { p.Pattern = 2; }},
      {"pattern animation", nullptr, [](PictureRecord& p) { p.AnimInterval = 4, p.AnimPattern = 2; }},
      {"cells", nullptr, [&](PictureRecord& p) { p.Patterns = green; }},
      {"a move under way", nullptr, [](PictureRecord& p) { p.X = 40, p.MoveFramesLeft = 5, p.MoveFrames = 10; }},
      {"an effect under way", nullptr, [](PictureRecord& p) { p.ScaleActive = 1, p.ScaleX = p.ScaleXStart = 300; }},
      {"an erase under way", nullptr,
       [](PictureRecord& p) { p.EraseAfterMove = 1, p.MoveFramesLeft = 1, p.MoveFrames = 2; }},
      {"screen scale", nullptr, [](PictureRecord&) { g_RunSettings.screenScale = 2; }},
      {"screen width", [](PictureRecord& p) { p.X = p.XStart = 40; },
       [](PictureRecord&) { g_RunSettings.screenWidth = 32; }},
      // Barely turned and three times as tall, beside the left edge: old
      // data turns it at the one scale of three, which reaches the screen.
      {"data version",
       [](PictureRecord& p) { p.Angle = p.AngleStart = 1, p.ZoomY = p.ZoomYStart = 300, p.X = p.XStart = -15; },
       [](PictureRecord&) { g_BasicData.settings[kSettingDataVersion] = 200; }},
      {"map link", [](PictureRecord&) { g_MapState.displayX = 4 * 8; }, onMap},
      {"map scroll", onMap, [](PictureRecord&) { g_MapState.displayX = 4 * 8; }},
      {"map loop", [&](PictureRecord& p) { onMap(p), g_MapState.displayX = 4 * 45; },
       [](PictureRecord&) { g_MapState.loopX = 1; }},
      // Turned beside the left edge, it reaches the screen once it is larger.
      {"image size",
       [&](PictureRecord& p) { p.Patterns = whole, p.CellWidth = p.CellHeight = 8, turned(p), p.X = p.XStart = -14; },
       [&](PictureRecord&) {
         auto larger = platform::PixelBuffer::Create(32, 32, true);
         for (int y = 0; y < 32; ++y) std::fill_n(larger->Row(y), 32, 0xFF0000FFu);
         ASSERT_TRUE(platform::ReplaceImagePixels(wholeImage, larger));
       }},
      // Turned, on an image that is gone: once its number is given out to
      // another image (every generation of the slot has gone round), that
      // image is drawn, as the number names it now.
      {"a dead image's number given out again",
       [](PictureRecord& p) {
         const int dead = DxCreateScreenImage(8, 8, 1);
         ASSERT_EQ(DxDeleteHandle(dead), 0);
         p.Patterns = {dead}, p.CellWidth = p.CellHeight = 8, p.Angle = p.AngleStart = 450;
       },
       [](PictureRecord& p) {
         for (int tries = 0; tries < 4096; ++tries) {
           const int img = DxCreateScreenImage(8, 8, 1);
           if (img == p.Patterns[0]) {
             DxSetDrawScreen(img);
             DxDrawBox(0, 0, 8, 8, kRed, 1);
             DxSetDrawScreen(kDxBackScreen);
             return;
           }
           ASSERT_EQ(DxDeleteHandle(img), 0);
         }
         FAIL() << "the number never came back";
       }},
  };
  const auto drawn = [](PictureRecord& p) {
    Clear(kBack);
    DrawPicture(p, 1);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) pixels.push_back(Back(x, y));
    }
    return std::make_pair(pixels, std::array<double, 5>{p.DrawnLeft, p.DrawnTop, p.DrawnRight, p.DrawnBottom,
                                                         static_cast<double>(p.DrawnOpacity)});
  };
  for (const Case& c : cases) {
    ResetMapGlobals();
    g_RunSettings.screenScale = 1;
    g_RunSettings.screenWidth = 64;
    g_BasicData.settings[kSettingDataVersion] = 320;
    PictureRecord p = Shown(1, cells, 10, 6, 10, 10);
    if (c.before) c.before(p);
    const auto first = drawn(p);
    EXPECT_EQ(drawn(p), first) << c.what << ": drawn again unchanged";
    c.change(p);
    PictureRecord fresh = p;
    fresh.LastPlacement = KeptPlacement();
    const auto expected = drawn(fresh);
    EXPECT_NE(expected, first) << c.what << ": the change moves what is drawn";
    EXPECT_EQ(drawn(p), expected) << c.what;
    EXPECT_EQ(p.WrapOffsetX, fresh.WrapOffsetX) << c.what;
  }
}

// Patterns pick the cell; a pattern animation beyond the cells shows the
// last one; a cut-out shows only its rectangle of the cell.
TEST_F(PictureDrawTest, PatternsAndCutOutsPickWhatIsShown) {
  const std::vector<int> cells =
      Cells(20, 6, 10, 6, {{0, 0, 10, 6, kRed}, {10, 0, 5, 6, kBlue}, {15, 0, 5, 6, kGreen}});
  struct Case {
    int32_t pattern, animInterval, animPattern;
    uint32_t seen;
  };
  const Case cases[] = {{1, 0, 0, kRed}, {2, 0, 0, kBlue}, {0, 0, 0, kBack}, {3, 0, 0, kBack}, {1, 4, 7, kBlue}};
  for (const Case& c : cases) {
    Clear(kBack);
    PictureRecord p = Shown(1, cells, 10, 6, 10, 10);
    p.Pattern = c.pattern;
    p.AnimInterval = c.animInterval;
    p.AnimPattern = c.animPattern;
    DrawPicture(p, 1);
    EXPECT_EQ(Back(11, 12), c.seen) << "pattern " << c.pattern << " animated " << c.animPattern;
  }

  // Columns 3..6 of the second cell: blue then green, four pixels wide.
  Clear(kBack);
  PictureRecord cut = Shown(1, cells, 4, 6, 10, 10);
  cut.Pattern = 2;
  cut.CutOut = 1;
  cut.CutX = 3, cut.CutY = 0, cut.CutWidth = 4, cut.CutHeight = 6;
  const int before = DxGetImageHandleCount();
  DrawPicture(cut, 1);
  EXPECT_EQ(Back(10, 12), kBlue);
  EXPECT_EQ(Back(11, 12), kBlue);
  EXPECT_EQ(Back(12, 12), kGreen);
  EXPECT_EQ(Back(13, 12), kGreen);
  EXPECT_EQ(Back(14, 12), kBack);
  EXPECT_EQ(DxGetImageHandleCount(), before) << "the temporary cut-out is deleted";
}

// Where the mask layer exists, mask mode 1 draws through it and 0 or -1
// not; other values leave the switch as it was. A sharp picture draws with
// nearest sampling and gives the game's sampling back afterwards.
TEST_F(PictureDrawTest, MaskModeAndSamplingSetTheDrawingState) {
  const std::vector<int> cell = Cells(10, 6, 10, 6, {{0, 0, 10, 6, kRed}});
  struct Case {
    uint8_t created;
    int32_t mode;
    bool before, after;
  };
  const Case cases[] = {{1, 1, false, true}, {1, 0, true, false}, {1, -1, true, false},
                        {1, 2, true, true},  {1, 2, false, false}, {0, 1, false, false}};
  for (const Case& c : cases) {
    g_MaskLayer.created = c.created;
    DxSetUseMaskScreen(c.before ? 1 : 0);
    PictureRecord p = Shown(1, cell, 10, 6, 10, 10);
    p.MaskMode = c.mode;
    DrawPicture(p, 1);
    EXPECT_EQ(platform::State().draw.useMask, c.after) << int{c.created} << " " << c.mode << " " << c.before;
  }
  g_MaskLayer.created = 0;

  // Zoomed three times, nearest sampling keeps the cell's two colours
  // apart; the game's smooth sampling comes back after the draw.
  const std::vector<int> halves = Cells(2, 1, 2, 1, {{0, 0, 1, 1, kRed}, {1, 0, 1, 1, kBlue}});
  g_RunSettings.drawSampling = 2;
  DxSetDrawMode(2);
  const int smooth = DxGetDrawMode();
  Clear(kBack);
  PictureRecord sharp = Shown(1, halves, 2, 1, 10, 10);
  sharp.ZoomX = sharp.ZoomXStart = sharp.ZoomY = sharp.ZoomYStart = 300;
  sharp.SamplingOption = 1;
  DrawPicture(sharp, 1);
  EXPECT_EQ(Back(12, 11), kRed);
  EXPECT_EQ(Back(13, 11), kBlue);
  EXPECT_EQ(DxGetDrawMode(), smooth);
  EXPECT_NE(smooth, 0);
}

// A free-corner picture is drawn onto the quadrilateral of its corners and
// records them, with -10000 for its box.
TEST_F(PictureDrawTest, FreeCornersSpanTheQuadrilateral) {
  const std::vector<int> cell = Cells(10, 10, 10, 10, {{0, 0, 5, 10, kRed}, {5, 0, 5, 10, kBlue}});
  Clear(kBack);
  PictureRecord p = Shown(1, cell, 10, 10, 0, 0);
  p.FreeCorners = 1;
  p.CornerX = p.CornerXStart = {10, 50, 10, 30};  // top-left, top-right, bottom-left, bottom-right
  p.CornerY = p.CornerYStart = {10, 10, 30, 30};
  DrawPicture(p, 1);
  EXPECT_EQ(Back(12, 28), kRed);
  EXPECT_EQ(Back(45, 12), kBlue) << "the top edge is the long one";
  EXPECT_EQ(Back(45, 28), kBack) << "beyond the bottom-right corner";
  EXPECT_EQ(Back(9, 20), kBack);
  EXPECT_EQ(p.DrawnLeft, -10000);
  EXPECT_EQ(p.DrawnBottom, -10000);
  EXPECT_EQ(p.DrawnCornerX[1], 50);
  EXPECT_EQ(p.DrawnCornerX[3], 30);
  EXPECT_EQ(p.DrawnCornerY[2], 30);
}

// A map-linked picture moves against the map's view; on a looping map a
// picture that leaves on the left comes back one map width to the right.
TEST_F(PictureDrawTest, MapLinkedPicturesScrollAndWrap) {
  const std::vector<int> cell = Cells(10, 6, 10, 6, {{0, 0, 10, 6, kRed}});
  g_MapState.map.info.width = 4;  // 64 pixels of 16, the screen's width
  g_MapState.map.info.height = 3;
  PictureRecord p = Shown(1, cell, 10, 6, 30, 20);
  p.ScrollsWithMap = 1;
  for (int scroll : {0, 10, 12}) {
    Clear(kBack);
    g_MapState.displayX = 4 * scroll;
    g_MapState.displayY = 4 * 2;
    DrawPicture(p, 1);
    EXPECT_EQ(p.DrawnLeft, 30 - scroll);
    EXPECT_EQ(p.DrawnTop, 18);
    EXPECT_EQ(Back(30 - scroll, 18), kRed) << scroll;
    EXPECT_EQ(Back(40 - scroll, 18), kBack) << scroll;
  }
  // Without the loop the picture leaves the screen; with it, it wraps.
  g_MapState.displayX = 4 * 45;
  DrawPicture(p, 0);
  EXPECT_EQ(p.DrawnLeft, -15);
  EXPECT_EQ(p.WrapOffsetX, 0);
  g_MapState.loopX = 1;
  Clear(kBack);
  DrawPicture(p, 1);
  EXPECT_EQ(p.DrawnLeft, 49);
  EXPECT_EQ(p.WrapOffsetX, 64);
  EXPECT_EQ(Back(50, 20), kRed);
  EXPECT_EQ(Back(5, 20), kBack);
}

// A 3 x 3 frame image drawn as a window of any size: corners at their own
// size, edges and centre stretched, or repeated from a centred phase.
TEST_F(PictureDrawTest, WindowPicturesDrawAFrame) {
  // Cells of 4 x 4; the top edge cell is half green, half blue.
  const uint32_t colours[9] = {0x100000, 0, 0x300000, 0x400000, 0x500000, 0x600000, 0x700000, 0x800000, 0x900000};
  std::vector<Box> boxes;
  for (int i = 0; i < 9; ++i) {
    if (i != 1) boxes.push_back({i % 3 * 4, i / 3 * 4, 4, 4, colours[i]});
  }
  boxes.push_back({4, 0, 2, 4, kGreen});
  boxes.push_back({6, 0, 2, 4, kBlue});
  const std::vector<int> cells = Cells(12, 12, 4, 4, boxes);
  ASSERT_EQ(cells.size(), 9u);

  Clear(0);
  PictureRecord w = Figure(-1, 22, 16, 10, 10);  // the box (10, 10)-(32, 26)
  w.Patterns = cells;
  w.CellWidth = w.CellHeight = 4;
  DrawPicture(w, 1);
  EXPECT_EQ(w.DrawnRight, 32);
  EXPECT_EQ(w.DrawnBottom, 26);
  struct Spot {
    int x, y;
    uint32_t seen;
  };
  const Spot stretched[] = {
      {10, 10, 0x100000}, {31, 10, 0x300000}, {10, 25, 0x700000}, {31, 25, 0x900000},  // corners
      {11, 14, 0x400000}, {11, 21, 0x400000}, {29, 18, 0x600000},                      // left, right
      {20, 18, 0x500000}, {14, 24, 0x800000}, {27, 24, 0x800000},                      // centre, bottom
      {14, 11, kGreen},   {20, 11, kGreen},   {21, 11, kBlue},     {27, 11, kBlue},     // top, stretched
      {32, 18, 0},        {20, 26, 0},
  };
  for (const Spot& s : stretched) EXPECT_EQ(Back(s.x, s.y), s.seen) << s.x << "," << s.y;

  // Tiled: the phase ((32 - 4 - 10) mod 8) / 2 = 1 starts a copy at x 15.
  Clear(0);
  w.WindowTiledEdges = 1;
  DrawPicture(w, 1);
  const Spot tiled[] = {{14, 11, kBlue}, {15, 11, kGreen}, {16, 11, kGreen}, {17, 11, kBlue},
                        {19, 11, kGreen}, {27, 11, kGreen}, {10, 10, 0x100000}, {20, 18, 0x500000}};
  for (const Spot& s : tiled) EXPECT_EQ(Back(s.x, s.y), s.seen) << "tiled " << s.x << "," << s.y;

  // Anchored at the bottom-right, the far edges lie on the position at any
  // zoom.
  PictureRecord a = Figure(-1, 22, 16, 40, 30);
  a.Patterns = cells;
  a.CellWidth = a.CellHeight = 4;
  a.Anchor = a.AnchorStart = 4;
  a.ZoomX = a.ZoomXStart = 133;
  a.ZoomY = a.ZoomYStart = 77;
  DrawPicture(a, 0);
  EXPECT_EQ(a.DrawnRight, 40);
  EXPECT_EQ(a.DrawnBottom, 30);
}

// At a zoom that leaves a fraction, the far edge of a window or figure is
// the position where the anchor names it, the near edge plus the size
// otherwise, and only the top-left anchor rounds that sum (and the
// bottom-left its right edge). A 41 x 15 box at zoom 50 is 20.5 x 7.5.
TEST_F(PictureDrawTest, FarEdgesOfWindowsAndFiguresByAnchorAtAFractionalZoom) {
  struct Case {
    uint16_t anchor;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {0, 40, 30, 61, 38},  // 40 + 20.5 + 0.5, 30 + 7.5 + 0.5
      {1, 29, 26, 49, 33},  // 29 + 20.5, 26 + 7.5
      {2, 40, 22, 61, 30},  // 40 + 20.5 + 0.5; Y
      {3, 19, 30, 40, 37},  // X; 30 + 7.5
      {4, 19, 22, 40, 30},  // X; Y
      {5, 29, 30, 49, 37},  // 29 + 20.5, 30 + 7.5
      {6, 29, 22, 49, 30},  // 29 + 20.5; Y
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("anchor " + std::to_string(c.anchor));
    Clear(0);
    PictureRecord p = Figure(0, 41, 15, 40, 30);
    p.FigureFilled = 1;
    p.Anchor = c.anchor;
    p.AnchorStart = static_cast<int16_t>(c.anchor);
    p.ZoomX = p.ZoomXStart = p.ZoomY = p.ZoomYStart = 50;
    DrawPicture(p, 1);
    EXPECT_EQ(p.DrawnLeft, c.left);
    EXPECT_EQ(p.DrawnTop, c.top);
    EXPECT_EQ(p.DrawnRight, c.right);
    EXPECT_EQ(p.DrawnBottom, c.bottom);
    // The drawn box covers its last column and row and nothing past them.
    EXPECT_EQ(Back(c.right - 1, c.bottom - 1), kWhite);
    EXPECT_EQ(Back(c.right, c.bottom - 1), 0u);
    EXPECT_EQ(Back(c.right - 1, c.bottom), 0u);
  }
}

// Every figure kind, drawn white and coloured by the picture's colour.
TEST_F(PictureDrawTest, FiguresOfEveryKind) {
  struct Spot {
    int x, y;
    uint32_t seen;
  };
  struct Case {
    const char* why;
    int32_t kind, param, filled;
    int w, h;
    std::vector<Spot> spots;
  };
  const Case cases[] = {
      {"box", 0, -1, 1, 20, 10, {{10, 10, kWhite}, {29, 19, kWhite}, {30, 15, 0}, {15, 20, 0}}},
      {"box outline", 0, -1, 0, 20, 10, {{10, 10, kWhite}, {29, 15, kWhite}, {15, 15, 0}}},
      {"line", 1, -1, 1, 20, 0, {{10, 10, kWhite}, {20, 10, kWhite}, {20, 11, 0}, {30, 10, 0}}},
      {"circle", 2, -1, 1, 20, 20, {{20, 20, kWhite}, {20, 11, kWhite}, {11, 11, 0}, {28, 28, 0}}},
      {"circle outline", 2, -1, 0, 20, 20, {{20, 10, kWhite}, {20, 20, 0}}},
      {"triangle up", 3, 4, 1, 20, 20, {{20, 14, kWhite}, {20, 28, kWhite}, {12, 12, 0}, {28, 12, 0}}},
      {"triangle down", 3, 1, 1, 20, 20, {{20, 26, kWhite}, {20, 11, kWhite}, {12, 28, 0}, {28, 28, 0}}},
      {"triangle left", 3, 2, 1, 20, 20, {{14, 20, kWhite}, {28, 20, kWhite}, {12, 12, 0}}},
      {"triangle right", 3, 3, 1, 20, 20, {{26, 20, kWhite}, {11, 20, kWhite}, {28, 12, 0}}},
      {"no such triangle", 3, 7, 1, 20, 20, {{20, 20, 0}}},
      // 123456 runs from (29, 58, 87) to (116, 145, 174) in ten stripes.
      {"horizontal gradient", 4, 123456, 1, 10, 5, {{10, 12, 0x1D3A57}, {19, 12, 0x6B88A5}, {20, 12, 0}}},
      {"vertical gradient", 5, 123456, 1, 5, 10, {{12, 10, 0x1D3A57}, {12, 19, 0x6B88A5}}},
      // 9 x 29 = 261 is limited to 255: the last of ten stripes is 229.
      {"gradient to white", 4, 999, 1, 10, 5, {{10, 12, 0}, {19, 12, 0xE5E5E5}}},
  };
  for (const Case& c : cases) {
    Clear(0);
    PictureRecord p = Figure(c.kind, c.w, c.h, 10, 10);
    p.FigureParam = c.param;
    p.FigureFilled = c.filled;
    DrawPicture(p, 1);
    for (const Spot& s : c.spots) EXPECT_EQ(Back(s.x, s.y), s.seen) << c.why << " at " << s.x << "," << s.y;
  }
  // The picture's colour gives a figure its colour.
  Clear(0);
  PictureRecord red = Figure(0, 20, 10, 10, 10);
  red.ColorG = red.ColorGStart = -255;
  red.ColorB = red.ColorBStart = -255;
  DrawPicture(red, 1);
  EXPECT_EQ(Back(15, 15), kRed);
}

// A placement from a save may lie at the ends of the int range, and more so
// on a doubled screen: windows (stretched and tiled) and every figure draw
// there without overflow. Spanning the whole range, a filled box and a
// window's centre cover the screen, and a gradient draws the stripes on
// the screen alone, however many billions it spans.
TEST_F(PictureDrawTest, WindowsAndFiguresAtTheEndsOfTheIntRangeDraw) {
  std::vector<Box> boxes;
  for (int i = 0; i < 9; ++i) boxes.push_back({i % 3 * 4, i / 3 * 4, 4, 4, 0x100000u * static_cast<uint32_t>(i + 1)});
  const std::vector<int> cells = Cells(12, 12, 4, 4, boxes);
  ASSERT_EQ(cells.size(), 9u);
  struct Kind {
    const char* what;
    int32_t kind, param, filled;
    bool tiled;
  };
  const Kind kinds[] = {
      {"stretched window", -1, -1, 1, false}, {"tiled window", -1, -1, 1, true}, {"box", 0, -1, 1, false},
      {"box outline", 0, -1, 0, false},       {"line", 1, -1, 1, false},        {"circle", 2, -1, 1, false},
      {"circle outline", 2, -1, 0, false},    {"triangle down", 3, 1, 1, false}, {"triangle left", 3, 2, 0, false},
      {"triangle right", 3, 3, 1, false},     {"triangle up", 3, 4, 0, false},  {"horizontal gradient", 4, 123456, 1, false},
      {"vertical gradient", 5, 123456, 1, false},
  };
  struct Place {
    const char* what;
    int w, h;
    double x, y, zoomX, zoomY;
    int32_t cellWidth;
    bool whole;  // spans the whole screen and beyond on both sides
  };
  const Place places[] = {
      {"across the whole range", 2000, 1000, -2.0e9, -2.0e9, 2147483647.0, 2147483647.0, 4, true},
      {"at the far end", 20, 10, 2.0e9, 2.0e9, 100, 100, 4, false},
      {"turned inside out", 2000, 1000, 2.0e9, 2.0e9, -2147483648.0, -2147483648.0, 4, false},
      {"with cells of the largest size", 2000, 1000, -2.0e9, -2.0e9, 2147483647.0, 2147483647.0, INT32_MAX, false},
      {"with cells of the smallest size", 2000, 1000, -2.0e9, -2.0e9, 2147483647.0, 2147483647.0, INT32_MIN, false},
  };
  for (const int scale : {1, 2}) {
    g_RunSettings.screenScale = scale;
    for (const Place& at : places) {
      for (const Kind& k : kinds) {
        if (k.kind >= 0 && at.cellWidth != 4) continue;  // the cell size is a window's alone
        SCOPED_TRACE(std::string(k.what) + " " + at.what + " at scale " + std::to_string(scale));
        Clear(0);
        PictureRecord p = Figure(k.kind, at.w, at.h, at.x, at.y);
        p.ZoomX = p.ZoomXStart = at.zoomX;
        p.ZoomY = p.ZoomYStart = at.zoomY;
        p.FigureParam = k.param;
        p.FigureFilled = k.filled;
        if (k.kind < 0) {
          p.Patterns = cells;
          p.CellWidth = p.CellHeight = at.cellWidth;
          p.WindowTiledEdges = k.tiled ? 1 : 0;
        }
        DrawPicture(p, 1);
        if (!at.whole) continue;
        if (k.kind == 0 && k.filled) {
          EXPECT_EQ(Back(30, 20), kWhite);
        } else if (k.kind < 0 && !k.tiled) {
          EXPECT_EQ(Back(30, 20), 0x500000u) << "the centre cell";
        } else if (k.kind >= 4) {
          EXPECT_NE(Back(30, 20), 0u) << "a stripe";
        }
      }
    }
  }
}

}  // namespace
}  // namespace narv

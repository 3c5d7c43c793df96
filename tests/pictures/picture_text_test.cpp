// String pictures: the show that turns a record into a text, its queued
// form, the measured size, the origin the drawing hands the renderer, and a
// text typed out over frames in the colours its escapes pick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "data/basic_data.h"
#include "data/data_reset.h"
#include "map/map_state.h"
#include "message/control_escape.h"
#include "message/message_resources.h"
#include "message/message_windows.h"
#include "pictures/picture_draw.h"
#include "pictures/picture_steps.h"
#include "pictures/picture_text.h"
#include "screen/mask_layer.h"
#include "pictures/picture_images.h"
#include "pictures/picture_list.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "queued_picture_checks.h"
#include "platform/dx.h"
#include "platform/dx_text.h"
#include "platform/gfx/images.h"
#include "platform/state/state.h"
#include "state/game_state.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

using test::ExpectQueuedText;

// Colours without an alpha byte, matching the masked pixels they are compared with.
constexpr uint32_t kRedInk = 0xFF0000, kGreenInk = 0x00FF00;

class PictureTextTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    test::PlatformTest::SetUp();
    ASSERT_EQ(DxSetGraphMode(320, 240, 32, 60), 0);
    ASSERT_EQ(DxInit(), 0);
    // The shared state is cleared first and the values these tests need are written afterwards; in
    // the other order the resets would wipe them out.
    ResetDataGlobals();
    ResetGameStateGlobals();
    ResetMessageGlobals();
    ResetMapGlobals();
    ResetScreenGlobals();
    ResetPictureListGlobals();
    g_RunSettings = RunSettings();
    g_RunSettings.screenScale = 1, g_RunSettings.frameStep = 1, g_RunSettings.screenWidth = 320;
    g_RunSettings.screenHeight = 240, g_RunSettings.tileSize = 16;
    // The list is only ever made longer, so that the data version index exists before it is
    // written.
    g_BasicData.settings.resize(std::max<size_t>(g_BasicData.settings.size(), kSettingDataVersion + 1), 0);
    g_BasicData.settings[kSettingDataVersion] = 320;
    g_BasicData.optionBytes.assign(20, 0);
    g_BasicData.optionBytes[kOptionTileSize] = 16;
    g_BasicData.optionBytes[14] = 1;  // plain glyphs
    g_BasicData.optionBytes[17] = 1;
    g_SystemState.defaultFontSize = 20;
    // Fonts are chosen last, once the size of 20 and the glyph options are in place.
    SelectDefaultFonts();
  }
  void TearDown() override {
    ResetPictureListGlobals();
    ResetMessageGlobals();
    ResetMapGlobals();
    ResetGameStateGlobals();
    ResetDataGlobals();
    g_RunSettings = RunSettings();
    test::PlatformTest::TearDown();
  }

  // Fills in the arguments these tests seldom vary: one cell, pattern 1, full opacity, zoom 100
  // and a neutral colour. The list has the order of an image show, with the text where the file
  // name would be.
  static void Show(PictureRecord& r, int32_t x, int32_t y, const std::string& text, int32_t anchor = 0,
                   int32_t angle = 0, int32_t delay = 0, int32_t blendAndFlags = 0, int32_t frames = 0) {
    ShowPictureText(r, {1, 1, x, y, 1, 255, blendAndFlags, frames, 100, 100, angle, anchor, kPictureNeutralColour,
                        delay, 0, 0, text});
  }
  // The ink of one colour on the back screen: its box and pixel count.
  struct Ink {
    // The box starts inside out, so the first matching pixel sets all four edges. With no match
    // the count stays 0 and the box stays inside out, so check the count before relying on the
    // edges.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, count = 0;
  };
  // Reads the back screen's pixels directly. Only an exact colour match counts, so a blended glyph
  // edge would be left out.
  static Ink InkOf(uint32_t rgb) {
    Ink ink;
    const auto& b = *platform::State().back;
    for (int y = 0; y < b.Height(); ++y) {
      for (int x = 0; x < b.Width(); ++x) {
        if ((b.Row(y)[x] & 0xFFFFFF) != rgb) continue;
        ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
        ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
        ++ink.count;
      }
    }
    return ink;
  }
};

TEST_F(PictureTextTest, ATextReplacesAnImageAndFadesInWhereItIsShownSizedToItsText) {
  PictureRecord r;
  r.Number = 4;
  // The record is dressed up as a visible image with window, figure and free-corner settings, so
  // that what the text show clears can be told from what it leaves.
  r.HeldImageName = r.Name = "card.png";
  r.Image = 77;
  r.X = r.XStart = 300, r.Y = r.YStart = 200, r.Opacity = r.OpacityStart = 255;
  r.FreeCorners = 1, r.IsWindow = 1, r.FigureKind = 2;
  r.SplitX = 40, r.SplitY = 30, r.WindowTiledEdges = 1;
  g_SystemState.message.PictureTextSpeed = 90;
  g_SystemState.sharpPictureScaling = 1;
  // The last arguments are blend 2 and 20 frames, with no delay.
  Show(r, 50, 60, "AB\nC", 0, 0, 0, 2, 20);

  EXPECT_EQ(g_PictureImageCache.PendingRelease.count("card.png"), 1u);
  EXPECT_TRUE(r.Name.empty());
  EXPECT_TRUE(r.HeldImageName.empty());
  EXPECT_EQ(r.Image, 0);
  EXPECT_EQ(r.IsText, 1);
  EXPECT_EQ(r.IsWindow, 0);
  EXPECT_EQ(r.FreeCorners, 0);
  EXPECT_EQ(r.FigureKind, -1);
  EXPECT_EQ(r.NoImage, 0);
  // What a text show leaves alone.
  EXPECT_EQ(r.SplitX, 40);
  EXPECT_EQ(r.WindowTiledEdges, 1);
  // No motion from the old place: only the opacity fades in.
  EXPECT_EQ(r.X, 50);
  // The start is the new x of 50, not the old 300, so the text does not slide in from where the
  // image stood.
  EXPECT_EQ(r.XStart, 50);
  EXPECT_EQ(r.YStart, 60);
  EXPECT_EQ(r.OpacityStart, 0);
  EXPECT_EQ(r.Opacity, 255);
  EXPECT_EQ(r.Blend, 2);
  EXPECT_EQ(r.BlendStart, 2);
  EXPECT_EQ(r.MoveFrames, 20);
  EXPECT_EQ(r.MoveFramesLeft, 20);
  EXPECT_FLOAT_EQ(r.Text.OriginX, 50.0f);
  // The speed and the sampling choice are taken from the system state into the record when the
  // text is shown.
  EXPECT_EQ(r.Text.TypingSpeed, 90.0);
  EXPECT_EQ(r.Text.NearestSampling, 1);
  EXPECT_EQ(r.SamplingOption, 1);
  EXPECT_EQ(r.Text.SourceText, "AB\nC");

  // Sized to the text: the widest line, and two lines of height.
  MessageText probe;
  // AB is the wider of the two lines, so measuring it alone gives the expected width, and its
  // height is that of one line to compare with.
  probe.SourceText = "AB";
  int w1 = 0, h1 = 0;
  probe.Measure(&w1, &h1);
  EXPECT_EQ(r.CellWidth, w1);
  // The previous size equals the new one, so nothing of the old image's size remains.
  EXPECT_EQ(r.PreviousCellWidth, w1);
  EXPECT_GT(r.CellHeight, h1);
  EXPECT_EQ(r.PreviousCellHeight, r.CellHeight);
}

// Keep values leave the targets as they were, and the fresh start begins at
// those targets, not at the keep values themselves.
TEST_F(PictureTextTest, KeepValuesStartFromTheTargetsTheyKeep) {
  PictureRecord r;
  r.Pattern = 3, r.Blend = 1, r.Opacity = 90, r.ZoomX = 150, r.Angle = 450;
  // Here 15 is the keep value of the blend. The y zoom is given as 100, so only the x zoom tests
  // keeping.
  ShowPictureText(r, {1, 1, 0, 0, kPictureKeep, kPictureKeep, 15, 0, kPictureKeep, 100, kPictureKeep, 0,
                      kPictureKeepColour, 0, 0, 0, "A"});
  EXPECT_EQ(r.Pattern, 3);
  EXPECT_EQ(r.PatternStart, 3);
  EXPECT_EQ(r.Blend, 1);
  EXPECT_EQ(r.BlendStart, 1);
  EXPECT_EQ(r.Opacity, 90);
  // Opacity is the exception among the starts: the text fades in from 0 although its target of 90
  // is kept.
  EXPECT_EQ(r.OpacityStart, 0);
  EXPECT_EQ(r.ZoomX, 150);
  EXPECT_EQ(r.ZoomXStart, 150);
  EXPECT_EQ(r.Angle, 450);
  EXPECT_EQ(r.AngleStart, 450);
}

TEST_F(PictureTextTest, ANewTextOnAVisibleStringPictureTypesOutFromTheStart) {
  g_SystemState.message.PictureTextSpeed = 30;  // one character a frame
  PictureRecord r;
  Show(r, 0, 0, "HELLO");
  // Four updates at one character each; the check asks for at least 3 rather than an exact
  // position.
  for (int i = 0; i < 4; ++i) UpdatePicture(r);
  EXPECT_GE(r.Text.TypePos, 3.0);
  // The text has not changed, so a restart that depended on a different text would be missed here.
  Show(r, 0, 0, "HELLO");
  EXPECT_EQ(r.Text.TypePos, 0.0) << "the same text shown again starts over";
}

TEST_F(PictureTextTest, ADelayedTextShowQueuesTheTextAsItWasExpanded) {
  PictureRecord r;
  // The 256 in the blend argument is the map link, which is why the record scrolls with the map
  // once the show has run.
  ShowPictureText(r, {1, 1, 5, 6, 1, 200, 256, 10, 90, 80, 30, 1, 0x646464, 2, 1, 0, "V=12"});
  ASSERT_EQ(r.DelayedCommands.size(), 1u);
  // The delay of 2 is the entry's own countdown and the expected arguments hold 0 in its place, so
  // the show acts at once when it falls due instead of queueing again.
  ExpectQueuedText(r.DelayedCommands[0], 2, {1, 1, 5, 6, 1, 200, 256, 10, 90, 80, 30, 1, 0x646464, 0, 1, 0, "V=12"});
  EXPECT_EQ(r.DelayedCommands[0].watchLine, "");
  EXPECT_EQ(r.IsText, 0) << "nothing else changes until it falls due";
  EXPECT_TRUE(r.Text.SourceText.empty());

  // Counted down by a frame each update, it runs on the third.
  UpdatePicture(r);
  UpdatePicture(r);
  EXPECT_EQ(r.IsText, 0);
  UpdatePicture(r);
  EXPECT_EQ(r.IsText, 1);
  EXPECT_EQ(r.Text.SourceText, "V=12");
  EXPECT_TRUE(r.DelayedCommands.empty());
  EXPECT_EQ(r.ScrollsWithMap, 1);
  EXPECT_GT(r.CellWidth, 0);
}

TEST_F(PictureTextTest, TheOriginFollowsTheAnchorTheTurnTheTweenAndTheMap) {
  struct Case {
    const char* what;
    int anchor, angle, scale, displayX, mapLinked;
    double xStart, left;  // the tween: start x and frames left of 10
    float ox, oy;
    double boxLeft, boxTop, boxRight, boxBottom;
  };
  // The box is 200 x 40. Anchor 1 puts its top-left at 100 - 100 = 0 and 100 - 20 = 80, and scale
  // 2 doubles only the origin, to 0, 160. For the quarter turn, the corner lies -100, -20 from the
  // centre 200, 120; turned it lies 20, -100, which gives 220, 20. Half way from 0 to 100 is 50,
  // and an offset of 400 moves the origin 100 pixels left.
  const std::vector<Case> cases = {
      {"anchor 0", 0, 0, 1, 0, 0, 100, 0, 100, 100, 100, 100, 300, 140},
      {"anchor 1 centres the box", 1, 0, 1, 0, 0, 100, 0, 0, 80, 0, 80, 200, 120},
      // A quarter turn keeps the box centre (200, 120) and turns about it.
      {"anchor 0 turned 90 degrees", 0, 900, 1, 0, 0, 100, 0, 220, 20, 100, 100, 300, 140},
      {"screen scale 2", 1, 0, 2, 0, 0, 100, 0, 0, 160, 0, 80, 200, 120},
      {"half way from x 0", 0, 0, 1, 0, 0, 0, 5, 50, 100, 50, 100, 250, 140},
      {"map-linked at display offset 400", 0, 0, 1, 400, 1, 100, 0, 0, 100, 100, 100, 300, 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_RunSettings.screenScale = c.scale;
    g_MapState.displayX = c.displayX;
    PictureRecord r;
    Show(r, 100, 100, "X", c.anchor, c.angle);
    r.Opacity = r.OpacityStart = 255;
    // A fixed size replaces the measured one, so the expected numbers do not depend on the font.
    r.CellWidth = r.PreviousCellWidth = 200;
    r.CellHeight = r.PreviousCellHeight = 40;
    // The link is set directly, after the show. Passing the flag to the show would convert the
    // position as well and move x by the 100 pixels of the display offset.
    r.ScrollsWithMap = static_cast<uint8_t>(c.mapLinked);
    r.XStart = c.xStart;
    r.MoveFrames = 10;
    // With 0 frames left the target is used; with 5 of 10 the start still counts for half.
    r.MoveFramesLeft = static_cast<int32_t>(c.left);
    DrawPicture(r, 0);
    EXPECT_NEAR(r.Text.OriginX, c.ox, 1e-3);
    EXPECT_NEAR(r.Text.OriginY, c.oy, 1e-3);
    // The recorded box is the measured text placed by its anchor, unturned
    // and before the map scroll.
    EXPECT_EQ(r.DrawnLeft, c.boxLeft);
    EXPECT_EQ(r.DrawnTop, c.boxTop);
    EXPECT_EQ(r.DrawnRight, c.boxRight);
    EXPECT_EQ(r.DrawnBottom, c.boxBottom);
  }
}

TEST_F(PictureTextTest, ATextIsTypedOutOverFramesInTheColoursOfItsEscapes) {
  g_SystemState.message.PictureTextSpeed = 30;  // one character a frame
  PictureRecord r;
  r.Number = 1;
  // The first two letters use colour entry 0 and the escape switches the rest to entry 1.
  const std::string text = "HH" + MakeEscape(kEscColor, 1) + "HH";
  Show(r, 10, 10, text);
  r.Opacity = r.OpacityStart = 255;
  // The table is marked as up to date so that the colours written below are the ones drawn.
  r.Text.ColorTableDirty = 0;
  // The other entries are grey, so a glyph drawn with a wrong entry counts neither as red nor as
  // green.
  r.Text.ColorTable.assign(14, static_cast<int>(DxGetColor(128, 128, 128)));
  r.Text.ColorTable[0] = static_cast<int>(DxGetColor(255, 0, 0));
  r.Text.ColorTable[1] = static_cast<int>(DxGetColor(0, 255, 0));
  ASSERT_GT(r.CellWidth, 0);

  std::vector<int> red, green;
  for (int frame = 0; frame < 6; ++frame) {
    UpdatePicture(r);
    // The screen is cleared before each drawing, so a count covers only what that frame shows and
    // is not added to the last one.
    DxClearDrawScreen();
    DrawPicture(r, 1);
    red.push_back(InkOf(kRedInk).count);
    green.push_back(InkOf(kGreenInk).count);
  }
  // One glyph a frame: the first two in red, then the last two in green.
  EXPECT_GT(red[0], 0);
  EXPECT_GT(red[1], red[0]);
  EXPECT_EQ(green[1], 0);
  EXPECT_GT(green[3], green[2]);
  // Red stays at its two letters once green begins. The text is complete after four frames, and
  // the last two change nothing.
  EXPECT_EQ(red[5], red[1]);
  // The third frame already shows green, so the escape does not use up a frame of its own.
  EXPECT_GT(green[2], 0);
  // Everything drawn lies inside the measured box.
  const Ink all = InkOf(kGreenInk);
  EXPECT_GE(all.x0, 10);
  EXPECT_LE(all.x1, 10 + r.CellWidth);
  EXPECT_LE(all.y1, 10 + r.CellHeight);
}

TEST_F(PictureTextTest, AShowOverARangeMakesAStringPictureOfEveryNumber) {
  // Both ends of the range are included, so 3 to 5 makes three records, stored in the order of
  // their numbers.
  ShowTextPictures(3, 5, {1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kPictureNeutralColour, 0, 0, 0, "hi"});
  ASSERT_EQ(g_PictureList.Records.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g_PictureList.Records[static_cast<size_t>(i)].Number, 3 + i);
    EXPECT_EQ(g_PictureList.Records[static_cast<size_t>(i)].IsText, 1);
    // The text is looked up by picture number, not by its place in the list.
    EXPECT_EQ(GetPictureText(3 + i), "hi");
  }
}

}  // namespace
}  // namespace narv

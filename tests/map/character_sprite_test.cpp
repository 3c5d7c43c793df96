/*
 * Builds a CharacterSprite over a Game_Character and checks the cell it picks, its opacity and
 * place, and the pixels it leaves on a small headless screen. Building a sprite already loads its
 * images and draws it, so everything on the character, the map and the options has to be set
 * before that. Images go from scratch PNG files through the graphic cache, and reports end up in a
 * list the tests read. The last test checks the zoom arithmetic on its own, without a screen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "data/basic_data.h"
#include "data/data_report.h"
#include "fixture/image_writer.h"
#include "map/cached_map_graphics.h"
#include "map/character_sprite.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "screen/graphic_cache.h"
#include "state/run_settings.h"
#include "screen/mask_layer.h"
#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "support/test_support.h"

namespace narv {
namespace {

// Sprites of characters on an empty map, with their chips written as PNG
// files into a scratch data folder.
class CharacterSpriteTest : public test::PlatformTest {
 protected:
  // The graph mode is chosen before the library starts, and the data folder is set before the
  // first sprite asks for an image. The cache is emptied because tests reuse names such as
  // body.png for images of other sizes.
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_EQ(DxSetGraphMode(160, 120, 32, 60), 0);
    ASSERT_EQ(DxInit(), 0);
    g_RunSettings = RunSettings();
    g_RunSettings.dataFolderPath = dir_.Str() + "/";
    g_RunSettings.screenWidth = 160;
    g_RunSettings.screenHeight = 120;
    g_RunSettings.tileSize = 16;
    SetMapGraphics(&CachedMapImages());
    ClearGraphicCache();
    g_BasicData = BasicDataRecord();
    Option(kOptionHeroPatterns, 3);
    Option(kOptionEightDirectionChips, 4);
    g_MapState = MapState();
    SetErrorReporter(&reporter_);
  }
  void TearDown() override {
    // The reporter is a member of the fixture, so the global pointer to it has to go before the
    // fixture does.
    SetErrorReporter(nullptr);
    ClearGraphicCache();
    SetMapGraphics(nullptr);
    g_RunSettings = RunSettings();
    g_MapState = MapState();
    PlatformTest::TearDown();
  }
  void Option(size_t i, int v) {
    // A fresh record may hold fewer bytes than the option's index; growing it here keeps the write
    // in range.
    if (g_BasicData.optionBytes.size() <= i) g_BasicData.optionBytes.resize(i + 1);
    g_BasicData.optionBytes[i] = static_cast<int8_t>(v);
  }
  void WriteImage(const std::string& name, int w, int h, uint32_t rgb) {
    fixture::CellImage image;
    image.width = w;
    image.height = h;
    image.colours = {rgb};
    // A failed assertion leaves only this helper; the calling test runs on, already marked as
    // failed.
    ASSERT_TRUE(fixture::WriteCellImage(image, (dir_.Path() / name).string()));
  }
  static uint32_t Pixel(int x, int y) {
    const platform::Surface s = platform::BackBufferSurface();
    // The surface may start inside a larger buffer, so its own x and y are added. The mask drops
    // the top byte and leaves a colour to compare as 0xRRGGBB.
    return s.buffer->Row(s.y + y)[s.x + x] & 0xFFFFFF;
  }

  test::TempDir dir_;
  std::vector<std::string> reports_;
  // Keeps every report; the gate is open.
  class KeptReports : public ErrorReporter {
   public:
    explicit KeptReports(CharacterSpriteTest& test) : test_(test) {}
    // Keeps the message and the text after it, joined by a bar, which the tests search for; the
    // first and last arguments are dropped.
    void Report(bool, std::string m, std::string l, std::string) override { test_.reports_.push_back(m + "|" + l); }
    bool GateOpen() override { return true; }

   private:
    CharacterSpriteTest& test_;
  };
  KeptReports reporter_{*this};
};

TEST_F(CharacterSpriteTest, TheCellFollowsTheChipKindDirectionAndPattern) {
  struct Case {
    const char* what;
    const char* file;
    int eightDirections;  // option byte 1
    int direction, pattern;
    bool moving;
    int fixedCell, tileGraphic;
    int columns, cell;
  };
  // Cells count from 1, row by row, with the rows in the order down, left, right, up. Facing left
  // at pattern 2 on 3 columns gives 1 x 3 + 2 + 1 = 6. The walking eight-direction chip has its
  // standing column first, so pattern 1 facing right gives 2 x 8 + 2 + 1 = 19. Moving columns
  // follow the standing ones: 3 + 1 + 1 = 5. Fixed cell 13 exceeds the 12 cells, so facing up at
  // pattern 0 gives 3 x 3 + 0 + 1 = 10.
  const Case cases[] = {
      {"plain four-direction chip facing left at pattern 2", "plain.png", 4, 4, 2, false, 0, -1, 3, 6},
      {"standing eight-direction chip with a standing column, up-right", "walkT.png", 8, 9, 1, false, 0, -1, 8, 29},
      {"the same chip walking shows its walking columns", "walkT.png", 8, 6, 1, true, 0, -1, 8, 19},
      {"four-direction chip with moving columns, walking down", "runTX.png", 4, 2, 1, true, 0, -1, 6, 5},
      {"the same chip standing", "runTX.png", 4, 2, 1, false, 0, -1, 6, 2},
      {"a fixed cell whatever the direction", "plain.png", 4, 8, 0, false, 5, -1, 3, 5},
      {"a fixed cell past the chip's cells is ignored", "plain.png", 4, 8, 0, false, 13, -1, 3, 10},
      {"a single picture", "big$.png", 4, 6, 2, true, 0, -1, 1, 1},
      {"a map tile", "", 4, 2, 1, false, 0, 5, 8, 6},
  };
  WriteImage("plain.png", 3 * 8, 4 * 8, 0xFF0000);
  WriteImage("walkT.png", 8 * 8, 4 * 8, 0xFF0000);
  WriteImage("runTX.png", 6 * 8, 4 * 8, 0xFF0000);
  WriteImage("big$.png", 30, 20, 0xFF0000);
  WriteImage("tiles.png", 8 * 16, 2 * 16, 0xFF0000);
  // The map tile case has no chip file; its picture comes from this image, where tile 5, counted
  // from 0, is cell 6, counted from 1.
  g_MapState.baseTileImageName = "tiles.png";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Option(kOptionEightDirectionChips, c.eightDirections);
    Game_Character ch;
    ch.SetGraphic(c.file);
    ch.TileGraphic = c.tileGraphic;
    ch.Direction = static_cast<int16_t>(c.direction);
    ch.Pattern = static_cast<int16_t>(c.pattern);
    ch.Moving = c.moving ? 1 : 0;
    // A fixed cell of 0 means none, which leaves the choice to direction and pattern.
    ch.FixedCell = c.fixedCell;
    // The sprite keeps a pointer to the character and is declared after it, so it is destroyed
    // first.
    CharacterSprite sprite(&ch);
    EXPECT_EQ(sprite.Columns, c.columns);
    EXPECT_EQ(sprite.Cell, c.cell);
    EXPECT_EQ(ch.Sprite, &sprite);
    EXPECT_FALSE(sprite.Disabled);
  }
  EXPECT_TRUE(reports_.empty()) << (reports_.empty() ? "" : reports_[0]);
}

TEST_F(CharacterSpriteTest, AChipThatFailsToLoadDisablesTheSprite) {
  Game_Character ch;
  ch.SetGraphic("missing.png");
  CharacterSprite sprite(&ch);
  EXPECT_TRUE(sprite.Disabled);
  EXPECT_EQ(reports_.size(), 1u) << "the cache reports the missing file once";
  // This would add a second report if the sprite tried its chip again.
  sprite.UpdateAndDraw();
  EXPECT_EQ(reports_.size(), 1u) << "a disabled sprite loads nothing more";
}

TEST_F(CharacterSpriteTest, AnOverlayOfTheWrongSizeIsReportedAndDropped) {
  WriteImage("body.png", 3 * 8, 4 * 8, 0x0000FF);
  WriteImage("hat.png", 3 * 8, 4 * 8, 0x00FF00);
  WriteImage("cape.png", 3 * 8 + 1, 4 * 8, 0x00FF00);
  Game_Character ch;
  ch.SetGraphic("body.png");
  ch.SetOverlayChip("hat.png", 1);
  // Overlay slots count from 1 here, while the lists read below count from 0: slot 2 is entry 1.
  ch.SetOverlayChip("cape.png", 2);
  CharacterSprite sprite(&ch);
  ASSERT_EQ(sprite.OverlayEntries.size(), 2u);
  EXPECT_GE(sprite.OverlayEntries[0], 0);
  EXPECT_EQ(sprite.OverlayEntries[1], -1);
  // The cape does load, so this one report is about its size alone: 25 pixels wide against the
  // body's 24.
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("W25 H32 (base 24 x 32)|cape.png"), std::string::npos) << reports_[0];
  EXPECT_EQ(ch.OverlayChipFileNames[1], "") << "dropped from the character";
  EXPECT_EQ(ch.OverlayChanged, 0);
}

TEST_F(CharacterSpriteTest, OpacityBlendAndOverlaysReachTheScreen) {
  WriteImage("body.png", 3 * 8, 4 * 8, 0x0000C0);
  Game_Character ch;
  ch.SetGraphic("body.png");
  // Half tile 4 of 8 pixels: the 8 x 8 cell centred on x 40 above the foot
  // line y 48.
  ch.SetPosition(4, 4, 1);
  struct Case {
    const char* what;
    int opacity, blend, softMode;
    uint32_t expected;
  };
  // Half opacity over black gives 192 x 128 / 255, about 96, which is 0x60. Adding to black leaves
  // the colour as it is.
  const Case cases[] = {
      {"opaque", 255, 0, 0, 0x0000C0},
      {"half transparent over black", 128, 0, 0, 0x000060},
      {"additive", 255, 1, 0, 0x0000C0},
      {"software rendering keeps an opaque sprite just below full opacity", 255, 0, 1, 0x0000BF},
      {"an opacity of 0 draws nothing", 0, 0, 0, 0x000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each sprite draws as it is built, so the picture of the case before has to be wiped first.
    DxClearDrawScreen();
    ch.Opacity = static_cast<int16_t>(c.opacity);
    ch.BlendMode = static_cast<int16_t>(c.blend);
    g_RunSettings.softMode = c.softMode;
    CharacterSprite sprite(&ch);
    // The cell covers x 36 to 43 and y 40 to 47. This pixel lies inside it, and the two checked
    // below lie just outside its left and upper edges.
    const uint32_t p = Pixel(40, 44);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), static_cast<int>(c.expected & 0xFF), 1);
    EXPECT_EQ(Pixel(35, 44), 0u) << "nothing left of the cell";
    EXPECT_EQ(Pixel(40, 39), 0u) << "nothing above it";
  }
  // The blend mode belongs to the library, not to the sprite, so it is put back to plain,
  // full-strength drawing for whatever draws next.
  DxSetDrawBlendMode(0, 255);
}

TEST_F(CharacterSpriteTest, ACharacterInABushShowsItsLowerHalfTileFaded) {
  // A 10 x 8 map whose tile (2, 2) is a bush on the ground layer.
  MapState& m = g_MapState;
  m.currentMapId = 1;
  m.map.info.width = 10;
  m.map.info.height = 8;
  m.map.ResetLayers(10, 8);
  for (int l = 0; l < 3; ++l) {
    for (auto& column : m.map.layers[static_cast<size_t>(l)]) column.assign(8, l ? 100'000 : 0);
  }
  m.map.layers[0][2][2] = 1;
  // The attributes of the autotiles come first and tile n follows at kAutotileSlots + n, so two
  // more entries are enough for tiles 0 and 1.
  m.tileAttributes.assign(kAutotileSlots + 2, 0);
  m.tileAttributes[kAutotileSlots + 1] = 0x40;
  // A 16 x 16 cell: the lower half tile is its bottom 8 rows.
  WriteImage("body.png", 3 * 16, 4 * 16, 0x0000C0);
  Game_Character ch;
  ch.SetGraphic("body.png");
  // With a last argument of 0 the position counts whole tiles: (2, 2) is the same place as (4, 4)
  // in half tiles in the test above.
  ch.SetPosition(2, 2, 0);  // feet on the bush; the cell is pixels (32..47, 32..47)
  struct Case {
    const char* what;
    int jumpFramesLeft, height;
    int lowerBlue;
  };
  const Case cases[] = {
      {"standing in the bush", 0, 0, 0xC0 / 3},
      {"jumping over it", 1, 0, 0xC0},
      {"raised above it", 0, 1, 0xC0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DxClearDrawScreen();
    ch.JumpFramesLeft = c.jumpFramesLeft;
    ch.JumpHalfFrames = 0;
    ch.Height = c.height;
    CharacterSprite sprite(&ch);
    // A height of 1 moves the cell up one pixel, and the sampled rows go with it, so both checks
    // stay in the same part of the picture.
    const int y = 32 - c.height;
    EXPECT_EQ(Pixel(40, y + 4) & 0xFF, 0xC0u) << "the upper part is whole";
    // Only the blue channel is compared. In the bush the lower half shows a third of it, 192 / 3 =
    // 64, and the tolerance of 1 allows for rounding in the blend.
    EXPECT_NEAR(static_cast<int>(Pixel(40, y + 12) & 0xFF), c.lowerBlue, 1);
  }
  DxSetDrawBlendMode(0, 255);
}

// The opacity shift still to go and the map shake are taken wide: the
// extremes a save may hold give the held opacity and place, not a wrapped
// one.
TEST_F(CharacterSpriteTest, ExtremeOpacityShiftsAndShakesAreHeldAtTheIntRange) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  WriteImage("body.png", 3 * 8, 4 * 8, 0x0000C0);
  struct Case {
    const char* what;
    int32_t target, start, framesLeft, frames;
    int32_t opacity;
  };
  // The values fit 255 plus the target, less the held part of the shift still to go. First case:
  // (0 + 100) x 5 / 10 = 50, so 255 + 0 - 50 = 205. Third: the part to go is held at kMin, which
  // cancels the target and leaves 255. Last: with the frame count taken as 1, 10 x 1 / 1 = 10
  // cancels the target of 10.
  const Case cases[] = {
      {"half of a shift from -100 to 0 still to go", 0, -100, 5, 10, 205},
      {"the widest shift, all of it to go backwards", kMax, kMin, kMin, 1, kMax},
      {"the widest shift down, all of it to go", kMin, kMax, kMax, 1, 255},
      {"a frame count below 1 counts as 1", 10, 0, 1, -5, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game_Character ch;
    ch.SetGraphic("body.png");
    ch.SetPosition(4, 4, 1);
    ch.OpacityShiftTarget = c.target;
    ch.OpacityShiftStart = c.start;
    ch.OpacityShiftFramesLeft = c.framesLeft;
    ch.OpacityShiftFrames = c.frames;
    CharacterSprite sprite(&ch);
    EXPECT_EQ(sprite.Opacity, c.opacity);
  }

  Game_Character ch;
  ch.SetGraphic("body.png");
  ch.ShakeOffsetX = kMax;
  // The map's shake pushes the same way as the character's and outweighs its few pixels of
  // position, so both sums truly leave the int range.
  g_MapState.shakeOffsetX = 1000;
  g_MapState.shakeOffsetY = -1000;
  ch.ShakeOffsetY = kMin;
  CharacterSprite sprite(&ch);
  EXPECT_EQ(sprite.ScreenX, kMax);
  EXPECT_EQ(sprite.ScreenY, kMin);
  EXPECT_EQ(sprite.GroundY, kMin);
  DxSetDrawBlendMode(0, 255);
}

// A sprite's place under the map's zoom against the same worked out in 128
// bits, over the extremes of place, centre and zoom. From a zoom of
// INT32_MIN + 100 on the product is taken in 64 bits; the pins on either
// side of that edge, at the largest distance, would show a product that
// wrapped as a place far to the right.
TEST(MapZoomedPlace, MatchesTheWideProductOverTheIntRange) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  // The distance is 2^32 - 1 and the zoom less 100 is -2^31, a product that just fits 64 bits; one
  // zoom step lower it no longer does. Either way the move is held at kMin, and kMax + kMin = -1.
  EXPECT_EQ(MapZoomedPlace(kMax, kMin, kMin + 100), -1) << "the smallest zoom taken in 64 bits";
  EXPECT_EQ(MapZoomedPlace(kMax, kMin, kMin + 99), -1) << "the largest zoom taken in 128 bits";
  EXPECT_EQ(MapZoomedPlace(kMax, kMin, kMax), int64_t{kMax} * 2);
  // 40 pixels from the centre at double size move 40 further: 50 + 40 = 90. At half size, 40
  // pixels on the other side come 20 nearer: 10 + 20 = 30.
  EXPECT_EQ(MapZoomedPlace(50, 10, 200), 90);
  EXPECT_EQ(MapZoomedPlace(10, 50, 50), 30);

  const int32_t places[] = {kMin, kMin + 1, -100, -1, 0, 1, 320, kMax - 1, kMax};
  // The list surrounds two edges: kMin + 100, where the product changes width, and 100, where
  // nothing moves and the sign of the move turns.
  const int32_t zooms[] = {kMin, kMin + 1, kMin + 99, kMin + 100, kMin + 101, -1, 0, 1, 99, 100, 101, 150, kMax};
  for (const int32_t place : places) {
    for (const int32_t centre : places) {
      for (const int32_t zoom : zooms) {
        const __int128 move = static_cast<__int128>(int64_t{place} - centre) * (int64_t{zoom} - 100) / 100;
        // Only the move is held, not the sum, so the result can reach twice kMax and has to stay
        // in 64 bits.
        const int64_t held = move > kMax ? kMax : move < kMin ? kMin : static_cast<int64_t>(move);
        EXPECT_EQ(MapZoomedPlace(place, centre, zoom), place + held) << place << " " << centre << " " << zoom;
      }
    }
  }
}

}  // namespace
}  // namespace narv

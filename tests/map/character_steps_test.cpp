/*
 * Drives one character through steps, placements and pixel moves on a small map and checks where
 * it ends, faces and is drawn. The movement code reads the globals g_MapState, g_Player and
 * g_SystemState, which the fixture resets before a test, so walls, events and loop flags must be
 * set before the move that should meet them. X and Y count half tiles of 16 px, and drawn
 * positions count quarter pixels: half tile 11 with a 9 px offset is drawn at 64 * 11 + 4 * 9 =
 * 740.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/data_report.h"
#include "map/character_test_support.h"

namespace narv {
namespace {

class CharacterStepTest : public test::CharacterMapTest {};

// Every case starts on the plain 20 x 15 map (40 x 30 half tiles) with a
// character at (x, y), changes what it names, takes one step and checks
// where the character stands and faces.
TEST_F(CharacterStepTest, StepsHonourBoundsLoopsTilesAndOtherCharacters) {
  struct Case {
    const char* what;
    int32_t x, y, stepSize;
    std::function<void(Game_Character&)> setup;
    // Directions are laid out like a numeric keypad: 2 down, 4 left, 6 right, 8 up and the corners
    // for the diagonals.
    int direction;
    bool faceFirst;
    int32_t endX, endY;
    int16_t facing;
  };
  const auto none = [](Game_Character&) {};
  const auto loopX = [](Game_Character&) { g_MapState.loopX = 1; };
  // Moves the global hero, not the character under test. SetUp parks it at (30, 24), out of the
  // way of rows that do not call this.
  const auto hero = [](int32_t x, int32_t y, bool through = false) {
    g_Player.X = x;
    g_Player.Y = y;
    g_Player.Through = through ? 1 : 0;
  };
  // A character covers two half tiles across from X, so 38 is the last X on a map 40 wide. A wall
  // on tile (5, 5) covers half tiles 10 and 11 both ways, which is where a whole step right from
  // (8, 10) lands.
  const Case cases[] = {
      // Bounds of a map without loop.
      {"the last tile cannot step right", 38, 10, 2, none, 6, true, 38, 10, 6},
      {"a half step reaches the last tile", 37, 10, 1, none, 6, true, 38, 10, 6},
      {"no half step past the last tile", 38, 10, 1, none, 6, true, 38, 10, 6},
      {"left edge", 0, 10, 2, none, 4, true, 0, 10, 4},
      {"top edge", 10, 0, 2, none, 8, true, 10, 0, 8},
      {"bottom edge", 10, 28, 2, none, 2, true, 10, 28, 2},
      {"a tall character's second test may reach half tile -1", 10, 1, 1,
       [](Game_Character& c) { c.HalfTileCollision = 1; }, 8, true, 10, 0, 8},
      {"but not beyond it", 10, 0, 1, [](Game_Character& c) { c.HalfTileCollision = 1; }, 8, true, 10, 0, 8},
      {"a blocked step without faceFirst keeps the facing", 38, 10, 2, none, 6, false, 38, 10, 2},
      // Looping maps.
      {"looping: the step right from the last tile wraps its test", 38, 10, 2, loopX, 6, true, 40, 10, 6},
      {"looping: the step left from 0", 0, 10, 2, loopX, 4, true, -2, 10, 4},
      {"looping: walls across the edge still block", 38, 10, 2,
       [](Game_Character&) {
         // The step from 38 leads to 40, which wraps to 0, so the wall on tile 0 must stop it.
         g_MapState.loopX = 1;
         test::CharacterMapTest::Wall(0, 5);
       },
       6, true, 38, 10, 6},
      // Tiles.
      {"a wall blocks", 8, 10, 2, [](Game_Character&) { test::CharacterMapTest::Wall(5, 5); }, 6, true, 8, 10, 6},
      {"through passes walls", 8, 10, 2,
       [](Game_Character& c) {
         test::CharacterMapTest::Wall(5, 5);
         c.Through = 1;
       },
       6, true, 10, 10, 6},
      // Map events.
      {"an event with a chip blocks the hero", 8, 10, 2,
       [](Game_Character& c) {
         c.IsHero = 1;
         c.Id = kHeroId;
         test::CharacterMapTest::AddEvent(1, 10, 10, true);
       },
       6, true, 8, 10, 6},
      {"an event showing nothing lets the hero pass", 8, 10, 2,
       [](Game_Character& c) {
         c.IsHero = 1;
         c.Id = kHeroId;
         test::CharacterMapTest::AddEvent(1, 10, 10, false);
       },
       6, true, 10, 10, 6},
      {"an event showing nothing lets a follower pass", 8, 10, 2,
       [](Game_Character& c) {
         c.IsFollower = 1;
         c.Id = kFirstFollowerId;
         test::CharacterMapTest::AddEvent(1, 10, 10, false);
       },
       6, true, 10, 10, 6},
      {"an event showing nothing blocks other events", 8, 10, 2,
       [](Game_Character&) { test::CharacterMapTest::AddEvent(1, 10, 10, false); }, 6, true, 8, 10, 6},
      {"a through event blocks nobody", 8, 10, 2,
       [](Game_Character&) { test::CharacterMapTest::AddEvent(1, 10, 10, true).Through = 1; }, 6, true, 10, 10, 6},
      {"an event one half tile off still overlaps", 8, 10, 2,
       [](Game_Character&) { test::CharacterMapTest::AddEvent(1, 11, 10, true); }, 6, true, 8, 10, 6},
      {"an event two half tiles off does not", 8, 10, 2,
       [](Game_Character&) { test::CharacterMapTest::AddEvent(1, 12, 11, true); }, 6, true, 10, 10, 6},
      {"an event is not blocked by itself", 8, 10, 2,
       [](Game_Character& c) { test::CharacterMapTest::AddEvent(c.Id, 10, 10, true); }, 6, true, 10, 10, 6},
      {"events collide across the loop edge", 38, 10, 2,
       [](Game_Character&) {
         // The step would end at 40, wrapped to 0, and cover half tiles 0 and 1; the event covers
         // 1 and 2, so they share half tile 1.
         g_MapState.loopX = 1;
         test::CharacterMapTest::AddEvent(1, 1, 10, true);
       },
       6, true, 38, 10, 6},
      // The hero.
      {"a character without a graphic walks through the hero", 8, 10, 2, [=](Game_Character&) { hero(10, 10); }, 6,
       true, 10, 10, 6},
      {"a character with a graphic does not", 8, 10, 2,
       [=](Game_Character& c) {
         hero(10, 10);
         c.SetGraphic("npc.png");
       },
       6, true, 8, 10, 6},
      {"unless the hero is through", 8, 10, 2,
       [=](Game_Character& c) {
         hero(10, 10, true);
         c.SetGraphic("npc.png");
       },
       6, true, 10, 10, 6},
      {"a tall hero also covers the row above", 8, 10, 2,
       [=](Game_Character& c) {
         // The hero's own row is 11, one below the destination row 10; HalfTileCollision makes it
         // reach up to row 10.
         hero(10, 11);
         g_Player.HalfTileCollision = 1;
         c.SetGraphic("npc.png");
       },
       6, true, 8, 10, 6},
      // Half-tile collision: the row above the destination counts too.
      {"half steps of a tall character test the row above", 10, 10, 1,
       [](Game_Character& c) {
         // The step down would end on row 11, past the event's row 10, but a tall character still
         // covers row 10 from there.
         c.HalfTileCollision = 1;
         test::CharacterMapTest::AddEvent(1, 11, 10, true);
       },
       2, true, 10, 10, 2},
      {"without half-tile collision only the destination row", 10, 10, 1,
       [](Game_Character&) { test::CharacterMapTest::AddEvent(1, 11, 10, true); }, 2, true, 10, 11, 2},
      {"an event with half-tile collision covers the row above it", 10, 8, 1,
       [](Game_Character&) { test::CharacterMapTest::AddEvent(1, 11, 10, true).HalfTileCollision = 1; }, 2, true, 10,
       8, 2},
      // Diagonals and their slides.
      {"a free diagonal", 10, 10, 2, none, 3, true, 12, 12, 3},
      {"a four-direction chip facing left turns left going down-left", 10, 10, 2,
       [](Game_Character& c) {
         // The facing must become one straight half of the diagonal. The character starts facing
         // 6, along the horizontal axis, so it takes the horizontal half of 1, which is 4; the
         // next row starts on the vertical axis and gets 2.
         c.EightDirectionChip = 0;
         c.Direction = 6;
       },
       1, true, 8, 12, 4},
      {"a four-direction chip facing up faces down going down-left", 10, 10, 2,
       [](Game_Character& c) {
         c.EightDirectionChip = 0;
         c.Direction = 8;
       },
       1, true, 8, 12, 2},
      {"a blocked diagonal without slide stays", 10, 10, 2, [](Game_Character&) { test::CharacterMapTest::Wall(6, 6); },
       3, true, 10, 10, 3},
      {"a blocked diagonal slides vertically first", 10, 10, 2,
       [](Game_Character& c) {
         c.SlideDiagonal = 1;
         test::CharacterMapTest::Wall(6, 6);
       },
       3, true, 10, 12, 3},
      {"after a vertical slide the next prefers the horizontal one", 10, 10, 2,
       [](Game_Character& c) {
         // The last step, 2, was vertical, so the slide tries the horizontal way first. Both ways
         // are free here, so the order alone decides.
         c.SlideDiagonal = 1;
         c.LastStepDirection = 2;
         test::CharacterMapTest::Wall(6, 6);
       },
       3, true, 12, 10, 3},
      {"the running approach's slide flag slides too", 10, 10, 2,
       [](Game_Character& c) {
         // The destination (8, 12) is free, but the wall straight below the character, on half
         // tiles 10 and 11 from row 12, stops the diagonal as well as the vertical slide. The
         // slide to the left remains.
         c.SlideDiagonalNow = 1;
         test::CharacterMapTest::Wall(5, 6);
       },
       1, true, 8, 10, 1},
      {"direction fix keeps the facing on a diagonal", 10, 10, 2,
       [](Game_Character& c) {
         c.DirectionFix = 1;
         c.Direction = 8;
       },
       9, true, 12, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework runs SetUp once per test, not per row, so the globals are reset here;
    // otherwise walls, events and loop flags would pile up from row to row.
    TearDown();
    SetUp();
    Game_Character ch = At(c.x, c.y);
    ch.StepSize = c.stepSize;
    ch.IdleFrames = 5;
    c.setup(ch);
    switch (c.direction) {
      case 1: ch.StepDownLeft(c.faceFirst); break;
      case 2: ch.StepDown(c.faceFirst); break;
      case 3: ch.StepDownRight(c.faceFirst); break;
      case 4: ch.StepLeft(c.faceFirst); break;
      case 6: ch.StepRight(c.faceFirst); break;
      case 8: ch.StepUp(c.faceFirst); break;
      case 9: ch.StepUpRight(c.faceFirst); break;
      default: FAIL();
    }
    EXPECT_EQ(ch.X, c.endX);
    EXPECT_EQ(ch.Y, c.endY);
    EXPECT_EQ(ch.Direction, c.facing);
    const bool moved = ch.X != c.x || ch.Y != c.y;
    // The counter, started at 5, goes back to 0 when the character moved, and also when it was
    // blocked but allowed to turn first. A blocked step with faceFirst false must leave it alone.
    EXPECT_EQ(ch.IdleFrames == 0, moved || (c.faceFirst && !ch.DirectionFix));
  }
}

TEST_F(CharacterStepTest, TheHeroRecordsEachStepAndSlide) {
  // Static so the lambda below can use it without a capture, and cleared because it keeps its
  // contents when the test is repeated in one process.
  static std::vector<int> recorded;
  recorded.clear();
  const StepRecorder kept = SetStepRecorder([](int d) { recorded.push_back(d); });
  Game_Character h = At(10, 10);
  h.IsHero = 1;
  h.SlideDiagonal = 1;
  h.StepSize = 2;
  Wall(6, 6);
  h.StepDownLeft(true);  // free: to (8, 12)
  h.StepRight(true);     // to (10, 12)
  h.StepUpRight(true);   // the wall is on the way: slides up
  h.StepLeft(true);
  h.X = 12;
  h.Y = 14;
  h.StepRight(false);
  SetStepRecorder(kept);
  // A slide is recorded as the way actually taken: the third step was asked for as 9 but counts as
  // 8.
  EXPECT_EQ(recorded, (std::vector<int>{1, 6, 8, 4, 6}));
  EXPECT_EQ(h.LastStepDirection, 6);
}

TEST_F(CharacterStepTest, PixelOffsetsDropWhereTheyWouldPushIntoAWall) {
  Game_Character c = At(10, 10);
  c.StepSize = 2;
  // Covers half tiles 14 and 15, so a character on 12 touches it and an offset to the right would
  // reach into it.
  Wall(7, 5);  // right of the destination
  c.PixelOffsetX = 5;
  c.StepRight(true);
  EXPECT_EQ(c.X, 12);
  EXPECT_EQ(c.PixelOffsetX, 0) << "no further step right";
  c.PixelOffsetX = 5;
  c.StepRight(true);
  EXPECT_EQ(c.PixelOffsetX, 5) << "a blocked step right keeps it";
  c.PixelOffsetX = 5;
  c.StepLeft(true);
  EXPECT_EQ(c.X, 10);
  EXPECT_EQ(c.PixelOffsetX, 5);
  // Covers half tiles 8 and 9, touching the character on its left. Its offset points right, so
  // dropping it sets the character flush against the wall.
  Wall(4, 5);
  c.StepLeft(true);
  EXPECT_EQ(c.X, 10);
  EXPECT_EQ(c.PixelOffsetX, 0) << "a blocked step left drops it";
}

TEST_F(CharacterStepTest, PlacingOutsideTheMapIsReportedAndClamped) {
  struct Report {
    std::string first, second;
  };
  static std::vector<Report> reports;
  reports.clear();
  struct Reports : ErrorReporter {
    // The braces build the entry without its type name, since inside this struct Report means the
    // method.
    void Report(bool, std::string a, std::string b, std::string) override { reports.push_back({a, b}); }
    bool GateOpen() override { return true; }
  } reporter;
  SetErrorReporter(&reporter);
  struct Case {
    const char* what;
    int32_t x, y;
    int unit;
    bool loop, reported;
    int32_t endX, endY;
  };
  // Unit 0 takes tiles and 1 takes half tiles. Tile 25 is clamped to the last tile, 19 * 2 = 38,
  // and reported. Negative values wrap by the map size instead: tiles (-1, -2) become (19, 13), so
  // (38, 26).
  const Case cases[] = {
      {"tiles inside", 4, 3, 0, false, false, 8, 6},
      {"tiles beyond the right edge", 25, 3, 0, false, true, 38, 6},
      {"half tiles beyond both edges", 50, 3, 1, false, true, 38, 3},
      {"half tile 2w - 1 is kept inside unreported", 39, 29, 1, false, false, 38, 28},
      {"on a looping map it may straddle the edge", 39, 29, 1, true, false, 39, 29},
      {"negative tiles wrap into the map", -1, -2, 0, false, false, 38, 26},
      {"negative half tiles wrap", -3, 0, 1, true, false, 37, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports.clear();
    g_MapState.loopX = g_MapState.loopY = c.loop ? 1 : 0;
    Game_Character ch = At(0, 0);
    ch.PixelOffsetX = 3;
    ch.FacingBeforeEvent = 4;
    ch.SetPosition(c.x, c.y, c.unit);
    EXPECT_EQ(ch.X, c.endX);
    EXPECT_EQ(ch.Y, c.endY);
    EXPECT_EQ(ch.PixelOffsetX, 0);
    EXPECT_EQ(ch.FacingBeforeEvent, 0);
    EXPECT_EQ(ch.DrawX, 64 * c.endX) << "shown there at once";
    EXPECT_FALSE(ch.IsMoving());
    ASSERT_EQ(reports.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      const std::string x = std::to_string(c.x), y = std::to_string(c.y);
      EXPECT_NE(reports[0].first.find(x), std::string::npos) << reports[0].first;
      EXPECT_NE(reports[0].first.find(y), std::string::npos) << reports[0].first;
      EXPECT_NE(reports[0].second.find("19"), std::string::npos) << reports[0].second;
      EXPECT_NE(reports[0].second.find("14"), std::string::npos) << reports[0].second;
    }
  }
  SetErrorReporter(nullptr);
}

TEST_F(CharacterStepTest, PixelMovesCrossHalfTilesAndStopAtWalls) {
  Game_Character c = At(10, 10);
  c.PixelOffsetX = 5;
  c.DrawX += 4 * 5;
  // 5 + 20 = 25 px make one half tile of 16 with 9 left over.
  c.MoveByPixels(20, 0);
  EXPECT_EQ(c.X, 11);
  EXPECT_EQ(c.PixelOffsetX, 9);
  EXPECT_EQ(c.DrawX, 64 * 11 + 4 * 9);
  EXPECT_EQ(c.PixelShiftX, 20);
  EXPECT_EQ(c.CrossedHalfTile, 1);
  EXPECT_EQ(c.StepSize, 1) << "restored";

  Wall(6, 5);  // the tile right of half tile 11
  c.MoveByPixels(3, 0);
  EXPECT_EQ(c.X, 11);
  EXPECT_EQ(c.PixelOffsetX, 0) << "against a wall the offset drops";
  EXPECT_EQ(c.DrawX, 64 * 11) << "and the drawn position moves back";

  g_MapState.map.layers[0][6][5] = test::kFreeTile;
  c.MoveByPixels(-40, 0);
  EXPECT_EQ(c.X, 8);
  EXPECT_EQ(c.PixelOffsetX, 8) << "two and a half half tiles to the left";
  EXPECT_EQ(c.DrawX, 64 * 11 - 4 * 40);
  // Sums the distances asked for, so the 3 px the wall refused still count.
  EXPECT_EQ(c.PixelMoveSumX, 20 + 3 - 40);

  Wall(3, 5);
  // The wall covers half tiles 6 and 7, so just the 8 px of offset can be used of the 30.
  c.MoveByPixels(-30, 0);
  EXPECT_EQ(c.X, 8);
  EXPECT_EQ(c.PixelOffsetX, 0) << "moves as far as the offset allows";
  EXPECT_EQ(c.DrawX, 64 * 8);

  c.MoveByPixels(0, 10);  // the wall is left of the character, not below
  EXPECT_EQ(c.PixelOffsetY, 10);
  EXPECT_EQ(c.DrawY, 64 * 10 + 40);
  EXPECT_EQ(c.PixelMoved, 1);
}

TEST_F(CharacterStepTest, TheHerosPixelMoveDragsTheCameraWithinTheMap) {
  // The default 20 x 15 map is exactly as large as the 640 x 480 screen and leaves the camera no
  // room; 40 tiles give it 640 px to move across.
  MapSize(40, 30);
  Game_Player& h = g_Player;
  h.IsHero = 1;
  // 19 half tiles of 16 px: the point (640 - 32) / 2 the camera keeps.
  const auto place = [&](int32_t x) {
    h.X = x;
    h.PixelOffsetX = 0;
    h.DrawX = 64 * x;
    h.Y = 20;
    h.DrawY = 64 * 20;
  };
  place(19);
  h.MoveByPixels(8, 0);
  EXPECT_EQ(g_MapState.displayX, 32) << "8 px right of the point";
  h.MoveByPixels(-8, 0);
  EXPECT_EQ(g_MapState.displayX, 0);
  h.MoveByPixels(-8, 0);
  EXPECT_EQ(g_MapState.displayX, 0) << "never below 0";
  place(19);
  g_SystemState.mapView.scrollLocked = 1;
  h.MoveByPixels(8, 0);
  EXPECT_EQ(g_MapState.displayX, 0) << "a locked scroll stays";
  g_SystemState.mapView.scrollLocked = 0;
  // One pixel short of the right limit, so the 8 px move would overshoot by 7 without the clamp.
  g_MapState.displayX = 4 * (40 * 32 - 640) - 4;
  place(70);
  h.MoveByPixels(8, 0);
  EXPECT_EQ(g_MapState.displayX, 4 * (40 * 32 - 640)) << "clamped at the right edge";
  g_MapState.loopX = 1;
  g_MapState.displayX = 0;
  place(19);
  h.MoveByPixels(-8, 0);
  // 8 px left of 0 is -32 in quarter pixels; adding the map width of 5120 gives 5088.
  EXPECT_EQ(g_MapState.displayX, 4 * 40 * 32 - 32) << "a looping map wraps the view";
}

TEST_F(CharacterStepTest, IsPositionFreeOfEventsSeesSolidEventsWithGraphics) {
  AddEvent(1, 10, 10, true);
  AddEvent(2, 20, 10, false);
  AddEvent(3, 30, 10, true).Through = 1;
  // Half-tile collision adds row 21 to row 20 in this query: (4, 21) is taken and (4, 19) is free.
  AddEvent(4, 4, 20, true).HalfTileCollision = 1;
  struct Case {
    int32_t x, y;
    bool free;
  };
  // The query is a single half tile, not a character two wide: the event on 10 takes 10 and 11,
  // while 9 is free although a character standing there would overlap the event.
  const Case cases[] = {{10, 10, false}, {11, 10, false}, {12, 10, true}, {9, 10, true}, {10, 11, true},
                        {20, 10, true},  {30, 10, true},  {4, 21, false}, {4, 19, true}};
  for (const Case& c : cases) EXPECT_EQ(IsPositionFreeOfEvents(c.x, c.y), c.free) << c.x << "," << c.y;
}

}  // namespace
}  // namespace narv

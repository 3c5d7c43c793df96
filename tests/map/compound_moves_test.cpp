// Moves that choose their direction first, jumps and turns.
#include <gtest/gtest.h>

#include "data/basic_data.h"
#include "interpreter/variable_store.h"
#include "map/character_test_support.h"
#include "map/compound_moves.h"
#include "map/map_state.h"

namespace narv {
namespace {

// Pins moves that depend on chance by replacing the random source with one that returns a value
// the test chose. The services are global, so they are swapped in SetUp and put back in TearDown.
class CompoundMovesTest : public test::CharacterMapTest {
 protected:
  void SetUp() override {
    // The base must run first: it resets g_BasicData and would wipe the option bytes set below.
    CharacterMapTest::SetUp();
    saved_ = &CurrentVariableServices();
    SetVariableServices(&draws_);
    g_BasicData.optionBytes.assign(40, 0);
    g_BasicData.optionBytes[kOptionTileSize] = 32;
    // Four directions, so an approach to a hero on a slant picks one axis instead of a diagonal.
    g_BasicData.optionBytes[kOptionMoveDirections] = 4;
    Random(0);
  }
  void TearDown() override {
    // draws_ dies with the fixture, so the saved services must be back before that.
    SetVariableServices(saved_);
    CharacterMapTest::TearDown();
  }
  // A generator that draws one value again and again.
  class Draws : public VariableServices {
   public:
    // Ignores the bounds, so a test must choose a value that fits the range the move asks for.
    std::optional<int32_t> Random(int32_t, int32_t) override { return value; }
    int32_t value = 0;
  };
  void Random(int32_t value) { draws_.value = value; }
  VariableServices* saved_ = nullptr;
  Draws draws_;
};

TEST_F(CompoundMovesTest, TurnsFollowTheTable) {
  struct Case {
    int from;
    bool eight;
    int clockwise, counter;
  };
  // An eight-direction chip turns by 45 degrees and a four-direction chip by 90: clockwise from 2
  // is 1 for the first and 4 for the second.
  const Case cases[] = {
      {2, true, 1, 3}, {4, true, 7, 1}, {6, true, 3, 9}, {8, true, 9, 7}, {1, true, 4, 2}, {9, true, 6, 8},
      {2, false, 4, 6}, {4, false, 8, 2}, {6, false, 2, 8}, {8, false, 6, 4},
      {3, false, 3, 3},  // a four-direction chip facing a diagonal does not turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << (c.eight ? " eight" : " four"));
    Game_Character a = At(10, 10);
    a.EightDirectionChip = c.eight;
    a.Direction = static_cast<int16_t>(c.from);
    a.TurnClockwise();
    EXPECT_EQ(a.Direction, c.clockwise);
    a.Direction = static_cast<int16_t>(c.from);
    a.TurnCounterClockwise();
    EXPECT_EQ(a.Direction, c.counter);
  }
  Game_Character fixed = At(10, 10);
  fixed.DirectionFix = 1;
  fixed.TurnClockwise();
  EXPECT_EQ(fixed.Direction, 2);
}

TEST_F(CompoundMovesTest, FacingTheHeroAndAwayFromIt) {
  struct Case {
    const char* what;
    int32_t heroX, heroY;
    bool eight;
    int16_t facing;
    int toward, away;
  };
  // In the (13, 13) rows the hero is 3 away both ways. Toward may be the diagonal 3, but away is
  // the straight 8 even with eight directions. A four-direction chip keeps to the axis it faces
  // along, so facing 4 turns to 6.
  const Case cases[] = {
      {"hero to the right", 14, 10, true, 2, 6, 4},
      {"hero above", 10, 4, true, 2, 8, 2},
      {"hero down-right, eight directions", 13, 13, true, 2, 3, 8},
      {"hero down-right, four-direction chip facing down", 13, 13, false, 2, 2, 8},
      {"hero down-right, four-direction chip facing left", 13, 13, false, 4, 6, 8},
      {"hero far right and a little down", 20, 11, true, 2, 6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_Player.X = c.heroX;
    g_Player.Y = c.heroY;
    Game_Character a = At(10, 10);
    a.EightDirectionChip = c.eight;
    a.Direction = c.facing;
    a.FaceHero();
    EXPECT_EQ(a.Direction, c.toward);
    a.Direction = c.facing;
    a.FaceAwayFromHero();
    EXPECT_EQ(a.Direction, c.away);
  }
}

TEST_F(CompoundMovesTest, BlockedStepsTurnOnlyWhenTheyAimAtTheHero) {
  Wall(5, 4);  // above a character on tile (5, 5) stepping by whole tiles
  Game_Character a = At(10, 10);
  a.StepSize = 2;
  a.Direction = 2;
  Random(3);  // up
  a.StepRandom();
  EXPECT_EQ(a.Y, 10);
  EXPECT_EQ(a.Direction, 2) << "a blocked random step does not turn";
  // Straight above, so the approach picks the same blocked way up as the random step did.
  g_Player.X = 10;
  g_Player.Y = 0;
  a.StepTowardHero();
  EXPECT_EQ(a.Y, 10);
  EXPECT_EQ(a.Direction, 8) << "a blocked step toward the hero turns toward it";
}

TEST_F(CompoundMovesTest, FourDirectionApproachBreaksTiesAtRandom) {
  g_Player.X = 14;
  g_Player.Y = 14;
  for (const int32_t r : {1, 2}) {
    SCOPED_TRACE(r);
    Random(r);
    Game_Character a = At(10, 10);
    // Both distances are 4. A draw of 1 makes it 5 down against 4 across, so Y moves; with a draw
    // of 2, X moves.
    a.StepTowardHero();
    EXPECT_EQ(a.Y, r == 1 ? 11 : 10) << "odd: the vertical distance counts one more";
    EXPECT_EQ(a.X, r == 1 ? 10 : 11);
  }
}

TEST_F(CompoundMovesTest, ApproachingAcrossALoopingEdgeAndAimingAtPixelOffsets) {
  MapSize(30, 15);
  g_MapState.loopX = 1;
  g_Player.X = 56;
  g_Player.Y = 10;
  Game_Character a = At(2, 10);
  a.StepTowardHero();
  EXPECT_EQ(a.X, 1) << "six half tiles round the edge, not 54 across the map";

  // A target standing a quarter tile or more off its cell counts as the
  // half tile to its right.
  g_MapState.loopX = 0;
  g_Player.Followers[0].X = 10;
  g_Player.Followers[0].Y = 20;
  g_Player.Followers[0].PixelOffsetX = 8;
  g_MapState.events.emplace_back();  // stepping toward characters needs a map with events
  Game_Character b = At(11, 10);
  // The -3 aims at Followers[0]. Its 8 px are a quarter of a 32 px tile, so it counts as standing
  // on 11, the column of b.
  b.StepToward(true, -3, 0);
  EXPECT_EQ(b.X, 11) << "the follower's aim lies straight below";
  EXPECT_EQ(b.Y, 11);
  Game_Character c = At(11, 10);
  c.StepToward(true, -9, 0);
  EXPECT_EQ(c.Y, 10) << "a follower beyond the party: no step";
}

TEST_F(CompoundMovesTest, JumpsFaceTheirWayAndNeedAFreeLanding) {
  Game_Character a = At(10, 10);
  a.Direction = 6;
  a.Jump(0, 0);
  EXPECT_EQ(a.Direction, 6);
  // The integer division keeps the frame count even, for two equal halves: a Speed of 4 would give
  // 11 / 2 * 2 = 10.
  EXPECT_EQ(a.JumpFramesLeft, (15 - a.Speed) / 2 * 2) << "a jump in place still lasts";

  Game_Character b = At(10, 10);
  b.Jump(0, -3);
  EXPECT_EQ(b.Direction, 8);
  EXPECT_EQ(b.Y, 7);
  EXPECT_EQ(b.JumpHalfFrames, (3 - b.Speed + 15) / 2);

  Wall(5, 6);
  Game_Character c = At(10, 10);
  // Two half tiles down is row 12, the upper half of the wall on tile (5, 6).
  c.Jump(0, 2);
  EXPECT_EQ(c.Direction, 2) << "it turned";
  EXPECT_EQ(c.Y, 10) << "but the landing is a wall";
  EXPECT_EQ(c.JumpFramesLeft, 0);

  Game_Character d = At(10, 10);
  d.Direction = 4;
  d.StepBackward();
  EXPECT_EQ(d.X, 11);
  EXPECT_EQ(d.Direction, 4) << "backward keeps the facing";
}

}  // namespace
}  // namespace narv

/*
 * Runs Game_Character a frame at a time and checks where it stands, which pattern it shows and
 * which way it faces. A test puts a character on the grid, sets its fields or calls a step, then
 * compares what Update leaves behind with numbers worked out by hand. X and Y count half tiles,
 * while DrawX and DrawY glide after them in quarter pixels, 64 to a half tile. Speed tables,
 * animation waits, options, the map view and the route stepper are global, so a change to them
 * reaches every character made afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "map/character_test_support.h"

namespace narv {
namespace {

// Both helpers advance the character they are given, so a second call goes on from the frame where
// the first one stopped.
class CharacterMotionTest : public test::CharacterMapTest {
 protected:
  // Frames of Update until the character stands on its grid position.
  static int FramesToArrive(Game_Character& c, int limit = 1000) {
    int frames = 0;
    // The limit ends the loop for a character that never arrives; the count returned is then the
    // limit itself and fails the comparison.
    while (c.IsMoving() && frames < limit) {
      c.Update();
      ++frames;
    }
    return frames;
  }
  // The patterns shown over `frames` frames, each change once.
  static std::vector<int> Patterns(Game_Character& c, int frames) {
    std::vector<int> seen;
    for (int i = 0; i < frames; ++i) {
      c.Update();
      // Only the last entry is compared, so a pattern that comes back later is listed again. The
      // pattern from before the first Update is missing unless that frame still shows it.
      if (seen.empty() || seen.back() != c.Pattern) seen.push_back(c.Pattern);
    }
    return seen;
  }
};

TEST_F(CharacterMotionTest, GlidesTakeTheFramesOfTheirSpeed) {
  struct Case {
    const char* what;
    int16_t speed;
    int32_t stepSize;
    bool hero;
    int frameStep;
    int frames;
  };
  // A tile is 128 units. At speed 3 a character covers 8 units a frame, so a tile takes 16 frames
  // and a half tile 8; at speed 0 it covers 1 unit, so a half tile takes 64.
  const Case cases[] = {
      {"speed 3: a tile in 16 frames", 3, 2, false, 1, 16},
      {"speed 3: a half tile in 8", 3, 1, false, 1, 8},
      {"the hero's table", 3, 2, true, 1, 16},
      {"speed 0: a quarter pixel a frame", 0, 1, false, 1, 64},
      {"speed 6", 6, 2, false, 1, 2},
      {"a frame step of 2 halves the frames", 3, 2, false, 2, 8},
      {"a speed above the table glides at its last entry", 9, 2, false, 1, 2},
      {"a speed below it at its first", -4, 1, false, 1, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_RunSettings.frameStep = c.frameStep;
    Game_Character ch = At(10, 10);
    ch.IsHero = c.hero ? 1 : 0;
    ch.Speed = c.speed;
    ch.StepSize = c.stepSize;
    ch.StepRight(true);
    EXPECT_EQ(FramesToArrive(ch), c.frames);
    EXPECT_EQ(ch.DrawX, 64 * ch.X);
    EXPECT_EQ(ch.Speed, c.speed) << "the stored value stays";
    // The cases share this global, and the hero check after the loop counts on a step of 1.
    g_RunSettings.frameStep = 1;
  }
  // The two tables differ by the speed shorts of the basic data.
  g_BasicData.settings[7] = 32;  // hero speed 3
  Game_Character hero = At(10, 10);
  hero.IsHero = 1;
  hero.StepSize = 2;
  hero.StepRight(true);
  EXPECT_EQ(FramesToArrive(hero), 4);
}

TEST_F(CharacterMotionTest, OneAxisSlowsWhileTheOtherStillMoves) {
  g_SystemState.party.diagonalSpeedPercentX = 50;
  Game_Character c = At(10, 10);
  c.StepSize = 2;
  c.StepDownRight(true);
  // Both axes have 128 units to go. The y axis takes 8 a frame and arrives in frame 16; x takes 4
  // for 15 frames and 8 in the sixteenth, 68 in all. The 60 left need seven full steps and a short
  // one, hence the 8 frames at the end.
  c.Update();
  EXPECT_EQ(c.DrawY, 640 + 8);
  EXPECT_EQ(c.DrawX, 640 + 4) << "half the step while y moves";
  for (int i = 0; i < 15; ++i) c.Update();
  EXPECT_EQ(c.DrawY, 640 + 128);
  EXPECT_EQ(c.DrawX, 640 + 15 * 4 + 8) << "the full step from the frame y arrives in";
  EXPECT_EQ(FramesToArrive(c), 8);
}

TEST_F(CharacterMotionTest, WalkingCyclesThePatternsAndRestReturnsToTheBase) {
  struct Case {
    const char* what;
    int patterns, looping;
    std::vector<int> cycle;
  };
  const Case cases[] = {
      {"three patterns", 3, 0, {1, 2, 1, 0, 1, 2, 1}},
      {"five patterns", 5, 0, {2, 3, 4, 3, 2, 1, 0, 1, 2, 3}},
      {"a looping cycle of three", 3, 1, {1, 2, 0, 1, 2, 0, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The framework sets the fixture up once per test, so the loop does it again by hand to give
    // each case a fresh start.
    TearDown();
    SetUp();
    g_BasicData.optionBytes[kOptionHeroPatterns] = static_cast<int8_t>(k.patterns);
    g_BasicData.optionBytes[kOptionLoopingPatterns] = static_cast<int8_t>(k.looping);
    Game_Character c = At(10, 10);
    c.Through = 1;
    c.AnimationSpeed = 0;  // a new pattern every frame the timer is above 0
    c.X = 30;             // a long walk
    // The cycle's first entry is the pattern shown before any Update, so there is one frame fewer
    // than entries, and that entry is erased from the expected list.
    const std::vector<int> seen = Patterns(c, static_cast<int>(k.cycle.size()) - 1);
    std::vector<int> expected = k.cycle;
    expected.erase(expected.begin());
    EXPECT_EQ(seen, expected);
    // Standing: back to the rest pattern once it stood for more than a frame.
    c.X = c.DrawX / 64;
    // The division drops the part of a half tile already walked: after 6 frames DrawX is 688,
    // which gives X = 10. DrawX must go back to 640 as well, or the character would still be
    // gliding and not at rest.
    c.DrawX = 64 * c.X;
    Patterns(c, 3);
    EXPECT_EQ(c.Pattern, c.BasePattern);
  }
}

TEST_F(CharacterMotionTest, AnimationFlagsChooseWhetherAndHowFastPatternsChange) {
  Game_Character plain = At(10, 10);
  plain.WalkingAnimation = 0;
  // Four half tiles are 256 units, 32 frames at 8 a frame, so the character is still gliding
  // through all 20 frames watched.
  plain.X = 14;
  EXPECT_EQ(Patterns(plain, 20), std::vector<int>{1}) << "neither flag: glides without animating";

  Game_Character stepper = At(10, 10);
  stepper.SteppingAnimation = 1;
  stepper.AnimationSpeed = 1;  // 6 frames: above them after 9 frames at 0.75
  // One change in 9 frames makes 7 changes in 64 frames, which with the starting pattern gives the
  // eight entries.
  const std::vector<int> seen = Patterns(stepper, 64);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 0, 1, 2, 1, 0})) << "standing, it animates forever";
  EXPECT_GT(stepper.IdleFrames, 60);

  Game_Character slow = At(10, 10);
  slow.AnimationSpeed = 99;  // read as the slowest entry, 84 frames
  slow.Through = 1;
  // The 30 half tiles take 240 frames, so the walk outlasts the 85 frames watched.
  slow.X = 40;
  EXPECT_EQ(Patterns(slow, 84), std::vector<int>{1});
  // The timer has to rise above the wait, not just reach it: after 84 frames the old pattern still
  // stands, and frame 85 brings the next.
  EXPECT_EQ(Patterns(slow, 1), std::vector<int>{2});
  EXPECT_EQ(slow.AnimationSpeed, 99) << "the stored value stays";
}

TEST_F(CharacterMotionTest, FivePatternsShortenTheWaitsOncePerRun) {
  g_BasicData.optionBytes[kOptionHeroPatterns] = 5;
  Game_Character c;
  // The waits are shortened by the first Update that finds five patterns set, not when the option
  // is written, so one has to run before the table is read.
  c.Update();
  const int32_t waits[] = {0, 3, 5, 8, 12, 40, 63};
  for (int i = 0; i < kSpeedCount; ++i) EXPECT_EQ(AnimationWait(i), waits[i]) << i;
  c.Update();
  EXPECT_EQ(AnimationWait(6), 63) << "not shortened twice";
  EXPECT_EQ(AnimationWait(-1), 0);
  // The waits are shared by all characters; the reset brings the last entry back from 63 to 84.
  ResetCharacterTables();
  EXPECT_EQ(AnimationWait(6), 84);
}

TEST_F(CharacterMotionTest, AJumpGlidesAlongItsArcAndLands) {
  Game_Character c = At(10, 10);
  // A jump over 4 half tiles at speed 3: 2 x ((4 - 3 + 15) / 2) frames.
  c.X += 4;
  // The half is 8 frames and the whole jump 16, in which DrawX has to cover 4 x 64 = 256 units.
  c.JumpHalfFrames = (4 - 3 + 15) / 2;
  c.JumpFramesLeft = 2 * c.JumpHalfFrames;
  const int32_t ground = c.GroundScreenY();
  std::vector<int32_t> heights;
  int frames = 0;
  while (c.JumpFramesLeft > 0) {
    c.Update();
    heights.push_back(ground - c.ScreenY(false));
    ++frames;
  }
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(c.DrawX, 64 * 14) << "lands exactly";
  // The index counts from 0 and the frames from 1, hence the + 1 below.
  const auto top = std::max_element(heights.begin(), heights.end()) - heights.begin();
  EXPECT_EQ(top + 1, 8) << "highest after 8 frames";
  // After 8 frames the frames left equal the half, so the arc is 3 x (0 - 64) / 5 = -38, which is
  // 38 pixels up. With no frames left it is 3 x (64 - 64) / 5 = 0, the ground again.
  EXPECT_EQ(heights[7], 3 * 64 / 5);
  EXPECT_EQ(heights.back(), 0);
  EXPECT_EQ(c.GroundScreenY(), ground) << "the ground line ignores the arc";
}

// The jump arc, 3 x (a^2 - half^2) / step, against the same worked out in
// 128 bits, over the extremes a save may hold; the arc is held to the int
// range, and so is the place it moves. Its product is taken in 64 bits
// while it fits: 1,753,413,056 frames with no half is the longest jump
// that does, one frame more the shortest that does not, and neither may
// wrap round to an arc of the other sign.
TEST_F(CharacterMotionTest, TheJumpArcIsHeldForEveryFrameCountASaveHolds) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  Game_Character c = At(10, 10);
  // Read while the character stands, so that the expected values can add the arc to it.
  const int32_t ground = c.ScreenY(false);
  c.JumpHalfFrames = 0;
  c.JumpFramesLeft = 1753413056;
  EXPECT_EQ(c.ScreenY(false), kMax) << "the longest jump whose product fits 64 bits";
  c.JumpFramesLeft = 1753413057;
  EXPECT_EQ(c.ScreenY(false), kMax) << "the shortest jump whose product does not";

  const int32_t counts[] = {kMin, kMin + 1, -8, -1, 0, 1, 8, 1753413056, 1753413057, kMax - 1, kMax};
  for (const int32_t left : counts) {
    for (const int32_t half : counts) {
      c.JumpFramesLeft = left;
      c.JumpHalfFrames = half;
      const __int128 a = left > half ? __int128{left} - half : __int128{half} - left;
      const __int128 arc = 3 * (a * a - __int128{half} * half) / (160 / 32);
      // The arc is held first and the sum held again. The order shows at the low end: an arc below
      // the range becomes kMin and ends at kMin + ground, not at kMin.
      const __int128 lifted = (arc > kMax ? kMax : arc < kMin ? kMin : arc) + ground;
      const int32_t expected = lifted > kMax ? kMax : lifted < kMin ? kMin : static_cast<int32_t>(lifted);
      EXPECT_EQ(c.ScreenY(false), expected) << left << " " << half;
    }
  }
}

TEST_F(CharacterMotionTest, ShakesSwingBackAndForthForTheirCount) {
  Game_Character c = At(10, 10);
  c.ShakeAmplitudeX = 6;
  c.ShakeHalfPeriod = 3;
  c.ShakeCount = 3;
  c.ShakePhase = 6;
  std::vector<int> sides;
  for (int i = 0; i < 40; ++i) {
    c.Update();
    const int side = c.ShakeOffsetX > 0 ? 1 : c.ShakeOffsetX < 0 ? -1 : 0;
    // Frames in the middle, with an offset of 0, are skipped, so the list holds one entry for each
    // swing.
    if (side != 0 && (sides.empty() || sides.back() != side)) sides.push_back(side);
    EXPECT_LE(std::abs(c.ShakeOffsetX), 6);
  }
  EXPECT_EQ(sides, (std::vector<int>{1, -1, 1})) << "right, left, right";
  EXPECT_EQ(c.ShakeCount, 0);
  EXPECT_EQ(c.ShakeOffsetX, 0);

  c.ShakeCount = 100'000;
  c.ShakePhase = 0;
  for (int i = 0; i < 500; ++i) c.Update();
  EXPECT_GE(c.ShakeCount, 100'000) << "endless";
  c.ShakeHalfPeriod = 0;  // a half period of 0 swings as one of 1
  // No value is checked after this call; it has to return, where an integer division by the half
  // period of 0 could end the run.
  c.Update();
}

TEST_F(CharacterMotionTest, ScreenPositionsFollowTheViewAndWrapOnLoopingMaps) {
  // The map is 1280 x 960 pixels, at 16 pixels to a half tile. These are the amounts added or
  // taken off when a position wraps below.
  MapSize(40, 30);
  Game_Character c = At(10, 10);
  c.Height = 5;
  EXPECT_EQ(c.ScreenX(true), 10 * 16 + 16);
  EXPECT_EQ(c.ScreenY(true), 10 * 16 + 32 - 5);
  EXPECT_EQ(c.GroundScreenY(), 10 * 16 + 32);
  g_MapState.displayX = 4 * 100;
  // 202 quarter pixels are 50.5 pixels; 192 - 50.5 = 141.5 is rounded up to 142.
  g_MapState.displayY = 4 * 50 + 2;  // part of a pixel: rounded up
  EXPECT_EQ(c.ScreenX(true), 176 - 100);
  EXPECT_EQ(c.GroundScreenY(), 192 - 50);
  c.ShakeOffsetX = 3;
  EXPECT_EQ(c.ScreenX(true), 176 - 100 + 3);
  c.ShakeOffsetX = 0;

  // The view shows map pixels 700 to 1340 of a 1280 pixel wide looping map.
  g_MapState.loopX = 1;
  g_MapState.displayX = 4 * 700;
  Game_Character left = At(0, 10);
  EXPECT_EQ(left.ScreenX(true), 16 - 700 + 1280) << "drawn at the right end";
  EXPECT_EQ(left.ScreenX(false), 16 - 700);
  g_MapState.displayX = 0;
  Game_Character far = At(78, 10);
  // 78 x 16 + 16 = 1264 lies right of the view, so one map width is taken off and the character
  // stands at -16, just past the left edge.
  EXPECT_EQ(far.ScreenX(true), 78 * 16 + 16 - 1280) << "beyond the view's right side it comes round";

  g_MapState.loopY = 1;
  g_MapState.displayY = 0;
  Game_Character low = At(10, 59);
  EXPECT_EQ(low.GroundScreenY(), 59 * 16 + 32 - 960) << "below the map's end it comes round to the top";
}

TEST_F(CharacterMotionTest, FaceAngleTurnsEightDirectionChipsOnly) {
  struct Case {
    int32_t dx, dy;
    int16_t facing;
  };
  // Facings are laid out as on a number pad, with y growing downwards. Equal distances give a
  // diagonal, while an axis three times the other wins alone: (-3, 1) faces 4 and (1, -3) faces 8.
  // No distance at all faces 8.
  const Case cases[] = {{1, -1, 9}, {-3, 1, 4}, {0, 0, 8}, {0, 5, 2},  {5, 0, 6},
                        {-5, 0, 4}, {-1, -1, 7}, {1, 1, 3}, {-1, 1, 1}, {1, -3, 8}};
  for (const Case& c : cases) {
    Game_Character ch;
    ch.EightDirectionChip = 1;
    // No case expects 5, so a direction left untouched would show.
    ch.Direction = 5;
    ch.IdleFrames = 9;
    ch.FaceAngle(c.dx, c.dy);
    EXPECT_EQ(ch.Direction, c.facing) << c.dx << "," << c.dy;
    EXPECT_EQ(ch.IdleFrames, 0);
  }
  Game_Character four;
  four.EightDirectionChip = 0;
  four.FaceAngle(1, 0);
  EXPECT_EQ(four.Direction, 2);
  Game_Character fixed;
  fixed.EightDirectionChip = 1;
  fixed.DirectionFix = 1;
  fixed.FaceAngle(1, 0);
  EXPECT_EQ(fixed.Direction, 2);
}

TEST_F(CharacterMotionTest, RouteWaitsCountDownBeforeForcedRoutesStep) {
  // The stepper is a lambda without captures, so it can reach only a static list, which outlives
  // the test and is therefore cleared first.
  static std::vector<int32_t> stepped;
  stepped.clear();
  SetForcedRouteStepper([](Game_Character& c) { stepped.push_back(c.Id); });
  Game_Character e = At(10, 10);
  e.ForcedRouteActive = 1;
  e.RouteWait = 2;
  Game_Character hero = At(12, 10);
  hero.IsHero = 1;
  hero.Id = kHeroId;
  hero.ForcedRouteActive = 1;
  // The wait of 2 uses up the first two frames, so the event steps in the third and fourth. The
  // hero has no wait and still adds nothing to the list.
  for (int i = 0; i < 4; ++i) {
    e.Update();
    hero.Update();
  }
  SetForcedRouteStepper(nullptr);
  EXPECT_EQ(stepped, (std::vector<int32_t>{7, 7})) << "two frames of wait, then a step each frame; not the hero";
}

}  // namespace
}  // namespace narv

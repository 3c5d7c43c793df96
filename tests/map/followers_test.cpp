// The hero's five followers: a line that replays the hero's steps, the
// in-step mode, gathering and the bounded pixel trails.
#include <gtest/gtest.h>

#include "map/character_test_support.h"
#include "map/game_player.h"
#include "map/map_state.h"
#include "state/game_state.h"

namespace narv {
namespace {

class FollowersTest : public test::CharacterMapTest {
 protected:
  void SetUp() override {
    CharacterMapTest::SetUp();
    g_Player = Game_Player();
    g_Player.SetPosition(2, 7, 0);  // half tile (4, 14)
    g_Player.GatherFollowers();
  }
  // One frame: the hero steps right (or not), then the followers follow.
  static void Frame(bool step) {
    if (step) g_Player.StepRight(true);
    g_Player.Update({});
    g_Player.UpdateFollowers();
  }
  static std::vector<int32_t> FollowerXs() {
    std::vector<int32_t> xs;
    for (const Game_Character& f : g_Player.Followers) xs.push_back(f.X);
    return xs;
  }
};

TEST_F(FollowersTest, FiveFollowersWalkInALineBehindTheHero) {
  ASSERT_EQ(g_Player.Followers.size(), 5u);
  EXPECT_EQ(FollowerXs(), (std::vector<int32_t>{4, 4, 4, 4, 4})) << "gathered on the hero";
  EXPECT_EQ(g_Player.StepTrail.size(), 100u);
  struct Row {
    int step;
    std::vector<int32_t> xs;
  };
  // Gap 2: follower 1 starts with the hero's third step and repeats its
  // first; each follower stays two steps behind the one before.
  const Row rows[] = {
      {1, {4, 4, 4, 4, 4}}, {2, {4, 4, 4, 4, 4}}, {3, {5, 4, 4, 4, 4}}, {4, {6, 4, 4, 4, 4}},
      {5, {7, 5, 4, 4, 4}}, {12, {14, 12, 10, 8, 6}},
  };
  int steps = 0;
  for (const Row& r : rows) {
    while (steps < r.step) {
      Frame(true);
      ++steps;
    }
    SCOPED_TRACE(r.step);
    EXPECT_EQ(g_Player.X, 4 + r.step);
    EXPECT_EQ(FollowerXs(), r.xs);
    EXPECT_EQ(g_Player.StepTrail.size(), 100u) << "one entry in front, one dropped";
  }

  // Gathering puts every follower back on the hero.
  g_Player.GatherFollowers();
  EXPECT_EQ(FollowerXs(), (std::vector<int32_t>(5, g_Player.X)));
  for (const Game_Character& f : g_Player.Followers) EXPECT_EQ(f.DrawX, g_Player.DrawX);
}

TEST_F(FollowersTest, InStepAllFollowersRepeatTheHerosStepAtOnce) {
  for (Game_Character& f : g_Player.Followers) f.X = 0;
  g_Player.FollowInStep = 1;
  Frame(true);
  EXPECT_EQ(FollowerXs(), (std::vector<int32_t>(5, 1)));
  EXPECT_EQ(g_Player.StepTrail.size(), 100u) << "the step trail is neither extended nor cut";

  // The pixel trails grow by a pair per frame of pixel movement, but keep
  // only what the followers can read.
  for (int i = 0; i < 200; ++i) {
    g_Player.PixelTrailX.insert(g_Player.PixelTrailX.begin(), 1);
    g_Player.PixelTrailY.insert(g_Player.PixelTrailY.begin(), 0);
    g_Player.PixelTrailPushed = 1;
    g_Player.UpdateFollowers();
  }
  EXPECT_LE(g_Player.PixelTrailX.size(), 18u * 2 + 1);
  EXPECT_EQ(g_Player.PixelTrailX.size(), g_Player.PixelTrailY.size());
}

TEST_F(FollowersTest, FollowersStandStillWhenTheyDoNotCopyTheHero) {
  g_SystemState.party.followersCopyHero = 0;
  g_SystemState.party.followerShadowNumbers = {-1, -2, 7, -1, -1};
  g_SystemState.party.partyShadowNumber = 3;
  for (int i = 0; i < 8; ++i) Frame(true);
  EXPECT_EQ(FollowerXs(), (std::vector<int32_t>(5, 4)));
  EXPECT_EQ(g_Player.Followers[0].ExtraBytes[0], 3);
  EXPECT_EQ(g_Player.Followers[1].ExtraBytes[0], 255) << "below -1: no shadow";
  EXPECT_EQ(g_Player.Followers[2].ExtraBytes[0], 7);
}

}  // namespace
}  // namespace narv

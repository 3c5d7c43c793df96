/*
 * Checks the order in which map rows and characters are handed out for drawing. Reset sorts the
 * cast into buckets by height on the map, in three passes, and Next then gives one code per call
 * for a y offset until kDrawCodeEnd. The tests either drain the queue and compare the codes or
 * look into its buckets directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/draw_order.h"

namespace narv {
namespace {

// The end code is part of the result, so the last real code is the one before it. The guard turns
// a queue that never ends into a failure instead of a hang.
std::vector<int> Drain(DrawOrderQueue& q, int y) {
  std::vector<int> codes;
  for (int guard = 0; guard < 10000; ++guard) {
    const int c = q.Next(y);
    codes.push_back(c);
    if (c == kDrawCodeEnd) return codes;
  }
  ADD_FAILURE() << "the queue never ended";
  return codes;
}

// Row codes count downwards from the base, so Row(-2) lies above it.
int Row(int r) { return kDrawCodeRowBase - r; }

// The height is an eighth of the tile for 16, 32 and 40; 48 and 24 give 4, as 32 does.
TEST(DrawOrderQueueTest, BucketHeightsFollowTheTileSize) {
  struct Case {
    int byte, height;
  };
  for (const Case c : {Case{16, 2}, Case{32, 4}, Case{40, 5}, Case{48, 4}, Case{24, 4}}) {
    EXPECT_EQ(DrawOrderQueue::BucketHeightFor(c.byte), c.height) << c.byte;
  }
}

// Without characters the queue is the upper tile rows top to bottom, one
// after every eighth bucket, aligned to the y offset.
TEST(DrawOrderQueueTest, TileRowsAlignToTheOffset) {
  DrawOrderQueue q;
  DrawOrderView view;  // a 15-row map: two extra tiles of buckets
  q.Reset(view, {});
  EXPECT_EQ(q.passes[1].size(), 8u * 16 + 16 + 1);
  const std::vector<int> at0 = Drain(q, 0);
  ASSERT_GE(at0.size(), 4u);
  EXPECT_EQ(at0[0], Row(-2)) << "the row above the map";
  EXPECT_EQ(at0[1], Row(0));
  EXPECT_EQ(at0[2], Row(1));
  EXPECT_EQ(at0.back(), kDrawCodeEnd);
  EXPECT_EQ(at0[at0.size() - 2], Row(17));

  view.loopsVertically = true;
  q.Reset(view, {});
  EXPECT_EQ(q.Next(0), Row(14)) << "a looping map wraps the row above it";

  view.loopsVertically = false;
  q.Reset(view, {});
  EXPECT_EQ(q.Next(8), Row(0)) << "offset 8: the first row is due after bucket 6";
  EXPECT_EQ(q.bucketIndex, 7);
  q.Reset(view, {});
  EXPECT_EQ(q.Next(40), Row(1)) << "offset 40: one tile and a bucket down";
}

// At y 100 the bucket is 100 / 4 = 25, which falls between Row(2) and Row(3). Inside it the order
// is event, followers from last to first, then hero.
TEST(DrawOrderQueueTest, CharactersInterleaveByDepthAndPass) {
  DrawOrderQueue q;
  DrawOrderView view;
  DrawOrderCast cast;
  cast.events = {{0, 100, 32, true, false},   // through: pass 0
                 {1, 100, 32, false, false},  // pass 1, bucket 25
                 {2, 40, 32, false, true},    // topmost: pass 2
                 {3, 0, 0, false, false}};
  cast.followers = {{-11, 100, 32}, {-12, 100, 32}};
  DrawOrderCharacter hero{kDrawCodeHero, 100, 32};
  cast.hero = &hero;
  q.Reset(view, cast);
  const std::vector<int> codes = Drain(q, 0);
  const std::vector<int> head = {0, 3, Row(-2), Row(0), Row(1), Row(2), 1, -12, -11, kDrawCodeHero, Row(3)};
  ASSERT_GE(codes.size(), head.size() + 2);
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + head.size()), head);
  EXPECT_EQ(codes[codes.size() - 2], 2) << "topmost after the last tile row";
}

TEST(DrawOrderQueueTest, TheChipCellHeightWidensTheScreenTest) {
  DrawOrderQueue q;
  DrawOrderView view;
  view.mapHeight = 40;
  DrawOrderCast cast;
  // y is 560 here, and 560 / 4 = 140. Both events stand there, but only the one with a cell 64
  // high still reaches the screen.
  const int below = (17 * 8 + 4) * 4;  // bucket 140, past 17 rows of screen
  cast.events = {{0, below, 0}, {1, below, 64}};
  q.Reset(view, cast);
  EXPECT_TRUE(q.passes[1][140] == std::vector<int>{1});

  DrawOrderCharacter hero{kDrawCodeHero, -50, 0};
  cast.events.clear();
  cast.hero = &hero;
  q.Reset(view, cast);
  EXPECT_TRUE(q.passes[1][0] == std::vector<int>{kDrawCodeHero}) << "the hero is always placed, at 0 or below";
}

TEST(DrawOrderQueueTest, ZoomAndTileImageModeShiftTheBuckets) {
  DrawOrderQueue q;
  DrawOrderView view;
  view.zoomed = true;
  view.zoomPercent = 0;  // counts as 1
  view.mapHeight = 100;
  q.Reset(view, {});
  EXPECT_EQ(view.rowMargin, -1);
  EXPECT_EQ(q.rowShift, 8);
  // With the percentage taken as 1 this is 48000 / 32 = 1500, plus 201.
  EXPECT_EQ(q.rowsToDraw, 480 * 100 / 32 + 200 + 1);
  EXPECT_EQ(Drain(q, 0).back(), kDrawCodeEnd);

  DrawOrderView flat;
  flat.tileImageMode = 1;
  flat.rowMargin = -3;
  flat.zoomPercent = 200;
  q.Reset(flat, {});
  EXPECT_EQ(q.rowShift, 24);
  // At 200 percent 240 pixels of map fit the height: 240 / 32 = 7 whole rows, plus 2.
  EXPECT_EQ(q.rowsToDraw, 480 * 100 / 200 / 32 + 1 + 1);
}

}  // namespace
}  // namespace narv

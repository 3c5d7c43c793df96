/*
 * Checks whether a map lets a character stand or step somewhere, and which tag or counter it finds
 * there. The tests put tile values into the layers of one MapState; a value leads to an index, and
 * the index to an attribute word and a tag. Queries take half-tile coordinates, two per tile on
 * each axis, while Put takes whole tiles. The fixture's ground is free, so a refusal comes from a
 * tile the test placed, a map edge or an index outside the table.
 */
#include <gtest/gtest.h>

#include "data/basic_data.h"
#include "map/map_state.h"

namespace narv {
namespace {

// Values from 100,000 up are autotiles: value / 100,000 - 1 is the attribute index, so this one
// has index 0.
constexpr int32_t kEmpty = 100'000;  // autotile 1: no tile here
// Plain tile numbers; each finds its word kAutotileSlots places further on, behind the autotiles.
constexpr int32_t kFree = 0, kWall = 1, kRightEdge = 2, kAbove = 3, kBridgeOver = 4, kLowerRight = 5,
                  kCounter = 6, kFreeAbove = 7;

// A map of plain tiles whose attribute words the table below gives.
class PassabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A map id of -1 means no map, and tag and counter queries then find nothing, so the fixture
    // needs a real id.
    m_.currentMapId = 1;
    Size(4, 3);
    // The eight extra words belong to plain tiles 0 to 7. kFree keeps the word 0, which blocks
    // nothing.
    m_.tileAttributes.assign(kAutotileSlots + 8, 0);
    Word(kWall, kTileWall);
    Word(kRightEdge, kTileBlockRight);
    Word(kAbove, kTileAbove);
    Word(kBridgeOver, kTilePassThrough);
    // Together with kTileQuarters, kTileBlockDown marks the lower-right quarter of the tile as
    // blocked.
    Word(kLowerRight, kTileQuarters | kTileBlockDown);
    Word(kCounter, kTileCounter);
    Word(kFreeAbove, kTileAbove | kTilePriority);
    m_.tileTags.assign(m_.tileAttributes.size(), 0);
  }
  void Size(int w, int h) {
    m_.map.info.width = w;
    m_.map.info.height = h;
    m_.map.ResetLayers(w, h);
    // Layers are indexed by column first, then row. Just the bottom layer is filled with free
    // ground here; the upper two stay as ResetLayers leaves them.
    for (auto& column : m_.map.layers[0]) column.assign(static_cast<size_t>(h), kFree);
  }
  void Word(int tile, int32_t word) { m_.tileAttributes[static_cast<size_t>(kAutotileSlots + tile)] = word; }
  void Put(int layer, int tx, int ty, int32_t value) {
    m_.map.layers[static_cast<size_t>(layer)][static_cast<size_t>(tx)][static_cast<size_t>(ty)] = value;
  }

  MapState m_;
};

TEST_F(PassabilityTest, TileValuesNameAttributeIndices) {
  Put(0, 1, 0, 7);
  Put(1, 1, 0, 100'004);
  Put(2, 1, 0, 3'200'000);
  // Plain tile 7 follows the 32 autotile slots: 32 + 7 = 39.
  EXPECT_EQ(m_.TileIndexAt(2, 0, 0), 39);
  EXPECT_EQ(m_.TileIndexAt(3, 1, 1), 0) << "autotile 1";
  EXPECT_EQ(m_.TileIndexAt(2, 1, 2), 31) << "autotile 32";
  // The map is 8 x 6 half cells, so x = -6 becomes 2 and y = 6 becomes 0, which is tile (1, 0)
  // again.
  EXPECT_EQ(m_.TileIndexAt(-6, 6, 0), 39) << "wrapped whether or not the map loops";
  MapState none;
  none.map.info.width = 0;
  // A map without width has no cell to wrap into; the answer is -1 and no division by zero takes
  // place.
  EXPECT_EQ(none.TileIndexAt(0, 0, 0), -1);
}

TEST_F(PassabilityTest, LayersFromTheTopWithEmptyCellsAndPassThroughTiles) {
  struct Case {
    const char* what;
    int32_t layer0, layer1, layer2;
    bool canPass, passableAt;
  };
  // The topmost tile that is neither empty nor pass-through decides, which is why the free bridge
  // hides the wall below it. The two queries part at the drawn-above tile over a wall: CanPass
  // accepts it, IsPassableAt does not.
  const Case cases[] = {
      {"empty cell in layer 2 over a wall in layer 1", kFree, kWall, kEmpty, false, false},
      {"empty cell in layer 2 over a free tile in layer 1", kWall, kFree, kEmpty, true, true},
      {"pass-through tile over a wall", kFree, kWall, kBridgeOver, false, false},
      {"bridge (no pass-through) over water", kWall, kEmpty, kFree, true, true},
      {"drawn-above tile over a wall", kFree, kWall, kAbove, true, false},
      {"drawn-above tile over free ground", kWall, kFree, kFreeAbove, true, true},
      {"only empty cells", kEmpty, kEmpty, kEmpty, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(0, 1, 1, c.layer0);
    Put(1, 1, 1, c.layer1);
    Put(2, 1, 1, c.layer2);
    Put(0, 2, 1, c.layer0);
    Put(1, 2, 1, c.layer1);
    Put(2, 2, 1, c.layer2);
    // Feet on half-tile row 3 (tile row 1), columns 2 and 3 (tile 1).
    EXPECT_EQ(m_.CanPass(2, 2, 0, 1, false), c.canPass);
    EXPECT_EQ(m_.IsPassableAt(2, 2), c.passableAt);
  }
}

TEST_F(PassabilityTest, HalfTileStepsCrossOnlyTheEdgeOfTheTileTheyLeave) {
  Put(0, 1, 0, kRightEdge);  // half columns 2 and 3
  struct Case {
    int x, direction, stepSize;
    bool pass;
  };
  // Direction 6 is right, 4 left and 0 no movement. The feet cover columns x and x + 1. From x = 3
  // the left foot leaves tile 1 over its blocked right edge. From x = 1 the left foot crosses the
  // free edge of tile 0, and the right foot moves from column 2 to 3 inside tile 1. With step size
  // 2 the edge bit counts wherever a foot stands.
  const Case cases[] = {
      {2, 6, 1, false},  // inside the tile: crosses its right edge
      {3, 6, 1, false},  // left column in the tile: crosses its right edge
      {1, 6, 1, true},   // right column in the tile: crosses the left tile's edge
      {2, 4, 1, true},   // the left edge is free
      {3, 4, 1, true},
      {1, 6, 2, false},  // whole-tile steps: every edge bit under the feet counts
      {2, 0, 1, true},   // standing there is allowed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m_.CanPass(c.x, 0, c.direction, c.stepSize, false), c.pass)
        << "x " << c.x << " direction " << c.direction << " step " << c.stepSize;
  }
}

TEST_F(PassabilityTest, QuarterBlocks) {
  Put(0, 1, 0, kLowerRight);  // only the lower-right quarter (half cell 3, 1) is blocked
  EXPECT_FALSE(m_.CanPass(2, 0, 0, 2, false)) << "whole-tile steps: the tile blocks entirely";
  // The feet are on row y + 1, here half cells (2, 1) and (3, 1), and the second is the blocked
  // one.
  EXPECT_FALSE(m_.CanPass(2, 0, 6, 1, false)) << "the right foot is on the blocked quarter";
  EXPECT_TRUE(m_.CanPass(1, 0, 6, 1, false)) << "only the left foot is on the tile, on a free quarter";
  // With y = -1 the feet are on row 0, above the blocked quarter. The last argument marks the tall
  // character, who may have the upper half outside the map.
  EXPECT_TRUE(m_.CanPass(2, -1, 2, 1, true)) << "a tall character's feet are on the upper quarters";
  EXPECT_FALSE(m_.IsPassableAt(3, 1));
  EXPECT_TRUE(m_.IsPassableAt(2, 1));
  EXPECT_TRUE(m_.IsPassableAt(3, 0));
}

TEST_F(PassabilityTest, MapEdgesAndLooping) {
  EXPECT_FALSE(m_.CanPass(-1, 0, 0, 1, false));
  EXPECT_FALSE(m_.CanPass(7, 0, 0, 1, false)) << "the right foot would be outside";
  // The last place that fits: feet on columns 6 and 7 and row 5, the highest of the 8 x 6 half
  // cells.
  EXPECT_TRUE(m_.CanPass(6, 4, 0, 1, false));
  EXPECT_FALSE(m_.CanPass(0, 5, 0, 1, false));
  EXPECT_FALSE(m_.CanPass(0, -1, 0, 1, false));
  EXPECT_TRUE(m_.CanPass(0, -1, 0, 1, true)) << "a tall character may stand half a tile above the map";
  EXPECT_FALSE(m_.IsPassableAt(8, 0));
  EXPECT_TRUE(m_.IsPassableAt(7, 5));

  Put(0, 3, 0, kLowerRight);  // the last tile column
  m_.loopX = 1;
  EXPECT_EQ(m_.TileIndexAt(-1, 0, 0), kAutotileSlots + kLowerRight);
  EXPECT_FALSE(m_.IsPassableAt(-1, 1)) << "x = -1 is the right half of the last column";
  EXPECT_TRUE(m_.IsPassableAt(-2, 1));
  // x = -2 wraps to column 6, so the right foot is on half cell (7, 1), the blocked quarter.
  EXPECT_FALSE(m_.CanPass(-2, 0, 0, 1, false));
  EXPECT_TRUE(m_.CanPass(7, 4, 0, 1, false)) << "the right foot wraps to column 0";
  EXPECT_FALSE(m_.CanPass(0, 5, 0, 1, false)) << "the map does not loop vertically";
}

TEST_F(PassabilityTest, AttributeIndicesPastTheTableBlock) {
  // The table has 40 words. 32 + 500 lies past its end, and -40 further down gives 32 - 40 = -8,
  // before its start. Both count as blocked and neither may be read from the table.
  Put(0, 0, 0, 500);
  EXPECT_FALSE(m_.CanPass(0, 0, 0, 1, false));
  EXPECT_FALSE(m_.IsPassableAt(0, 0));
  Put(0, 0, 0, -40);
  EXPECT_FALSE(m_.CanPass(0, 0, 0, 1, false));
  EXPECT_FALSE(m_.IsPassableAt(0, 0));
  EXPECT_EQ(m_.TagAt(0, 0), 0);
}

TEST_F(PassabilityTest, TagsUnderTheFeet) {
  m_.tileTags[kAutotileSlots + 1] = 3;
  m_.tileTags[kAutotileSlots + 2] = 9;
  m_.tileTags[kAutotileSlots + 4] = 5;
  // TagAt(2, 2) looks at half row 3, tile row 1. Tag 3 in layer 2 ends the search there, so the
  // larger 9 in layer 1 plays no part.
  Put(2, 1, 1, 1);  // tag 3 in layer 2 (half columns 2 and 3)
  Put(2, 2, 1, 0);  // no tag beside it (half columns 4 and 5)
  Put(1, 1, 1, 2);  // tag 9 in layer 1 below
  EXPECT_EQ(m_.TagAt(2, 2), 3) << "the first layer with a tag answers";
  EXPECT_EQ(m_.TagAt(3, 2), 3) << "the larger of the two feet";
  Put(2, 2, 1, 4);
  // The feet are now on tiles with tags 3 and 5, and the larger wins.
  EXPECT_EQ(m_.TagAt(3, 2), 5);
  EXPECT_EQ(m_.TagAt(6, 0), 0);
  m_.currentMapId = -1;
  EXPECT_EQ(m_.TagAt(2, 2), 0) << "no map";
}

TEST_F(PassabilityTest, CountersBesideTheHero) {
  Put(1, 1, 1, kCounter);  // half cells (2..3, 2..3)
  g_BasicData = BasicDataRecord();
  // The option list must reach this index before the byte is written.
  g_BasicData.optionBytes.resize(kOptionWholeTileSteps + 1);
  g_BasicData.optionBytes[kOptionWholeTileSteps] = 0;
  // Half cell (4, 2) is itself outside the counter; its left neighbour (3, 2) is on it. From (5,
  // 2) the neighbour is column 4, still outside.
  EXPECT_TRUE(m_.IsCounterAt(4, 2)) << "half-tile movement: the cell to the left";
  EXPECT_TRUE(m_.IsCounterAt(2, 1)) << "the row below";
  EXPECT_FALSE(m_.IsCounterAt(5, 2));
  g_BasicData.optionBytes[kOptionWholeTileSteps] = 1;
  EXPECT_TRUE(m_.IsCounterAt(3, 3));
  EXPECT_FALSE(m_.IsCounterAt(4, 2)) << "whole-tile movement: the cell itself";
  m_.currentMapId = -1;
  EXPECT_FALSE(m_.IsCounterAt(3, 3));
  // The basic data is global and this fixture has no TearDown, so the test puts the defaults back
  // itself.
  g_BasicData = BasicDataRecord();
}

}  // namespace
}  // namespace narv

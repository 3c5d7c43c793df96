/*
 * Checks the loading of tile sets from bytes and from the data folder, and the turning of map chip
 * numbers into tile indices. Specs are encoded by the fixture writer and loaded into one list per
 * test. Older formats must end up in the same layout of 32 autotile slots followed by the ordinary
 * tiles. A load answers 1 or 0, and its message boxes are counted over the whole test, so the
 * expected counts add up.
 */
#include "data/tile_set.h"

#include <gtest/gtest.h>

#include "catalogue/message_catalogue.h"
#include "data/database.h"
#include "data/report_fake.h"
#include "fixture/game_folder_writer.h"
#include "fixture/map_writer.h"
#include "platform/testing.h"

namespace narv {
namespace {

using fixture::TileSetFile;
using fixture::TileSetSpec;

class TileSetTest : public test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Set after the base set-up, because that one resets the message catalogue.
    g_MessageLanguage = 1;
  }
  int Load(const TileSetFile& f) { return list_.LoadBytes(fixture::EncodeTileSets(f)); }
  int Boxes() const { return PlatformTest_LastMessageBox().count; }

  TileSetList list_;
};

TileSetSpec Set(const std::string& name, size_t autotiles, size_t tiles) {
  TileSetSpec s;
  s.name = name;
  // Each attribute is its stored index plus one, so a tile shows where it came from. Tags run from
  // 1 to 250 and then start again at 1. Neither is ever 0, which marks the slots the loader fills
  // in.
  for (size_t i = 0; i < autotiles + tiles; ++i) {
    s.tags.push_back(static_cast<uint8_t>(i % 250 + 1));
    s.attributes.push_back(static_cast<int32_t>(i + 1));
  }
  return s;
}

TEST_F(TileSetTest, NewListHoldsOneDefaultSet) {
  ASSERT_EQ(list_.sets.size(), 1u);
  const TileSet& t = list_.sets[0];
  ASSERT_EQ(t.tags.size(), 32u);
  EXPECT_EQ(t.tags[31], 31);
  EXPECT_EQ(t.attributes, std::vector<int32_t>(32, 0));
}

TEST_F(TileSetTest, OlderFormatsAreWidenedToThirtyTwoAutotileSlots) {
  struct Case {
    uint8_t version;
    size_t autotiles;  // slots the format stores
  };
  for (Case c : {Case{207, 8}, Case{208, 8}, Case{209, 16}, Case{210, 32}}) {
    SCOPED_TRACE(c.version);
    TileSetFile f;
    f.version = c.version;
    f.sets.push_back(Set("field", c.autotiles, 100));
    for (size_t i = 0; i < 32; ++i) f.sets[0].images[i] = "img" + std::to_string(i);
    ASSERT_EQ(Load(f), 1);
    // Version 207 counts as format 1 and 210 as format 4.
    EXPECT_EQ(g_TileSetFormatVersion, c.version - 206);
    const TileSet& t = list_.sets[0];
    // 32 autotile slots and 100 tiles, however few slots the file stored.
    ASSERT_EQ(t.attributes.size(), 132u);
    ASSERT_EQ(t.tags.size(), 132u);
    EXPECT_EQ(t.name, "field");
    for (size_t i = 0; i < 32; ++i) {
      const bool stored = i < c.autotiles;
      EXPECT_EQ(t.imageFiles[i], stored ? "img" + std::to_string(i) : "") << i;
      EXPECT_EQ(t.attributes[i], stored ? static_cast<int32_t>(i + 1) : 0) << i;
      EXPECT_EQ(t.tags[i], stored ? i % 250 + 1 : 0) << i;
    }
    // Ordinary tiles start at 32 after widening. With eight stored slots the first one was at
    // index 8, so it carries the attribute 9. Only the low byte is compared.
    for (size_t k = 0; k < 100; ++k) EXPECT_EQ(t.attributes[32 + k] & 0xFF, static_cast<int32_t>((c.autotiles + k + 1) & 0xFF));
  }
}

TEST_F(TileSetTest, AttributeWidthAndTheOldPassThroughFlag) {
  struct Case {
    uint8_t version;
    int32_t stored, loaded;
  };
  // A 207 attribute of 0x8F must come back as 143 and not as a negative number. In 208, a set
  // 0x100 brings 0x200 with it, so 0x110 loads as 0x310; 0x8 has no such bit and stays, and 209 is
  // taken as stored.
  for (Case c : {Case{207, 0x8F, 143}, Case{208, 0x110, 0x310}, Case{208, 0x100, 0x300}, Case{208, 0x8, 0x8},
                 Case{209, 0x110, 0x110}}) {
    SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.stored));
    TileSetFile f;
    f.version = c.version;
    const size_t autotiles = c.version == 209 ? 16 : 8;
    f.sets.push_back(Set("s", autotiles, 1));
    // The first tile behind the stored autotiles, which the loader moves to index 32.
    f.sets[0].attributes[autotiles] = c.stored;
    ASSERT_EQ(Load(f), 1);
    EXPECT_EQ(list_.sets[0].attributes[32], c.loaded);
  }
}

TEST_F(TileSetTest, ClosingAndCheckBytes) {
  TileSetFile f;
  f.sets = {Set("a", 32, 2), Set("b", 32, 3)};
  f.closing = 210;
  EXPECT_EQ(Load(f), 0);
  EXPECT_EQ(Boxes(), 1);
  EXPECT_EQ(PlatformTest_LastMessageBox().text, LocalizeMessage("タイルセットデータの読み込みに失敗しました"));
  f.closing = 207;
  // A wrong check byte, unlike a wrong closing byte, does not fail the load: the answer is 1 and
  // the second set still has its 32 + 3 tiles.
  f.sets[1].check = 7;
  EXPECT_EQ(Load(f), 1);
  EXPECT_EQ(Boxes(), 2);  // the check byte's message, and reading went on
  ASSERT_EQ(list_.sets.size(), 2u);
  EXPECT_EQ(list_.sets[1].attributes.size(), 35u);
}

TEST_F(TileSetTest, EveryFailureShowsOneBoxAndNeverCrashes) {
  TileSetFile good;
  good.sets = {Set("keep", 32, 1)};
  // A good load first, so that the refused one below can be seen to leave the old list in place.
  ASSERT_EQ(Load(good), 1);

  TileSetFile f = good;
  f.version = 211;
  EXPECT_EQ(Load(f), 0);
  EXPECT_EQ(Boxes(), 1) << "the game cannot go on without its tile sets";
  EXPECT_EQ(PlatformTest_LastMessageBox().text, LocalizeMessage("タイルセットデータの読み込みに失敗しました"));
  ASSERT_EQ(list_.sets.size(), 1u);
  EXPECT_EQ(list_.sets[0].name, "keep");

  std::vector<uint8_t> bytes = fixture::EncodeTileSets(good);
  // Low byte first, the four bytes make 0x0FFFFFFF, or 268435455 sets.
  bytes[11] = 0xFF;  // a count of millions of sets in a tiny file
  bytes[12] = 0xFF;
  bytes[13] = 0xFF;
  bytes[14] = 0x0F;
  EXPECT_EQ(list_.LoadBytes(bytes), 0);
  EXPECT_EQ(Boxes(), 2);
  bytes = fixture::EncodeTileSets(good);
  bytes.resize(bytes.size() - 5);
  EXPECT_EQ(list_.LoadBytes(bytes), 0);
  // Too short even to reach the count at byte 11. With the cut file above, it takes the boxes from
  // 2 to 4.
  EXPECT_EQ(list_.LoadBytes({1, 2, 3}), 0);
  EXPECT_EQ(Boxes(), 4);
}

TEST_F(TileSetTest, LoadReadsTheFileInTheDataFolder) {
  test::TempDir dir;
  fixture::GameFolderWriter out(dir.Path());
  g_DatabaseFolder = dir.Str() + "/";
  EXPECT_EQ(list_.Load(), 0);
  EXPECT_EQ(Boxes(), 1) << "a missing file shows the box too";
  TileSetFile f;
  f.sets = {Set("one", 32, 0), Set("two", 32, 0)};
  ASSERT_TRUE(out.Bytes("BasicData/TileSetData.dat", fixture::EncodeTileSets(f)));
  EXPECT_EQ(list_.Load(), 1);
  // Put back before the ASSERT below, which can leave the test early.
  g_DatabaseFolder = "Data/";
  ASSERT_EQ(list_.sets.size(), 2u);
  EXPECT_EQ(list_.sets[1].name, "two");
}

TEST_F(TileSetTest, ChipNumbersToTileIndices) {
  // Chips 0 to 7 keep their number, and from 8 on 24 is added to skip the autotile slots: 100
  // gives 124. Negative chips name autotiles as -chip - 3, so -11 gives 8 and -34 gives 31.
  for (auto [chip, index] : {std::pair{5, 5}, {0, 0}, {7, 7}, {8, 32}, {100, 124}, {-11, 8}, {-34, 31}}) {
    EXPECT_EQ(ConvertTileChipNumber(chip), index) << chip;
  }
  EXPECT_TRUE(test::Reporter().reports.empty());
  // -10 and -35 lie just outside the valid negative range. Each bad number falls back to tile 0
  // and leaves one report.
  for (int bad : {-5, -1, -10, -35, INT32_MIN, INT32_MAX}) EXPECT_EQ(ConvertTileChipNumber(bad), 0) << bad;
  ASSERT_EQ(test::Reporter().reports.size(), 6u);
  EXPECT_TRUE(test::Reporter().reports[0].flushSaves);
  EXPECT_NE(test::Reporter().reports[0].location.find("[-5]"), std::string::npos);
}

}  // namespace
}  // namespace narv

/*
 * Checks how VariableStore writes itself into a save record and reads it back. Expected records
 * are built by hand in the order the store uses: seed, map self variables, variable sets, string
 * variables, common self ints, common self strings. Such bytes go to a SaveReader set to a format
 * version and a text encoding, and the store's lists, the reader's position and its failure flag
 * are then compared. The global databases give a store its sizes, so they must be changed before
 * one is constructed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "data/common_event.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/save_text.h"
#include "data/text_helpers.h"
#include "fixture/database_writer.h"
#include "fixture/game_folder_writer.h"
#include "interpreter/variable_store.h"
#include "interpreter/variable_test_support.h"
#include "support/test_support.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

using test::HandBytes;

// Holds what a save round trip needs. The escape upgrade is registered through a global pointer
// but lives in this fixture, so TearDown has to clear the pointer before the object is destroyed.
class VariableSaveTest : public test::VariableTest {
 protected:
  void SetUp() override {
    VariableTest::SetUp();
    SetLegacyEscapeUpgrade(&upgrade_);
  }
  void TearDown() override {
    SetLegacyEscapeUpgrade(nullptr);
    ResetDataStreams();
    g_DatabaseFolder = "Data/";
    VariableTest::TearDown();
  }
  // Runs WriteSave twice, first only measuring and then producing bytes. Equal positions show that
  // a size taken from the first pass fits the second, so a field written in just one mode fails
  // here.
  std::vector<uint8_t> Write(VariableStore& store) {
    SaveWriter measure(SaveWriter::Mode::kMeasure);
    store.WriteSave(measure);
    SaveWriter out;
    store.WriteSave(out);
    EXPECT_EQ(out.Position(), measure.Position()) << "both passes agree";
    return out.TakeBytes();
  }
  // Keeps its own copy in bytes_, since callers pass temporaries and the reader is used long after
  // the call. The record carries neither version nor encoding, so both are set here.
  void Over(const std::vector<uint8_t>& bytes, int version, bool utf8 = true) {
    bytes_ = bytes;
    in_.emplace(bytes_);
    in_->SetFormatVersion(static_cast<int16_t>(version));
    in_->SetTextIsUtf8(utf8);
  }
  std::vector<uint8_t> bytes_;
  std::optional<SaveReader> in_;
  // A record with one string variable and one common-string area, its
  // strings counted in `width` bytes.
  static std::vector<uint8_t> WithStrings(const std::string& text, int width) {
    // Seed 77, no maps, one set holding the single value 5, one string, no common int area, then
    // one string area whose count is a single byte. The text appears twice, so both string paths
    // meet the same width, encoding and escapes.
    HandBytes r;
    r.I32(77).I32(0).I32(1).I32(1).I32(5).I32(1).Text(text, width).I32(0).I32(1).U8(1).Text(text, width);
    return r.b;
  }
  // Marks the texts it upgrades.
  struct MarkedUpgrade : LegacyEscapeUpgrade {
    std::string Upgrade(const std::string& s) override { return "upgraded:" + s; }
  } upgrade_;
};

TEST_F(VariableSaveTest, AFreshStoreIsWrittenFieldByField) {
  // Type 14 gives set 0 its length and type 16 gives set 2 its length. With type 16 emptied, sets
  // 1 to 9 are all empty, hence the nine zero counts after the 5,000 values.
  g_SystemDb.tables[14].rows.resize(5'000);
  g_SystemDb.tables[16].rows.clear();
  ResizeCommonEvents(3);
  VariableStore store;
  seed_ = 1234;
  HandBytes expected;
  expected.I32(1234).I32(0).I32(10).I32(5'000);
  for (int i = 0; i < 5'000; ++i) expected.I32(0);
  for (int i = 0; i < 9; ++i) expected.I32(0);
  // No string variables, then three areas for the three common events. The number of areas is an
  // int32, but an area's own count is one byte: 100 ints, or 5 strings further down.
  expected.I32(0).I32(3);
  for (int a = 0; a < 3; ++a) {
    expected.U8(100);
    for (int i = 0; i < 100; ++i) expected.I32(0);
  }
  expected.I32(3);
  for (int a = 0; a < 3; ++a) {
    expected.U8(5);
    for (int i = 0; i < 5; ++i) expected.Text("", 4);
  }
  EXPECT_EQ(Write(store), expected.b);
}

TEST_F(VariableSaveTest, EveryPartReadsBackFromTheCurrentFormat) {
  VariableStore& s = g_VariableStore;
  // 1,000,127 is event 12, slot 7 on the current map, and 1,000,003 is event 0, slot 3 on map 2.
  // 2,200,004 is entry 4 of set 2, and 15,000,107 is slot 7 of common event 1, a string slot.
  s.WriteInt(1'000'127, 11);
  currentMap_ = 2;
  s.WriteInt(1'000'003, 12);
  s.WriteInt(2'000'050, 13);
  s.WriteInt(2'200'004, 14);
  s.WriteString(3'000'002, nullptr, "abc");
  s.WriteInt(15'000'310, 15);
  s.WriteString(15'000'107, nullptr, "common");
  seed_ = 999;
  const std::vector<uint8_t> bytes = Write(s);

  VariableStore back;
  Over(bytes, 140);
  // A different seed, so that 999 can only come from the record. The second argument of ReadSave
  // decides whether the saved seed is applied.
  seed_ = 1;
  ASSERT_TRUE(back.ReadSave(*in_, true));
  EXPECT_EQ(in_->Position(), static_cast<int>(bytes.size()));
  EXPECT_EQ(seed_, 999) << "the seed is restored";
  EXPECT_EQ(back.MapSelfVariables, s.MapSelfVariables);
  EXPECT_EQ(back.VariableSets, s.VariableSets);
  EXPECT_EQ(back.StringVariables, s.StringVariables);
  EXPECT_EQ(back.CommonSelfInts, s.CommonSelfInts);
  EXPECT_EQ(back.CommonSelfStrings, s.CommonSelfStrings);

  VariableStore snapshot;
  Over(bytes, 140);
  seed_ = 1;
  ASSERT_TRUE(snapshot.ReadSave(*in_, false));
  EXPECT_EQ(seed_, 1) << "a snapshot leaves the generator alone";
}

TEST_F(VariableSaveTest, StringsAreReadByTheFormatOfTheSave) {
  struct Case {
    int version;
    int width;
    bool utf8;
    std::string stored, expected;
    const char* what;
  };
  const std::string sjis = Utf8ToCodePage("薬草", "jpn_jpn.932");
  // Below version 111 a string's length takes two bytes instead of four, and below 125 its escapes
  // are upgraded; the rows sit on both sides of each limit. The explicit length 6 in the last row
  // keeps the bytes behind the zero, where a plain literal would stop.
  const Case cases[] = {
      {140, 4, true, "abc", "abc", "the current form"},
      {125, 4, true, "abc", "abc", "taken as stored"},
      {124, 4, true, "abc", "upgraded:abc", "older escapes are upgraded"},
      {111, 4, true, "abc", "upgraded:abc", "the first format with int32 counts"},
      {110, 2, true, "abc", "upgraded:abc", "int16 counts"},
      {140, 4, false, sjis, "薬草", "a save without the UTF-8 letter is converted"},
      {110, 2, false, sjis, "upgraded:薬草", "converted before the upgrade"},
      {140, 4, true, std::string("a\0junk", 6), "a", "bytes behind the zero are skipped"},
  };
  for (const Case& c : cases) {
    VariableStore store;
    Over(WithStrings(c.stored, c.width), c.version, c.utf8);
    ASSERT_TRUE(store.ReadSave(*in_, false)) << c.what;
    EXPECT_EQ(in_->Position(), in_->Size()) << c.what;
    EXPECT_EQ(store.StringVariables.at(0), c.expected) << c.what;
    EXPECT_EQ(store.CommonSelfStrings.at(0).at(0), c.expected) << c.what;
  }
}

TEST_F(VariableSaveTest, ListsKeepTheLengthsOfTheCurrentData) {
  // Set 0 has 100 entries, set 2 five, four common events.
  auto record = [](int set0Values, int intAreas, int stringAreas) {
    HandBytes r;
    r.I32(1).I32(0).I32(1).I32(set0Values);
    for (int i = 0; i < set0Values; ++i) r.I32(i + 1);
    r.I32(0).I32(intAreas);
    for (int a = 0; a < intAreas; ++a) r.U8(2).I32(a).I32(a);
    r.I32(stringAreas);
    for (int a = 0; a < stringAreas; ++a) r.U8(1).Text("s" + std::to_string(a), 4);
    return r.b;
  };
  VariableStore store;
  // Stale values at the far ends: the load must turn them to 0 instead of leaving them in entries
  // the record does not cover.
  store.VariableSets[0][99] = 5;
  store.VariableSets[2][4] = 8;
  Over(record(50, 2, 7), 140);
  ASSERT_TRUE(store.ReadSave(*in_, false));
  ASSERT_EQ(store.VariableSets.size(), 10u) << "a save of one set keeps every set the IDs name";
  ASSERT_EQ(store.VariableSets[2].size(), 5u) << "a set the save lacks keeps its length";
  EXPECT_EQ(store.VariableSets[2][4], 0) << "and reads as saved empty";
  store.WriteInt(2'200'003, 9);
  EXPECT_EQ(store.ReadInt(2'200'003), 9);
  ASSERT_EQ(store.VariableSets[0].size(), 100u) << "a shorter saved set keeps the current length";
  EXPECT_EQ(store.VariableSets[0][49], 50);
  EXPECT_EQ(store.VariableSets[0][99], 0) << "entries past the saved ones are 0";
  ASSERT_EQ(store.CommonSelfInts.size(), 4u);
  EXPECT_EQ(store.CommonSelfInts[1].size(), 2u) << "saved areas take their saved length";
  EXPECT_EQ(store.CommonSelfInts[3].size(), 100u) << "areas the save lacks have 100 entries";
  ASSERT_EQ(store.CommonSelfStrings.size(), 7u) << "more saved areas than common events are all taken";
  EXPECT_EQ(store.CommonSelfStrings[6][0], "s6");

  VariableStore longer;
  Over(record(300, 0, 0), 140);
  ASSERT_TRUE(longer.ReadSave(*in_, false));
  EXPECT_EQ(longer.VariableSets[0].size(), 300u);
  EXPECT_EQ(longer.CommonSelfStrings[2].size(), 5u);
}

TEST_F(VariableSaveTest, RefusedCountsAndShortRecords) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool saveError;
  };
  // A count out of range makes ReadSave return false while the reader stays unfailed; a record
  // that runs out of bytes also marks the reader as failed. 0x10000000 entries of four bytes would
  // need 1 GiB, which this 16-byte record cannot hold.
  const Case cases[] = {
      {"a negative map count", HandBytes().I32(1).I32(-1).b, false},
      {"a set count of 10,000", HandBytes().I32(1).I32(0).I32(10'000).b, false},
      {"a common-int area count of 10,001", HandBytes().I32(1).I32(0).I32(0).I32(0).I32(10'001).b, false},
      {"a negative string count", HandBytes().I32(1).I32(0).I32(0).I32(-1).b, false},
      {"a record cut off in a string", HandBytes().I32(1).I32(0).I32(0).I32(1).I32(9).U8('a').b, true},
      {"a map count the save cannot hold", HandBytes().I32(1).I32(0x7FFFFFFF).b, true},
      {"a set longer than the save", HandBytes().I32(1).I32(0).I32(1).I32(0x10000000).b, true},
      {"no seed", HandBytes().I16(1).b, true},
  };
  for (const Case& c : cases) {
    VariableStore store;
    Over(c.bytes, 140);
    EXPECT_FALSE(store.ReadSave(*in_, false)) << c.what;
    EXPECT_EQ(in_->Failed(), c.saveError) << c.what;
  }
}

TEST_F(VariableSaveTest, TheStoreAndTheVariableDatabaseTogetherInEveryFormat) {
  // The variable database's definitions come from the current game's file.
  test::TempDir dir;
  fixture::GameFolderWriter game(dir.Path());
  fixture::DatabaseFile definitions;
  definitions.types.resize(4);
  definitions.types[3].fields = {{"count", false, 5, {}}, {"note", true, 0, {}}};
  ASSERT_TRUE(fixture::WriteDatabase(game, "BasicData/CDataBase", definitions));
  g_DatabaseFolder = dir.Str() + "/";
  g_VariableDb.tables[3].rows[4].strings[0] = "db text";
  g_VariableStore.WriteString(3'000'000, nullptr, "store text");
  g_VariableStore.WriteInt(1'103'000'400, 31);
  for (int version : {110, 124, 125, 140}) {
    // A save of this format: the strings of the store counted as it counts
    // them, the variable database in its one form.
    HandBytes store;
    const int width = version < 111 ? 2 : 4;
    store.I32(5).I32(0).I32(0).I32(1).Text("store text", width).I32(0).I32(0);
    SaveWriter out(store.b);
    out.Seek(static_cast<int>(store.b.size()));
    out.WriteByte(111);
    out.WriteInt32(static_cast<int32_t>(g_VariableDb.tables.size()));
    for (DbTable& t : g_VariableDb.tables) t.WriteSave(out);
    const std::vector<uint8_t> bytes = out.TakeBytes();

    VariableStore back;
    Database db;
    Over(bytes, version);
    // Both reads share one stream and their order is fixed: ReadSave must stop exactly at the
    // first byte of the database part, or ReadVariableDbFromSave starts in the wrong place.
    ASSERT_TRUE(back.ReadSave(*in_, false)) << version;
    ASSERT_TRUE(db.ReadVariableDbFromSave(*in_)) << version;
    const std::string expected = version < 125 ? "upgraded:" : "";
    EXPECT_EQ(back.StringVariables.at(0), expected + "store text") << version;
    EXPECT_EQ(back.ReadString(1'103'000'401, &db), expected + "db text") << version;
    EXPECT_EQ(back.ReadInt(1'103'000'400, &db), 31) << version;
    EXPECT_FALSE(in_->Failed()) << version;
    EXPECT_EQ(in_->Position(), in_->Size()) << version;
  }
}

}  // namespace
}  // namespace narv

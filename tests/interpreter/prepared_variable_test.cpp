/*
 * Checks that a variable reference prepared once behaves like decoding its ID at every access. The
 * first test compares both ways for each kind of ID. The others keep a reference alive while the
 * data beneath it is moved, reset, replaced, enlarged or loaded from a save, and then read and
 * write through it again. A reference that held on to an old place would return stale values or
 * write where the store no longer looks.
 */
#include <gtest/gtest.h>

#include "data/data_file.h"
#include "data/database.h"
#include "interpreter/variable_store.h"
#include "interpreter/variable_test_support.h"

namespace narv {
namespace {

using PreparedVariableTest = test::VariableTest;

TEST_F(PreparedVariableTest, ReadsAndWritesTheSameCellsAsTheFullDecoding) {
  struct Case {
    int32_t id;
    int32_t commonEvent;
    const char* what;
  };
  const Case ints[] = {
      {2'000'010, -1, "a normal variable"},
      {15'000'312, -1, "a common self variable"},
      {1'600'012, 3, "the running common event's self variable"},
      {1'002'000'100, -1, "a user database cell"},
      {1'103'000'500, -1, "a variable database cell"},
      {1'000'127, -1, "a map self variable, through the full decoding"},
      {-5, -1, "a literal"},
  };
  for (const Case& c : ints) {
    PreparedVariable ref(c.id, c.commonEvent);
    // The store takes only absolute IDs, so the relative one is worked out here: 1'600'012 in
    // common event 3 is 15'000'000 + 3 x 100 + 12 = 15'000'312.
    const int32_t absolute = c.id >= 1'600'000 && c.id < 1'600'100 ? 15'000'000 + c.commonEvent * 100 + c.id % 100 : c.id;
    ref.WriteInt(4321);
    EXPECT_EQ(ref.ReadInt(), g_VariableStore.ReadInt(absolute)) << c.what;
    // A literal has no cell, so after the write -5 still reads as -5 both ways. The check at the
    // end also shows that writing to it reports nothing.
    if (c.id >= 0) {
      EXPECT_EQ(g_VariableStore.ReadInt(absolute), 4321) << c.what;
    }
  }
  for (int32_t id : {3'000'002, 15'000'206, 1'002'000'201, 1'303'000'101}) {
    PreparedVariable ref(id);
    ref.WriteString("text " + std::to_string(id));
    EXPECT_EQ(ref.ReadString(), "text " + std::to_string(id)) << id;
    EXPECT_EQ(g_VariableStore.ReadString(id), "text " + std::to_string(id)) << id;
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PreparedVariableTest, ALiveReferenceFollowsItsCellThroughRowGrowthAndResets) {
  PreparedVariable cell(1'103'000'200);  // variable database type 3, data 2, field 0
  // The references are used before the data changes, so anything they remember about a cell's
  // place has been filled in and can go stale.
  cell.WriteInt(7);
  PreparedVariable normal(2'000'003);
  normal.WriteInt(8);
  PreparedVariable text(3'000'000);
  text.WriteString("first");

  // Growing the type moves every row of it.
  g_VariableDb.SetRowCount(3, 5'000);
  EXPECT_EQ(cell.ReadInt(), 7);
  cell.WriteInt(9);
  EXPECT_EQ(g_VariableDb.GetInt(3, 2, 0), 9) << "the write reached the moved cell";

  // Growing the string list moves every string.
  g_VariableStore.WriteString(3'000'900, nullptr, "far");
  EXPECT_EQ(text.ReadString(), "first");
  text.WriteString("second");
  EXPECT_EQ(g_VariableStore.ReadString(3'000'000), "second");

  // A reset and a whole-store assignment put fresh lists in place.
  g_VariableStore.Reset();
  EXPECT_EQ(normal.ReadInt(), 0);
  normal.WriteInt(11);
  EXPECT_EQ(g_VariableStore.ReadInt(2'000'003), 11);
  // The assignment replaces the lists while normal stays the same object. It must read 12 from the
  // new content, and its next write must land in the global store and not in other.
  VariableStore other;
  other.WriteInt(2'000'003, 12);
  g_VariableStore = other;
  EXPECT_EQ(normal.ReadInt(), 12);
  normal.WriteInt(13);
  EXPECT_EQ(g_VariableStore.ReadInt(2'000'003), 13);
  EXPECT_EQ(other.ReadInt(2'000'003), 12) << "the copy it came from is untouched";

  // A whole database replaced, and a row inserted before the cell.
  Database replacement = g_VariableDb;
  g_VariableDb = std::move(replacement);
  EXPECT_EQ(cell.ReadInt(), 9);
  // The reference stands for the ID, not for the row it once found. One row goes in at the front,
  // so data 2 now shows what was data 1, and the 9 written earlier has moved on to data 3.
  ASSERT_TRUE(InsertVariableDbRows(3, 0, 1));
  EXPECT_EQ(cell.ReadInt(), 10) << "data 2 is now the old data 1";
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PreparedVariableTest, ACellThatAppearsLaterIsFoundAfterTheChange) {
  // The ID splits as type 3, data 0020, field 00. Rows 0 to 9 exist, so the read must first create
  // row 20, whose field starts at 5.
  PreparedVariable past(1'103'002'000);  // data 20, past the 10 rows
  EXPECT_EQ(past.ReadInt(), 5) << "read through the decoding, which grows the type";
  past.WriteInt(6);
  EXPECT_EQ(g_VariableDb.GetInt(3, 20, 0), 6);
  PreparedVariable unsized(2'000'150);
  EXPECT_EQ(unsized.ReadInt(), 0) << "past the normal variables";
  // The number of normal variables follows the rows of this system table, and the store takes up
  // the new size when it is reset. With 200 rows, variable 150 exists.
  g_SystemDb.tables[14].rows.resize(200);
  g_VariableStore.Reset();
  unsized.WriteInt(3);
  EXPECT_EQ(g_VariableStore.ReadInt(2'000'150), 3) << "the larger set has the cell now";
}

TEST_F(PreparedVariableTest, ASaveLoadedIntoTheStoreIsSeen) {
  PreparedVariable normal(2'000'001);
  normal.WriteInt(1);
  VariableStore saved = g_VariableStore;
  saved.WriteInt(2'000'001, 2);
  SaveWriter out;
  saved.WriteSave(out);
  SaveReader in(out.Bytes());
  // Changing and saving the copy leaves the live store at 1. Only ReadSave brings in the 2, and
  // the old reference has to see it.
  EXPECT_EQ(normal.ReadInt(), 1);
  ASSERT_TRUE(g_VariableStore.ReadSave(in, false));
  EXPECT_EQ(normal.ReadInt(), 2);
}

}  // namespace
}  // namespace narv

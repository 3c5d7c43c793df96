#include <gtest/gtest.h>

#include <string>

#include "data/database.h"
#include "interpreter/variable_store.h"
#include "message/control_escape.h"
#include "message/control_expansion.h"
#include "message/expansion_test_support.h"

namespace narv::test {
namespace {

// Type t of a database: rows named "r0", "r1", ...; field 2 a string, field
// 5 an int, the others strings.
void AddType(Database& db, const std::string& name, int rows) {
  DbType type;
  type.name = name;
  type.dataNames.clear();
  for (int r = 0; r < rows; ++r) type.dataNames.push_back(name + "-r" + std::to_string(r));
  DbTable table;
  // A slot of 2000 + n selects strings[n] and 1000 + n selects ints[n]. Field 5 is therefore
  // ints[0], and each row below needs one int and five strings to match.
  table.slots = {2000, 2001, 2002, 2003, 2004, 1000};
  table.rows.assign(static_cast<size_t>(rows), DbRow{{0}, std::vector<std::string>(5)});
  // Types and tables are pushed in pairs, so that one index names the same type in both lists.
  db.types.push_back(type);
  db.tables.push_back(table);
}

class DatabaseCodes : public ExpansionTest {
 protected:
  void SetUp() override {
    ExpansionTest::SetUp();
    for (int t = 0; t < 4; ++t) {
      AddType(g_UserDb, "user" + std::to_string(t), 5);
      AddType(g_VariableDb, "var" + std::to_string(t), 5);
      AddType(g_SystemDb, "sys" + std::to_string(t), 5);
    }
    LinkDatabases();
    Cell(g_UserDb, 3, 4, 5) = 77;
    g_UserDb.tables[3].rows[4].strings[2] = "\\v[1]";
    // This cell holds the very code that reads it, so passes repeated until nothing is left to
    // expand would not end.
    g_UserDb.tables[3].rows[1].strings[2] = "\\udb[3:1:2]";
    g_VariableDb.tables[1].rows[2].ints[0] = -8;
    g_VariableDb.tables[1].rows[2].strings[2] = "cell";
    g_SystemDb.tables[2].rows[0].strings[0] = "<C>";
    SetInt(2'000'001, 5);
  }
  static int32_t& Cell(Database& db, int t, int d, int f) { return *db.GetIntPtr(t, d, f); }
};

TEST_F(DatabaseCodes, NamesAndCellsByTheCountOfNumbers) {
  struct Case {
    const char* what;
    const char* text;
    std::string out;
  };
  const Case cases[] = {
      {"a type name; the colon behind the close is text", "\\udb[3]: done", "user3: done"},
      {"a data name", "\\udb[3:4]", "user3-r4"},
      {"a number cell", "\\udb[3:4:5]", "77"},
      {"a text cell goes through the second pass", "\\udb[3:4:2]", "5"},
      {"a text cell of the variable database", "[\\cdb[1:2:2]]", "[cell]"},
      {"a number cell of the variable database", "\\cdb[1:2:5]", "-8"},
      {"a system database text with a display code", "\\sdb[2:0:0]", MakeEscape(kEscAlignCenter)},
      {"a missing type", "\\udb[50]", "×NoData"},
      {"blanks and signs as in any number", "\\udb[ 3: +4: 5]", "77"},
      {"a third colon ends the last number", "\\udb[3:4:5:9]", "77"},
      {"a cell that names itself ends after the second pass", "\\udb[3:1:2]", "\\udb[3:1:2]"},
      // "\ax[-2184]" stores the bytes of ":" and of 14: no second number.
      {"a colon inside an escape splits nothing", "\\udb[3\\ax[-2184]]", "user3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text), c.out) << c.what;
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DatabaseCodes, OnlyTextsFromTheDatabaseBringASecondPass) {
  // The string works as a probe: "\s[1]" leaves "\v[1]" after one pass and 5 after two.
  SetString(3'000'001, "\\v[1]");
  EXPECT_EQ(Expand("\\s[1] \\udb[3:4:5]"), "\\v[1] 77") << "a number cell runs one pass";
  EXPECT_EQ(Expand("\\s[1] \\udb[3:4]"), "5 user3-r4") << "a data name runs two";
  EXPECT_EQ(Expand("\\s[1] \\udb[3]"), "5 user3") << "a type name runs two";
  EXPECT_EQ(Expand("\\c[1]\\udb[3]"), MakeEscape(kEscColor, 1) + "user3") << "escapes of the first pass stay";
}

TEST_F(DatabaseCodes, NumbersOutsideTheCellIdReadTheCellItself) {
  // Field 150 would name field 50 of the next row through the variable ID.
  EXPECT_EQ(Expand("\\udb[3:4:150]"), "<<ERROR>>");
  ASSERT_EQ(Reports().size(), 1u) << "the database reports the missing field";
  Reports().clear();
  // A missing row of the number field 5 gives 0, while a missing type gives the error text. Each
  // of the three lookups reports.
  EXPECT_EQ(Expand("\\udb[3:-1:5]\\udb[-1:0:0]\\udb[3:2147483647:5]"), "0<<ERROR>>0");
  EXPECT_EQ(Reports().size(), 3u);
}

}  // namespace
}  // namespace narv::test

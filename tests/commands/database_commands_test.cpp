/*
 * Runs the database commands as common events: 250 reads and writes cells, names and counts, 251
 * moves rows to and from CSV files, and 252 inserts, removes and copies rows. Helpers pack the
 * arguments into a command line, the fixture runs it, and the test then looks at the global
 * databases, the scratch folder and the recorded reports. NameBag restores the rows, but names are
 * searched through a separate index, so BuildDatabaseNameIndex has to follow wherever names are
 * looked up afterwards. Two tests also let SpeedUpCommonEvents turn a 250 command into its
 * prepared form, which has rules of its own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/database.h"
#include "commands/command_fixture.h"
#include "commands/families.h"
#include "platform/services.h"

namespace narv {
namespace {
using test::Var;
using test::VarOp;

// Common events over a small named variable database: type 3 "Bag" with
// fields "count" (int, default 5) and "label", rows named "r0", "r1", ...
// and files written inside a scratch game folder.
class DatabaseCommandTest : public test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    commands::RegisterDatabaseCommands();
    ASSERT_TRUE(getcwd(oldCwd_, sizeof oldCwd_));
    // The commands take relative file names, so both the working folder and the exe folder point
    // at the scratch folder.
    ASSERT_EQ(::chdir(dir_.Str().c_str()), 0);
    SvcSetExeFolder(dir_.Str());
    NameBag(g_VariableDb, 10);
    g_UserDb.types[2].name = "Shop";
    g_UserDb.types[2].fieldNames = {"price", "title"};
    g_UserDb.types[2].dataNames = {"u0", "u1", "u2"};
    // Built last, from the names just set; a command that gives names finds the numbers through
    // it.
    BuildDatabaseNameIndex();
  }
  void TearDown() override {
    SvcSetExeFolder("");
    // Goes back before dir_ is destroyed, which happens after TearDown.
    if (::chdir(oldCwd_) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd_;
    CommandTest::TearDown();
  }
  // The variable database's type 3 with `rows` rows: count = 100 + r,
  // label "L" + r; the load-time row count follows.
  static void NameBag(Database& db, int rows) {
    db.SetRowCount(3, rows);
    db.types[3].name = "Bag";
    db.types[3].fieldNames = {"count", "label"};
    // Cleared first, because row commands leave the data names alone and old ones would pile up.
    db.types[3].dataNames.clear();
    for (int r = 0; r < rows; ++r) {
      db.SetInt(3, r, 0, 100 + r);
      db.SetString(3, r, 1, "L" + std::to_string(r));
      db.types[3].dataNames.push_back("r" + std::to_string(r));
    }
    // Resetting a type returns to this count, so it has to match the rows just made.
    g_VariableDbRowCounts.assign(db.tables.size(), 0);
    g_VariableDbRowCounts[3] = rows;
  }
  static int RowCount() { return g_VariableDb.GetRowCount(3); }
  static int DataIndex(const std::string& name) {
    const DbNameMap& m = g_DbNameIndex[kDbNumberVariable].data[3];
    const auto it = m.find(name);
    // -2 stands for a name the index does not hold, apart from the -1 the index itself keeps for a
    // removed row.
    return it == m.end() ? -2 : it->second;
  }
  std::string File(const std::string& rel) const { return test::ReadFile(dir_.Path() / rel); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const auto& r : reports_) m.push_back(r.message);
    return m;
  }

  test::TempDir dir_;
  char oldCwd_[4096] = {};
};

// "251 TYPE DATA 0 OPTION COUNT : file | type | data | -".
std::string Csv(int type, int data, int db, int op, int count, const std::string& file, int names = 0,
                const std::string& typeName = "", const std::string& dataName = "") {
  // The option packs the database from bit 8, the operation from bit 12 (0 reads the file, 1
  // writes it) and the name flags from bit 16: 1 takes the type from its name, 2 the data. With db
  // 0, op 0 and names 3 it is 3 << 16 = 196608.
  const int option = db << 8 | op << 12 | names << 16;
  return "251 " + std::to_string(type) + " " + std::to_string(data) + " 0 " + std::to_string(option) + " " +
         std::to_string(count) + " : " + file + (names ? " | " + typeName + " | " + dataName + " | -" : "");
}
std::string RowOp(int type, int data, int db, int op, int count, int names = 0, const std::string& dataName = "") {
  // Operation 0 inserts count rows and 1 removes them; 2 copies, and then count is the number of
  // the source row. Removing ten rows from row 3 gives "252 3 3 0 4096 10".
  const int option = db << 8 | op << 12 | names << 16;
  return "252 " + std::to_string(type) + " " + std::to_string(data) + " 0 " + std::to_string(option) + " " +
         std::to_string(count) + (names ? " : - | - | " + dataName + " | -" : "");
}

TEST_F(DatabaseCommandTest, CsvWriteClampsToTheRowsAndCreatesFolders) {
  // The type has rows 0 to 2, so 100 rows from row 1 become two. The file starts with the UTF-8
  // byte order mark, and every line ends in a comma and CR LF.
  RunCommon(Csv(2, 1, kDbNumberUser, 1, 100, "out/sub/shop.csv"));
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(File("out/sub/shop.csv"), "\xEF\xBB\xBF\"price\",\"title\",\r\n20,\"\",\r\n20,\"user text\",\r\n");
  // With the first row past the end only the header is written.
  RunCommon(Csv(2, 5, kDbNumberUser, 1, 3, "head.csv"));
  EXPECT_EQ(File("head.csv"), "\xEF\xBB\xBF\"price\",\"title\",\r\n");
  // A count of 0 writes nothing; a type the database lacks neither.
  RunCommon(Csv(2, 0, kDbNumberUser, 1, 0, "none.csv") + "\n" + Csv(9, 0, kDbNumberUser, 1, 5, "none.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "none.csv"));
}

TEST_F(DatabaseCommandTest, CsvWriteNeverReplacesTheGamesDataFiles) {
  struct Case {
    const char* name;
    bool refused;
  };
  // In these cases a refusal needs "basicdata" in a folder's name and ".dat" or ".project" in the
  // file's, whatever their letter case. Hence "rows.dat.csv" is refused, while "BasicDataDump.dat"
  // passes because the word is in the file name.
  const Case cases[] = {
      {"Data/BasicData/CDataBase.dat", true},
      {"Data/basicdata/DataBase.project", true},
      {"Data\\BASICDATA\\SysDataBase.DAT", true},
      {"Other/MyBasicData/rows.dat.csv", true},
      {"Data/BasicData/rows.csv", false},
      {"Data/BasicDataDump.dat", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports_.clear();
    std::string file = c.name;
    // The disk gets forward slashes while the command keeps the name as written, and the report
    // quotes that.
    std::replace(file.begin(), file.end(), '\\', '/');
    std::filesystem::create_directories((dir_.Path() / file).parent_path());
    std::ofstream(dir_.Path() / file, std::ios::binary) << "original";
    RunCommon(Csv(2, 0, kDbNumberUser, 1, 3, c.name));
    if (c.refused) {
      ASSERT_EQ(Messages(), std::vector<std::string>{
                                "【文字列操作】Basicdataと名の付くフォルダ内に.datや.projectファイルを出力することはできません。"});
      EXPECT_EQ(reports_[0].location, c.name);
      EXPECT_EQ(File(file), "original");
    } else {
      EXPECT_TRUE(reports_.empty());
      EXPECT_NE(File(file), "original");
    }
  }
}

TEST_F(DatabaseCommandTest, CsvReadGrowsTheTypeToHoldEveryLine) {
  std::string text = "\"count\",\"label\",\r\n";
  for (int i = 0; i < 30; ++i) text += std::to_string(i) + ",\"n" + std::to_string(i) + "\",\r\n";
  std::ofstream(dir_.Path() / "in.csv", std::ios::binary) << text;
  SetV(1, 5);
  // Thirty lines from row 5 end at row 34, so the type grows from 10 rows to 35. Row 4 keeps its
  // 104, row 5 gets the first line's 0 and row 34 the last line's "n29".
  RunCommon(Csv(3, Var(1), kDbNumberVariable, 0, 50, "in.csv"));
  EXPECT_TRUE(reports_.empty());
  ASSERT_EQ(RowCount(), 35);
  EXPECT_EQ(g_VariableDb.GetInt(3, 4, 0), 104);
  EXPECT_EQ(g_VariableDb.GetInt(3, 5, 0), 0);
  EXPECT_EQ(g_VariableDb.GetString(3, 34, 1), "n29");

  // Inside the rows nothing grows; the count limits the rows read.
  RunCommon(Csv(3, 0, kDbNumberVariable, 0, 2, "in.csv", 3, "Bag", "r1"));
  EXPECT_EQ(RowCount(), 35);
  // Row 1 takes the first line and row 2 the second; row 3 keeps "L3" as the count of 2 is used
  // up.
  EXPECT_EQ(g_VariableDb.GetInt(3, 1, 0), 0);
  EXPECT_EQ(g_VariableDb.GetString(3, 2, 1), "n1");
  EXPECT_EQ(g_VariableDb.GetString(3, 3, 1), "L3");

  // A missing file is reported once by each of the two reads.
  RunCommon(Csv(3, 30, kDbNumberVariable, 0, 50, "gone.csv"));
  EXPECT_EQ(reports_.size(), 2u);
  EXPECT_EQ(RowCount(), 35);
}

TEST_F(DatabaseCommandTest, CsvFilesOutsideTheGameFolderAreRefused) {
  test::TempDir outside;
  // A link inside the game folder that leads out of it, so "link/x.csv" looks local by its text
  // alone.
  std::filesystem::create_directory_symlink(outside.Path(), dir_.Path() / "link");
  std::ofstream(outside.Path() / "x.csv") << "h\n1,\n";
  for (const std::string name : {"../x.csv", "/etc/x.csv", "a/../x.csv", "C:/x.csv", "./x.csv", "link/x.csv"}) {
    reports_.clear();
    // A write and then a read of the same name, so each name must be refused twice.
    RunCommon(Csv(2, 0, kDbNumberUser, 1, 5, name) + "\n" + Csv(3, 0, kDbNumberVariable, 0, 5, name));
    ASSERT_EQ(reports_.size(), 2u) << name;
    EXPECT_EQ(reports_[0].message, "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)");
    EXPECT_EQ(reports_[0].location, name);
  }
  EXPECT_EQ(test::ReadFile(outside.Path() / "x.csv"), "h\n1,\n");
  // A read that got through would have put the file's 1 here.
  EXPECT_EQ(g_VariableDb.GetInt(3, 0, 0), 100);
  // x.csv is still the one entry, so no write made a new file or folder there.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.Path()), {}), 1);
}

TEST_F(DatabaseCommandTest, OpeningErrorsChangeNothing) {
  struct Case {
    std::string line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Csv(2, 0, 3, 1, 5, "a.csv"), "DB操作：CSV読み書き　データベース指定がおかしいです"},
      {RowOp(2, 0, kDbNumberUser, 0, 5), "DB操作：データの挿入/抜き取り　CDB以外のデータベース操作はできません"},
      {RowOp(3, 0, kDbNumberSystem, 1, 5), "DB操作：データの挿入/抜き取り　CDB以外のデータベース操作はできません"},
      {RowOp(-1, 0, 0, 0, 5), "DB操作：タイプ番号がマイナスです！"},
      {RowOp(3, -4, 0, 0, 5), "DB操作：データ番号がマイナスです！ => データ -4"},
      {RowOp(3, 0, 0, 0, 5, 2, "nobody"), "【DB操作】 タイプ3  には以下のデータ名は存在しません"},
      {Csv(0, 0, 0, 1, 5, "a.csv", 1, "NoType", "r0"), "【DB操作】 以下のタイプ名は存在しません"},
  };
  for (const Case& c : cases) {
    reports_.clear();
    RunCommon(c.line);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.line;
    EXPECT_EQ(RowCount(), 10) << c.line;
  }
  // Two of the lines would have written this file.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "a.csv"));
  EXPECT_EQ(g_UserDb.GetRowCount(2), 3);
}

TEST_F(DatabaseCommandTest, RowsAreInsertedRemovedAndCopied) {
  NameBag(g_VariableDb, 5);
  BuildDatabaseNameIndex();
  // Three rows go in at row 2: old row 2 with its 102 moves to row 5, and r4 from 4 to 7, while r1
  // stays.
  RunCommon(RowOp(3, 2, 0, 0, 3));
  ASSERT_EQ(RowCount(), 8);
  EXPECT_EQ(DataIndex("r4"), 7);
  EXPECT_EQ(DataIndex("r1"), 1);
  EXPECT_EQ(g_VariableDb.GetInt(3, 2, 0), 5);  // new rows hold the defaults
  EXPECT_EQ(g_VariableDb.GetInt(3, 5, 0), 102);

  NameBag(g_VariableDb, 5);
  BuildDatabaseNameIndex();
  // Ten rows are asked for from row 3 but two exist, so r3 and r4 go and the index marks them -1.
  RunCommon(RowOp(3, 3, 0, 1, 10));
  ASSERT_EQ(RowCount(), 3);
  EXPECT_EQ(DataIndex("r3"), -1);
  EXPECT_EQ(DataIndex("r4"), -1);
  EXPECT_EQ(DataIndex("r2"), 2);
  // The data names stay as they were.
  EXPECT_EQ(g_VariableDb.types[3].dataNames.size(), 5u);

  // Removing by name, then removing past the end changes nothing.
  RunCommon(RowOp(3, 0, 0, 1, 1, 2, "r1") + "\n" + RowOp(3, 7, 0, 1, 1));
  ASSERT_EQ(RowCount(), 2);
  EXPECT_EQ(g_VariableDb.GetInt(3, 1, 0), 102);

  NameBag(g_VariableDb, 4);
  // Here 12 is the destination and the last argument, 1, the source. The type grows to 13 rows,
  // and the new rows between, such as 8, hold defaults.
  RunCommon(RowOp(3, 12, 0, 2, 1));
  ASSERT_EQ(RowCount(), 13);
  EXPECT_EQ(g_VariableDb.GetInt(3, 12, 0), 101);
  EXPECT_EQ(g_VariableDb.GetString(3, 12, 1), "L1");
  EXPECT_EQ(g_VariableDb.GetInt(3, 8, 0), 5);
  // A source past the rows, or a destination past 9,999, copies nothing.
  RunCommon(RowOp(3, 2, 0, 2, 13) + "\n" + RowOp(3, 10000, 0, 2, 1));
  EXPECT_EQ(RowCount(), 13);
  EXPECT_EQ(g_VariableDb.GetInt(3, 2, 0), 102);

  NameBag(g_VariableDb, 9995);
  // Twenty more rows would make 10,015; the insert stops at 10,000 without a report.
  RunCommon(RowOp(3, 0, 0, 0, 20));
  EXPECT_EQ(RowCount(), 10000);
  EXPECT_TRUE(reports_.empty());
}


// "250 TYPE DATA FIELD OPTION OPERAND [: texts]", the option from its parts.
std::string Db(int32_t type, int32_t data, int32_t field, int kind, int op, int db, int dir, int32_t operand,
               const std::string& texts = "", int names = 0) {
  // kind is 0 for a plain operand, 1 for an indirect one and 2 for the text argument; dir is 0 to
  // write the cell and 1 to read it. Adding row 4's count to variable 3 has op 1 and dir 1, so the
  // option is 16 + 4096 = 4112.
  const int option = kind | op << 4 | db << 8 | dir << 12 | names << 16;
  return "250 " + std::to_string(type) + " " + std::to_string(data) + " " + std::to_string(field) + " " +
         std::to_string(option) + " " + std::to_string(operand) + (texts.empty() ? "" : " : " + texts);
}
constexpr int32_t Str(int n) { return 3'000'000 + n; }
// A cell's variable id has two digits for the field, four for the data and the type above them:
// row 20, field 0 is 1,103,002,000.
constexpr int32_t BagCell(int data, int field) { return 1'100'000'000 + 3'000'000 + data * 100 + field; }

struct DbCase {
  const char* what;
  std::string lines;
  int32_t id;  // the variable whose value is checked
  int32_t number;
  std::string text;  // checked instead when not empty
  std::string message = "";  // the one report expected, or none
};

TEST_F(DatabaseCommandTest, DatabaseCommandReadsAndWritesCellsNamesAndCounts) {
  const char* kError1 = "DB書込 ERROR1：変数を格納すべき場所に文字列を代入しようとしました";
  const char* kError7Type = "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (タイプ名を2000003に)";
  // The cases start from row 1's count of 101, row 4's 104 and the variables set in the loop.
  // Adding variable 1 gives 101 + 42 = 143; the read with op 1 adds 104 to variable 3's 7 and
  // gives 111. The indirect operand follows variable 2 to variable 1 and writes 42.
  const std::vector<DbCase> cases = {
      {"assign a number", Db(3, 1, 0, 0, 0, 0, 0, 77), BagCell(1, 0), 77, ""},
      {"add a variable", Db(3, 1, 0, 0, 1, 0, 0, Var(1)), BagCell(1, 0), 143, ""},
      {"subtract, multiply", Db(3, 1, 0, 0, 2, 0, 0, 1) + "\n" + Db(3, 1, 0, 0, 3, 0, 0, 2), BagCell(1, 0), 200, ""},
      {"divide by 0 keeps the cell", Db(3, 1, 0, 0, 4, 0, 0, 0), BagCell(1, 0), 101, ""},
      {"remainder by 0 gives 0", Db(3, 1, 0, 0, 5, 0, 0, 0), BagCell(1, 0), 0, ""},
      {"larger of the two", Db(3, 1, 0, 0, 6, 0, 0, 500), BagCell(1, 0), 500, ""},
      {"smaller of the two", Db(3, 1, 0, 0, 7, 0, 0, 500), BagCell(1, 0), 101, ""},
      {"operator 9 does nothing", Db(3, 1, 0, 0, 9, 0, 0, 500), BagCell(1, 0), 101, ""},
      {"indirect operand", Db(3, 1, 0, 1, 0, 0, 0, Var(2)), BagCell(1, 0), 42, ""},
      {"text from a string variable", Db(3, 1, 1, 0, 0, 0, 0, Str(1)), BagCell(1, 1), 0, "hey"},
      {"text appended", Db(3, 1, 1, 0, 1, 0, 0, Str(1)), BagCell(1, 1), 0, "L1hey"},
      {"text argument expanded", Db(3, 1, 1, 2, 0, 0, 0, 0, "n=\\v[1]"), BagCell(1, 1), 0, "n=42"},
      {"by names", Db(0, 0, 0, 0, 0, 0, 0, 9, "- | Bag | r2 | count", 7), BagCell(2, 0), 9, ""},
      {"a write past the rows grows the type", Db(3, 20, 0, 0, 0, 0, 0, 8), BagCell(20, 0), 8, ""},
      {"a number into a text cell", Db(3, 1, 0, 0, 0, 0, 0, Str(1)), BagCell(1, 0), 101, "", kError1},
      {"a text into a number cell", Db(3, 1, 1, 0, 0, 0, 0, 5), BagCell(1, 1), 0, "L1",
       "DB書込 ERROR2：文字列を格納すべき場所に変数を代入しようとしました"},
      {"indirect to a text", Db(3, 1, 0, 1, 0, 0, 0, Var(9)), BagCell(1, 0), 101, "",
       "DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました"},
      {"the text argument into a number", Db(3, 1, 0, 2, 0, 0, 0, 0, "x"), BagCell(1, 0), 101, "",
       "DB書込 ERROR5：変数を格納すべき場所に文字列を代入しようとしました"},
      {"missing type name", Db(0, 0, 0, 0, 0, 0, 0, 9, "- | Nope | r2 | count", 7), BagCell(0, 0), 100, "",
       "【DB操作】 以下のタイプ名は存在しません"},
      {"missing data name", Db(0, 0, 0, 0, 0, 0, 0, 9, "- | Bag | r99 | count", 7), BagCell(0, 0), 100, "",
       "【DB操作】 タイプ3  には以下のデータ名は存在しません"},
      {"missing field name", Db(0, 0, 0, 0, 0, 0, 0, 9, "- | Bag | r0 | none", 7), BagCell(0, 0), 100, "",
       "【DB操作】 タイプ3 データ0 には以下の項目名は存在しません"},
      {"read a number cell", Db(3, 4, 0, 0, 1, 0, 1, Var(3)), Var(3), 111, ""},
      {"read a user cell", Db(2, 2, 1, 0, 0, 2, 1, Str(2)), Str(2), 0, "user text"},
      {"read a system cell", Db(3, 0, 0, 0, 0, 1, 1, Var(3)), Var(3), 30, ""},
      {"read into an indirect destination", Db(3, 4, 1, 1, 0, 0, 1, Var(4)) , Str(4), 0, "L4"},
      {"read the type name", Db(3, -3, -3, 0, 0, 0, 1, Str(2)), Str(2), 0, "Bag"},
      {"read the type number", Db(0, -3, -3, 0, 0, 0, 1, Var(3), "- | Bag | - | -", 1), Var(3), 3, ""},
      {"read the data name", Db(3, 4, -3, 0, 0, 0, 1, Str(2)), Str(2), 0, "r4"},
      {"read the data number", Db(3, 0, -3, 0, 0, 0, 1, Var(3), "- | Bag | r6 | -", 2), Var(3), 6, ""},
      {"read a field name with its number", Db(3, -3, 4, 0, 0, 0, 1, Str(2)), Str(2), 0, "slot5;[x"},
      {"read the row count", Db(3, -1, 0, 0, 0, 0, 1, Var(3)), Var(3), 10, ""},
      {"read the field count", Db(3, -1, -1, 0, 0, 0, 1, Var(3)), Var(3), 2, ""},
      {"system sound rows hide their spares", Db(1, -1, 0, 0, 0, 1, 1, Var(3)), Var(3), 15, ""},
      {"the count of a missing type", Db(50, -1, 0, 0, 0, 2, 1, Var(3)), Var(3), 7, "",
       "DB読込 ERROR：読み込もうとしたタイプ番号が存在しません "},
      {"the type name into a number", Db(3, -3, -3, 0, 0, 0, 1, Var(3)), Var(3), 7, "", kError7Type},
      {"a number cell into a text", Db(3, 4, 0, 0, 0, 0, 1, Str(2)), Str(2), 0, "",
       "DB読込 ERROR6：文字列を格納すべき場所に変数を代入しようとしました"},
      {"database 5 reads nothing", Db(3, 4, 0, 0, 0, 5, 1, Var(3)), Var(3), 7, ""},
  };
  for (const DbCase& c : cases) {
    // Rows, names and variables are rebuilt for every case, so one case's writes do not reach the
    // next.
    NameBag(g_VariableDb, 10);
    g_VariableDb.types[3].fieldNames = {"count", "label", "", "", "slot\\d[1];\\d[x"};
    g_VariableDb.SetRowCount(3, 10);
    // The system type gets 25 rows here, yet its row count is expected to read 15.
    g_SystemDb.tables[1].rows.resize(25);
    BuildDatabaseNameIndex();
    g_VariableStore = VariableStore();
    SetV(1, 42);
    // Variables 2, 4 and 9 hold ids of other variables, which the indirect cases follow: 2 leads
    // to number 1, 4 to string 4 and 9 to string 1.
    SetV(2, Var(1));
    SetV(3, 7);
    SetV(4, Str(4));
    SetV(9, Str(1));
    g_VariableStore.WriteString(Str(1), nullptr, "hey");
    reports_.clear();
    RunCommon(c.lines);
    // An empty expected text does not say which kind is meant, so the id decides: a text cell or
    // string variable is read as text even when "" is expected.
    if (c.text.empty() && IsNumericVariable(c.id)) {
      EXPECT_EQ(g_VariableStore.ReadInt(c.id), c.number) << c.what;
    } else {
      EXPECT_EQ(g_VariableStore.ReadString(c.id), c.text) << c.what;
    }
    EXPECT_EQ(Messages(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
        << c.what;
  }
}

TEST_F(DatabaseCommandTest, WritesResetTypesAndRowsAndRangeErrorsAreAllReported) {
  RunCommon(Db(3, 20, 0, 0, 0, 0, 0, 8));
  ASSERT_EQ(RowCount(), 21);
  // Data -2 resets the whole type: the rows return to the load-time 10, and all hold the default
  // 5.
  RunCommon(Db(3, -2, 0, 0, 0, 0, 0, 0));
  ASSERT_EQ(RowCount(), 10);
  for (int r = 0; r < 10; ++r) EXPECT_EQ(g_VariableDb.GetInt(3, r, 0), 5) << r;
  NameBag(g_VariableDb, 10);
  // Field -2 resets one row; row 3 keeps its 103.
  RunCommon(Db(3, 2, -2, 0, 0, 0, 0, 0));
  EXPECT_EQ(g_VariableDb.GetInt(3, 2, 0), 5);
  EXPECT_EQ(g_VariableDb.GetString(3, 2, 1), "");
  EXPECT_EQ(g_VariableDb.GetInt(3, 3, 0), 103);

  // All three numbers are checked before the command gives up, so one line makes three reports.
  RunCommon(Db(-1, -3, -4, 0, 0, 0, 0, 1));
  ASSERT_EQ(reports_.size(), 3u);
  EXPECT_EQ(reports_[0].message, "DB操作：タイプ番号がマイナスです！");
  EXPECT_EQ(reports_[0].location, "-1");
  EXPECT_EQ(reports_[1].message, "DB操作：データ番号がマイナスです！ => データ -3");
  EXPECT_EQ(reports_[2].message, "DB操作：内容番号がマイナスです！");
  EXPECT_EQ(reports_[2].location, "-4");
  EXPECT_TRUE(reports_[0].flushSaves);

  // Names looked up in the user database's index address the variable
  // database's cell of the same numbers.
  g_VariableDb.tables[2].slots = {1000, 1001};
  g_VariableDb.tables[2].rows.assign(3, DbRow{{0, 0}, {}});
  reports_.clear();
  RunCommon(Db(0, 0, 0, 0, 0, 2, 0, 9, "- | Shop | u1 | title", 7));
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(g_VariableDb.GetInt(2, 1, 1), 9);
  EXPECT_EQ(g_UserDb.GetString(2, 1, 1), "");
}


TEST_F(DatabaseCommandTest, PreparedCommandsRunWithTheirOwnRules) {
  struct Case {
    const char* what;
    std::string line;
    int32_t code;  // the code the speed-up pass gives the command
    int32_t id;
    int32_t number;
    std::string message = "";
  };
  // The prepared form differs from plain 250: a remainder by 0 gives 1, not 0. A read past the
  // rows gives the default 5 without a report. Code 250100 is a write and 250101 a read; a command
  // on a text field keeps 250.
  const std::vector<Case> cases = {
      {"remainder by 0 gives 1", Db(3, 1, 0, 0, 5, 0, 0, 0), 250100, BagCell(1, 0), 1},
      {"divide by 0 keeps the cell", Db(3, 1, 0, 0, 4, 0, 0, 0), 250100, BagCell(1, 0), 101},
      {"add a variable", Db(3, 1, 0, 0, 1, 0, 0, Var(1)), 250100, BagCell(1, 0), 143},
      {"a write past the rows grows the type", Db(3, 20, 0, 0, 0, 0, 0, 8), 250100, BagCell(20, 0), 8},
      {"read by a data variable", Db(3, Var(5), 0, 0, 1, 0, 1, Var(3)), 250101, Var(3), 111},
      {"a read past the rows gives the default", Db(3, 50, 0, 0, 0, 0, 1, Var(3)), 250101, Var(3), 5},
      {"smaller of the two", Db(3, 4, 0, 0, 7, 0, 1, Var(3)), 250101, Var(3), 7},
      {"a negative data number", Db(3, Var(6), 0, 0, 0, 0, 1, Var(3)), 250101, Var(3), 7,
       "DB操作：データ番号がマイナスです！ => データ -2"},
      {"a text field stays plain", Db(3, 1, 1, 0, 0, 0, 0, Str(1)), 250, BagCell(1, 1), 0},
  };
  for (const Case& c : cases) {
    NameBag(g_VariableDb, 10);
    g_VariableStore = VariableStore();
    SetV(1, 42);
    SetV(3, 7);
    SetV(5, 4);
    SetV(6, -2);
    reports_.clear();
    AddCommonEvent(0, c.line);
    // Has to come between adding and running, which is why RunCommon is not used here.
    g_VariableStore.SpeedUpCommonEvents();
    EXPECT_EQ(g_CommonEvents[0].commands[0].Code(), c.code) << c.what;
    RunAdded(0);
    // The text-field case has no number to compare; its code and the empty report list are its
    // checks.
    if (IsNumericVariable(c.id)) {
      EXPECT_EQ(g_VariableStore.ReadInt(c.id), c.number) << c.what;
    }
    EXPECT_EQ(Messages(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
        << c.what;
  }
  EXPECT_EQ(RowCount(), 10);

  // Names become numbers once; the prepared write goes to the user
  // database's own cell.
  AddCommonEvent(0, Db(0, 0, 0, 0, 0, 2, 0, 9, "- | Shop | u1 | price", 7));
  g_VariableStore.SpeedUpCommonEvents();
  const EventCommand& prepared = g_CommonEvents[0].commands[0];
  EXPECT_EQ(prepared.Code(), 250100);
  // The names have become 2, 1 and 0, and the name bits have left the option, so 2 << 8 is all
  // that remains.
  EXPECT_EQ(std::vector<int32_t>(prepared.arguments.begin(), prepared.arguments.begin() + 5),
            (std::vector<int32_t>{250100, 2, 1, 0, 2 << 8}));
  RunAdded(0);
  EXPECT_EQ(g_UserDb.GetInt(2, 1, 0), 9);
}

TEST_F(DatabaseCommandTest, RowsNeverGrowPastTheLastDataNumber) {
  const std::string tooLarge = "DB操作：データ番号が9999を超えています！ => データ ";
  std::string csv = "\"count\",\"label\",\r\n";
  for (int i = 0; i < 30; ++i) csv += std::to_string(i) + ",\"n\",\r\n";
  std::ofstream(dir_.Path() / "in.csv", std::ios::binary) << csv;
  struct Case {
    const char* what;
    std::string line;
    bool prepare;
    int32_t data;  // normal variable 1
    int rows;      // of the type afterwards
    std::string message;
  };
  // The limit applies to the last row touched. Thirty CSV lines from 9,980 would end at 10,009 and
  // are refused whole; from 9,970 they end at 9,999 and fit, making 10,000 rows. The largest int
  // is there because adding 1 to it would overflow.
  const Case cases[] = {
      {"a prepared write to the largest int", Db(3, Var(1), 0, 0, 0, 0, 0, 8), true, 2'147'483'647, 10,
       tooLarge + "2147483647"},
      {"a prepared write to 10,000", Db(3, Var(1), 0, 0, 0, 0, 0, 8), true, 10'000, 10, tooLarge + "10000"},
      {"a prepared write to 9,999", Db(3, Var(1), 0, 0, 0, 0, 0, 8), true, 9'999, 10'000, ""},
      {"rows inserted far past the end", RowOp(3, Var(1), kDbNumberVariable, 0, 2), false, 100'000'000, 10,
       tooLarge + "100000000"},
      {"rows inserted just past the end", RowOp(3, Var(1), kDbNumberVariable, 0, 2), false, 20, 22, ""},
      {"a CSV read whose last line would pass 9,999", Csv(3, Var(1), kDbNumberVariable, 0, 50, "in.csv"), false,
       9'980, 10, tooLarge + "10009"},
      {"a CSV read whose last line is 9,999", Csv(3, Var(1), kDbNumberVariable, 0, 50, "in.csv"), false, 9'970,
       10'000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameBag(g_VariableDb, 10);
    g_VariableStore = VariableStore();
    SetV(1, c.data);
    reports_.clear();
    AddCommonEvent(0, c.line);
    if (c.prepare) {
      g_VariableStore.SpeedUpCommonEvents();
      ASSERT_EQ(g_CommonEvents[0].commands[0].Code(), 250100);
    }
    RunAdded(0);
    EXPECT_EQ(RowCount(), c.rows);
    EXPECT_EQ(g_VariableDb.GetInt(3, 9, 0), 109) << "the rows there keep their values";
    const std::vector<std::string> messages = Messages();
    if (c.message.empty()) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages[0], c.message);
    }
  }
}

TEST_F(DatabaseCommandTest, CellNumbersTheVariableIdCannotHoldAreRefused) {
  // Type 200 of the variable database, data 10,000 or field 100 would name
  // cells of the system database, of type + 1 or of data + 1.
  g_SystemDb.tables[0].slots = {1000};
  g_SystemDb.tables[0].rows.assign(1, DbRow{{77}, {}});
  struct Case {
    const char* what;
    std::string line;
    std::string message;
  };
  // Without the limits the id arithmetic would carry over: type 2 with data 10,000, and type 2
  // with data 9,999 and field 100, both come to 1,103,000,000, which is row 0, field 0 of type 3.
  const Case cases[] = {
      {"type 200", Db(200, 0, 0, 0, 0, 0, 0, 5), "DB操作：タイプ番号が99を超えています！"},
      {"data 10,000", Db(2, 10'000, 0, 0, 0, 0, 0, 5), "DB操作：データ番号が9999を超えています！ => データ 10000"},
      {"field 100", Db(2, 9'999, 100, 0, 0, 0, 0, 5), "DB操作：内容番号が99を超えています！"},
      {"a user-database read of type 100", Db(100, 0, 0, 0, 0, 2, 1, Var(2)), "DB操作：タイプ番号が99を超えています！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameBag(g_VariableDb, 10);
    SetV(2, -1);
    reports_.clear();
    RunCommon(c.line);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(g_SystemDb.GetInt(0, 0, 0), 77);
    EXPECT_EQ(g_VariableDb.GetRowCount(3), 10);
    EXPECT_EQ(g_VariableDb.GetInt(3, 0, 0), 100);
    EXPECT_EQ(V(2), -1);
  }
}

TEST_F(DatabaseCommandTest, EveryFailedCellAccessIsFollowedByTheRunnersLine) {
  const std::string line = "Ev-1 Common0 Line0 DBの存在しない部分を読みに行こうとしました";
  struct Case {
    const char* what;
    std::string lines;
    std::string cellMessage;
  };
  // The user database's type 2 has rows 0 to 2 and no field 7, and type 40 does not exist. In the
  // last case a further command follows and must add no third report.
  const Case cases[] = {
      {"a missing data number of an existing type", Db(2, 5, 0, 0, 0, 2, 1, Var(1)),
       "【ユーザDB】エラー：タイプ 2 に存在しないデータ番号 5 を読みに行っています"},
      {"a missing type, read as text", Db(40, 0, 0, 0, 0, 2, 1, Str(1)),
       "【ユーザDB】エラー：存在しないタイプ番号 40 を読みに行っています"},
      {"a missing field, read as text", Db(2, 1, 7, 0, 0, 2, 1, Str(1)), "エラー：存在しない内容番号を読みに行っています"},
      {"a missing data number, then more commands", Db(2, 5, 0, 0, 0, 2, 1, Var(1)) + "\n" + VarOp(Var(2), 3, 0, 0, 0),
       "【ユーザDB】エラー：タイプ 2 に存在しないデータ番号 5 を読みに行っています"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports_.clear();
    RunCommon(c.lines);
    ASSERT_EQ(Messages(), (std::vector<std::string>{c.cellMessage, line}));
    // Back at 0 after the report, so a later command does not inherit the failure.
    EXPECT_EQ(g_DbAccessError, 0);
  }
}

}  // namespace
}  // namespace narv

/*
 * Checks loading, reading, changing and saving of the game's databases against files made on the
 * spot. The fixture writes a value file (.dat) and a definition file (.project) into a temporary
 * folder, points g_DatabaseFolder there and loads them into a local Database or into the global
 * ones. Damaged input is either encoded by the fixture writers and then altered, or spelled out
 * byte by byte. Failures are observed through return values, the last message box, the recorded
 * reports and the exception that stands in for ending the program. The last group writes the
 * variable database as a save part and reads it back against changed definitions.
 */
#include "data/database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/report_fake.h"
#include "fixture/data_file_writer.h"
#include "fixture/database_writer.h"
#include "fixture/game_folder_writer.h"
#include "platform/testing.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

using fixture::DatabaseFile;
using fixture::DbFieldFile;
using fixture::DbTypeFile;

// The second member chooses the kind of field: false for int, true for string. A string field
// carries 0 as its int default.
DbFieldFile IntField(const std::string& name, int32_t def = 0) { return {name, false, def, {}}; }
DbFieldFile StringField(const std::string& name) { return {name, true, 0, {}}; }

// Gives each test its own game folder and undoes the changes to the global folder setting
// afterwards. writer_ is declared after dir_, so it is destroyed first, while the folder object
// still exists.
class DatabaseTest : public test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // The tests that compare whole report messages expect the English wording, which this setting
    // selects.
    g_MessageLanguage = 1;
    writer_ = std::make_unique<fixture::GameFolderWriter>(dir_.Path());
    // The base name is appended directly, so the closing slash is needed. The result has to match
    // the "Data/" prefix used in Write.
    g_DatabaseFolder = dir_.Str() + "/Data/";
  }
  void TearDown() override {
    // The global databases outlive a single test, so they are reset before the next one starts.
    ResetDatabases();
    g_DatabaseFolder = "Data/";
    DataTest::TearDown();
  }
  void Write(const std::string& base, const DatabaseFile& file) {
    // A failing ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(fixture::WriteDatabase(*writer_, "Data/" + base, file));
  }
  // Writes the file under the user database's name whatever the kind is, and returns the answer of
  // Database::Load: 1 for success, 0 for a refused file.
  int Load(Database& db, const DatabaseFile& file, int kind = kDbKindUser) {
    Write("BasicData/DataBase", file);
    // A fresh object keeps an earlier load from showing through. The kind has to be set after
    // this, because a new Database starts as kDbKindVariable.
    db = Database();
    db.kind = kind;
    return db.Load("BasicData/DataBase");
  }
  size_t Reports() const { return test::Reporter().reports.size(); }
  // Needs at least one report, since back() on an empty vector is undefined.
  const test::RecordedReport& LastReport() const { return test::Reporter().reports.back(); }

  test::TempDir dir_;
  std::unique_ptr<fixture::GameFolderWriter> writer_;
};

// A type of two int fields (defaults 7 and 8) and one string field.
DbTypeFile Items(int rows) {
  // Cells are given as text even for int fields: row 2 is "102", "item2", "202" with the name
  // "name2". The defaults 7 and 8 occur in no row, so a test can tell a default from a loaded
  // value.
  DbTypeFile t;
  t.name = "Items";
  t.fields = {IntField("price", 7), StringField("label"), IntField("weight", 8)};
  for (int r = 0; r < rows; ++r) {
    t.rows.push_back({std::to_string(100 + r), "item" + std::to_string(r), std::to_string(200 + r)});
    t.dataNames.push_back("name" + std::to_string(r));
  }
  return t;
}

TEST_F(DatabaseTest, NewRecordsHoldOneStringFieldAndOneRow) {
  const DbTable table;
  EXPECT_EQ(table.slots, std::vector<int32_t>{2000});
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_TRUE(table.rows[0].ints.empty());
  EXPECT_EQ(table.rows[0].strings, std::vector<std::string>{""});
  EXPECT_EQ(table.formatMarker, -2);
  const DbType type;
  EXPECT_EQ(type.fieldFlags.size(), 100u);
  EXPECT_EQ(type.fieldDefaults, std::vector<int32_t>{0});
  // Constructing a Database also sets this global, so it is cleared first to make the effect
  // visible.
  g_DbFormatVersion = 0;
  const Database db;
  EXPECT_EQ(db.kind, kDbKindVariable);
  EXPECT_EQ(g_DbFormatVersion, 0xC1);
}

TEST_F(DatabaseTest, LoadsPlainAndScrambledFilesWithEveryCellAndName) {
  for (bool scrambled : {false, true}) {
    DatabaseFile file;
    file.types = {Items(3)};
    file.types[0].description = "things";
    // Seeds make the writer produce the scrambled form. Both forms have to load to the same cells
    // and names.
    if (scrambled) file.seeds = {5, 0, 200};
    Database db;
    ASSERT_EQ(Load(db, file), 1) << scrambled;
    EXPECT_EQ(db.tables.size(), 1u);
    EXPECT_EQ(db.GetRowCount(0), 3);
    EXPECT_EQ(db.GetFieldCount(0), 3);
    EXPECT_EQ(db.GetInt(0, 2, 0), 102);
    EXPECT_EQ(db.GetString(0, 1, 1), "item1");
    EXPECT_EQ(db.GetInt(0, 1, 2), 201);
    EXPECT_EQ(db.GetTypeName(0), "Items");
    EXPECT_EQ(db.GetFieldName(0, 2), "weight");
    EXPECT_EQ(db.GetDataName(0, 2), "name2");
    EXPECT_EQ(db.types[0].description, "things");
    // The list has one entry per field, so the string field in the middle holds a 0.
    EXPECT_EQ(db.types[0].fieldDefaults, (std::vector<int32_t>{7, 0, 8}));
    EXPECT_EQ(Reports(), 0u);
  }
}

TEST_F(DatabaseTest, CodePageStringsAreConvertedInBothFiles) {
  DatabaseFile file;
  file.utf8 = false;
  file.types = {Items(1)};
  // The type name is stored in the definition file and the cell below in the value file, so both
  // conversions are covered.
  file.types[0].name = "道具";
  file.types[0].rows[0][1] = "薬草";
  Database db;
  ASSERT_EQ(Load(db, file), 1);
  EXPECT_EQ(db.GetTypeName(0), "道具");
  EXPECT_EQ(db.GetString(0, 0, 1), "薬草");
}

TEST_F(DatabaseTest, TheOldestVersionKeepsTheExtraDefinitionFieldsAsBuilt) {
  DatabaseFile file;
  file.version = 0xC0;
  file.types = {Items(1)};
  Database db;
  ASSERT_EQ(Load(db, file), 1);
  const DbType& t = db.types[0];
  EXPECT_EQ(t.fieldFlags, std::vector<uint8_t>(100, 0));
  // The file was written with defaults 7, 0 and 8, but for this version they are not taken over.
  // The lists still get one entry for each of the three fields.
  EXPECT_EQ(t.fieldDefaults, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(t.fieldTexts.size(), 3u);
  EXPECT_EQ(t.fieldStringLists.size(), 3u);
}

TEST_F(DatabaseTest, TheLeadOfATableSaysWhetherANameSourceFollows) {
  DatabaseFile file;
  file.types = {Items(2), Items(2), Items(2)};
  // A lead of -1 is followed directly by the field count, so the name source stays 0. A lead of -2
  // is followed by a name source. Any mix-up would shift the reading position, which the cell read
  // from the third table would reveal.
  file.types[0].lead = -1;
  file.types[1].lead = -2;
  file.types[1].nameSource = 1;
  file.types[2].lead = 0;  // a plain field count
  Database db;
  ASSERT_EQ(Load(db, file), 1);
  EXPECT_EQ(db.tables[0].formatMarker, -1);
  EXPECT_EQ(db.tables[0].nameSource, 0);
  EXPECT_EQ(db.tables[1].nameSource, 1);
  EXPECT_EQ(db.GetDataName(1, 1), "item1") << "source 1: the first string slot";
  // Without a marker in the file, the table keeps the -2 that a new DbTable starts with.
  EXPECT_EQ(db.tables[2].formatMarker, -2);
  EXPECT_EQ(db.GetInt(2, 1, 0), 101);
}

TEST_F(DatabaseTest, BadVersionAndClosingBytes) {
  DatabaseFile file;
  file.types = {Items(2)};
  file.version = 0xC3;
  Database db;
  EXPECT_EQ(Load(db, file), 0);
  EXPECT_TRUE(db.tables.empty());
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 1) << "a wrong version byte shows the box, the game stops";
  EXPECT_NE(PlatformTest_LastMessageBox().text.find("BasicData/DataBase"), std::string::npos);

  // 0xC2 is an accepted version, so this time only the closing byte is wrong. That byte comes
  // after the tables, which is why they have already been read when the load fails.
  file.version = 0xC2;
  file.closing = 0x00;
  EXPECT_EQ(Load(db, file), 0);
  EXPECT_EQ(db.GetRowCount(0), 2) << "the tables read so far stay";
  EXPECT_TRUE(db.types.empty()) << "the type file is not read";
  const PlatformMessageBox box = PlatformTest_LastMessageBox();
  // The count runs on from the first failed load, so it is 2 here.
  EXPECT_EQ(box.count, 2);
  EXPECT_EQ(box.caption, "MsgBox");
  EXPECT_NE(box.text.find("BasicData/DataBase"), std::string::npos) << box.text;
}

TEST_F(DatabaseTest, DamagedCountsAreRefusedBeforeAnythingIsAllocated) {
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
  };
  // Numbers are little-endian: FF FF FF 7F is 2147483647, E8 03 00 00 is slot 1000 and FE FF FF FF
  // is -2. Rows without fields take no bytes, so the file size cannot limit them and a separate
  // bound has to. The last case promises two rows of one int, which need 8 bytes, but only 2
  // follow.
  const Case cases[] = {
      {"a type count past the file", {0xC2, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"a field count past the file", {0xC2, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"a row count past the file", {0xC2, 1, 0, 0, 0, 1, 0, 0, 0, 0xE8, 3, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"a negative row count", {0xC2, 1, 0, 0, 0, 1, 0, 0, 0, 0xE8, 3, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"fieldless rows beyond the bound", {0xC2, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xC2}},
      {"a file that ends inside a row", {0xC2, 1, 0, 0, 0, 1, 0, 0, 0, 0xE8, 3, 0, 0, 2, 0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    Database db;
    db.kind = kDbKindUser;
    // The definition bytes can be empty because the load has to fail while reading the values.
    EXPECT_EQ(db.LoadBytes("Broken", fixture::EncodeDataFile(fixture::kDataFileForm, 'M', c.body, {}), {}), 0) << c.what;
    EXPECT_NE(PlatformTest_LastMessageBox().text.find("Broken"), std::string::npos) << c.what;
  }
}

TEST_F(DatabaseTest, RowsWithoutCellsAreBoundedAcrossTheWholeFile) {
  // A value file written out by hand: plain header, version, type count,
  // then per type lead -2, name source 0, no fields and `rows` rows.
  auto file = [](int types, int32_t rows) {
    test::HandBytes b;
    // The size checked below adds up as 11 bytes here, 4 for the type count, 40 times 16 for the
    // types and 1 closing byte, 656 in all.
    b.b = {0, 'N', 0, 0, 'A', 'R', 'U', 'V', 'M', 0, 0xC1};
    b.I32(types);
    for (int t = 0; t < types; ++t) b.I32s({-2, 0, 0, rows});
    b.U8(0xC1);
    return b.b;
  };
  const std::vector<uint8_t> project{0, 0, 0, 0};  // no type definitions
  Database many;
  // Each type asks for a million rows, 40 million together, from a file of a few hundred bytes. A
  // bound per type would let this through, so the rows have to be summed over the file.
  const std::vector<uint8_t> big = file(40, 1'000'000);
  ASSERT_EQ(big.size(), 656u);
  EXPECT_EQ(many.LoadBytes("BasicData/DataBase", big, project), 0);
  EXPECT_NE(PlatformTest_LastMessageBox().text.find("BasicData/DataBase"), std::string::npos);
  size_t rows = 0;
  for (const DbTable& t : many.tables) rows += t.rows.size();
  // The extra 40 leaves room for the one row that each newly built DbTable holds.
  EXPECT_LE(rows, 1'000'000u + 40u);

  Database fits;
  // 40 times 10,000 is 400,000 rows, which stays below the bound. The definition file lists no
  // types, and the tables load all the same.
  ASSERT_EQ(fits.LoadBytes("BasicData/DataBase", file(40, 10'000), project), 1);
  EXPECT_EQ(fits.GetRowCount(39), 10'000);
  EXPECT_EQ(fits.GetFieldCount(39), 0);
}

TEST_F(DatabaseTest, AMissingFileEndsTheProgramNamingIt) {
  for (const char* missing : {".dat", ".project"}) {
    DatabaseFile file;
    file.types = {Items(1)};
    // Both files are written again in each round, so only the one removed next is missing.
    Write("BasicData/DataBase", file);
    std::filesystem::remove(dir_.Path() / (std::string("Data/BasicData/DataBase") + missing));
    Database db;
    try {
      db.Load("BasicData/DataBase");
      ADD_FAILURE() << missing;
    } catch (const test::ExitCalled& e) {
      EXPECT_EQ(e.code, 1);
    }
    const PlatformMessageBox box = PlatformTest_LastMessageBox();
    EXPECT_EQ(box.caption, LocalizeMessage("読み込みエラー"));
    EXPECT_NE(box.text.find(std::string("DataBase") + missing), std::string::npos) << box.text;
  }
}

TEST_F(DatabaseTest, AScrambledFileFailingItsCheckIsRenamedAndEndsTheProgram) {
  DatabaseFile file;
  file.types = {Items(2)};
  file.seeds = {1, 2, 3};
  std::vector<uint8_t> bytes = fixture::EncodeDatabaseValues(file);
  // Flipping one bit after encoding makes the content disagree with its check. The files are
  // encoded by hand here because Write would leave no chance to alter the bytes.
  bytes[20] ^= 0x40;
  ASSERT_TRUE(writer_->Bytes("Data/BasicData/DataBase.dat", bytes));
  ASSERT_TRUE(writer_->Bytes("Data/BasicData/DataBase.project", fixture::EncodeDatabaseProject(file)));
  Database db;
  try {
    db.Load("BasicData/DataBase");
  } catch (const test::ExitCalled& e) {
    EXPECT_EQ(e.code, 1);
  }
  // The damaged file is kept under its old name with ".broken" added.
  EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "Data/BasicData/DataBase.dat.broken"));
}

TEST_F(DatabaseTest, DataNamesFollowTheirNameSources) {
  Database user;
  user.kind = kDbKindUser;
  // Adds a table and its type together, so both lists share the same numbers. Without a string
  // field the single row holds one int; otherwise it keeps the default slot 2000 and holds the
  // text "row name".
  auto addType = [&](int source, std::vector<std::string> names, bool stringField = true) {
    DbTable table;
    table.nameSource = source;
    if (!stringField) {
      table.slots = {1000};
      table.rows = {DbRow{{1}, {}}};
    } else {
      table.rows = {DbRow{{}, {"row name"}}};
    }
    DbType type;
    type.dataNames = std::move(names);
    user.tables.push_back(table);
    user.types.push_back(type);
  };
  addType(2, {"a", "b"});            // 0: source 2 on type 0
  addType(0, {"own0", "own1"});      // 1
  addType(2, {"x", "y"});            // 2: from type 1
  addType(2, {"x", "y"});            // 3: skips type 2, from type 1
  // Sources from 20000 up name a type of the user database, so 20005 is type 5. Sources from 10000
  // up name a type of the system database in the same way.
  addType(20005, {"p", "q"});        // 4: points at 5
  addType(20004, {"p", "q"});        // 5: points at 4
  addType(20006, {"p"});             // 6: points at itself
  addType(1, {"n0"}, false);         // 7: source 1 without a string field
  addType(1, {"n0", "n1", "n2"});    // 8: one row, three names
  addType(10000, {"s"});             // 9: a system type, not linked yet
  addType(77, {"odd"});              // 10: an unknown source
  // The 20000 sources are followed through this pointer, so the user database has to be linked to
  // itself before they can be resolved.
  user.userDb = &user;

  const std::string noData = LocalizeMessage("×NoData"), loop = LocalizeMessage("×LoopError");
  struct Case {
    int type, data;
    std::string expected;
    const char* what;
  };
  // The data number is checked against the data names, not the rows: type 8 has one row and three
  // names, so number 2 gives an empty text and number 3 gives the no-data text. Type 4 leads to 5
  // and back to 4, which ends as a loop, while type 6 naming itself counts as no data.
  const Case cases[] = {
      {0, 0, noData, "source 2 on type 0"},
      {2, 1, "own1", "source 2 takes the type before"},
      {3, 0, "own0", "a run of source-2 types ends at the last other one"},
      {4, 0, loop, "two types pointing at each other end in a loop error"},
      {6, 0, noData, "a type pointing at itself"},
      {7, 0, "", "source 1 without a string field"},
      {8, 0, "row name", "source 1 reads the row"},
      {8, 2, "", "source 1 past the rows stays inside them"},
      {8, 3, noData, "past the data names"},
      {9, 0, "", "a linked source without the link"},
      {10, 0, "", "an unknown source"},
      {-1, 0, noData, "a negative type"},
      {11, 0, noData, "past the types"},
  };
  for (const Case& c : cases) EXPECT_EQ(user.GetDataName(c.type, c.data), c.expected) << c.what;
  EXPECT_EQ(user.GetTypeName(-1), noData);
  EXPECT_EQ(user.GetFieldName(0, 100), noData);
}

TEST_F(DatabaseTest, CellReadsCheckEveryIndexAndReport) {
  DatabaseFile file;
  file.types = {Items(3)};
  Database db;
  ASSERT_EQ(Load(db, file), 1);
  // The tests here that expect reports of bad accesses open this gate first.
  test::Reporter().gateOpen = true;
  struct Case {
    int type, data, field;
    int32_t intAnswer;
    std::string stringAnswer;
    bool reports;
    const char* what;
  };
  // A read of the wrong kind is not an error: it answers 0 or the error text without a report.
  // With a valid field but a bad data number, GetInt answers the field's default, so data 5 of
  // field 2 gives 8.
  const Case cases[] = {
      {0, 1, 0, 101, "<<ERROR>>", false, "an int field read as a string"},
      {0, 1, 1, 0, "item1", false, "a string field read as an int"},
      {0, 5, 2, 8, "<<ERROR>>", true, "data past the rows: the field's default"},
      {0, -1, 0, 7, "<<ERROR>>", true, "negative data"},
      {0, 0, 3, 0, "<<ERROR>>", true, "a field past the slots"},
      {0, 0, -1, 0, "<<ERROR>>", true, "a negative field"},
      {1, 0, 0, 0, "<<ERROR>>", true, "a type past the tables"},
      {-1, 0, 0, 0, "<<ERROR>>", true, "a negative type"},
  };
  for (const Case& c : cases) {
    const size_t before = Reports();
    // The flag stays at 1 once set, so it is cleared for each case. Reports add up instead, which
    // is why the count is compared with the one before: GetInt and GetString give one each, 2
    // together.
    g_DbAccessError = 0;
    EXPECT_EQ(db.GetInt(c.type, c.data, c.field), c.intAnswer) << c.what;
    EXPECT_EQ(db.GetString(c.type, c.data, c.field), c.stringAnswer) << c.what;
    EXPECT_EQ(Reports() - before, c.reports ? 2u : 0u) << c.what;
    EXPECT_EQ(g_DbAccessError, c.reports ? 1 : 0) << c.what;
  }
  // A missing type gives -1, which keeps it apart from an existing type with 0 rows.
  EXPECT_EQ(db.GetRowCount(1), -1);
  db.GetInt(0, 5, 0);
  EXPECT_EQ(LastReport().message, "[User DB] Error: reading type 0's data number 5, which does not exist");
  db.GetInt(0, 0, 9);
  EXPECT_EQ(LastReport().location, "[User DB] Type 0 data number 0 field 9 (Max 3)");
}

TEST_F(DatabaseTest, WritesGoOnlyIntoTheirKindOfField) {
  DatabaseFile file;
  file.types = {Items(2)};
  Database db;
  ASSERT_EQ(Load(db, file), 1);
  EXPECT_TRUE(db.SetInt(0, 1, 0, 55));
  EXPECT_EQ(db.GetInt(0, 1, 0), 55);
  // A refused write shows only in the return value; the report count checked at the end stays 0.
  EXPECT_FALSE(db.SetInt(0, 1, 1, 55)) << "a string field";
  EXPECT_TRUE(db.SetString(0, 1, 1, "new"));
  EXPECT_EQ(db.GetString(0, 1, 1), "new");
  EXPECT_FALSE(db.SetString(0, 1, 0, "x")) << "an int field";
  EXPECT_FALSE(db.SetInt(0, 9, 0, 1)) << "a missing row";
  EXPECT_FALSE(db.SetInt(4, 0, 0, 1)) << "a missing type";
  EXPECT_EQ(Reports(), 0u);
}

TEST_F(DatabaseTest, AVariableDatabaseWithoutTablesReportsEveryAccess) {
  // A new Database is of the variable kind and has no tables. This state is handled apart from a
  // bad type number, for which SetInt answers false.
  Database db;
  test::Reporter().gateOpen = true;
  EXPECT_EQ(db.GetInt(0, 0, 0), 0);
  EXPECT_EQ(db.GetString(0, 0, 0), "<<ERROR>>");
  EXPECT_TRUE(db.SetInt(0, 0, 0, 1)) << "answered as stored, nothing stored";
  EXPECT_EQ(Reports(), 3u);
  EXPECT_EQ(LastReport().message, LocalizeMessage("【DBアクセスエラー】 対象のセーブデータ内に可変DBが存在しません！"));
}

TEST_F(DatabaseTest, RowCountShrinksAndGrowsWithDefaults) {
  DatabaseFile file;
  file.types = {Items(3)};
  Database db;
  ASSERT_EQ(Load(db, file), 1);
  // Shrinking drops the data names together with the rows. Growing again does not bring old values
  // back: row 1 held 101 and 201 before and now holds the defaults 7 and 8.
  db.SetRowCount(0, 0);
  EXPECT_EQ(db.GetRowCount(0), 0);
  EXPECT_TRUE(db.types[0].dataNames.empty());
  db.SetRowCount(0, 2);
  EXPECT_EQ(db.GetRowCount(0), 2);
  EXPECT_EQ(db.GetInt(0, 1, 0), 7);
  EXPECT_EQ(db.GetInt(0, 1, 2), 8);
  EXPECT_EQ(db.GetString(0, 1, 1), "");
  EXPECT_EQ(db.types[0].dataNames.size(), 2u);
  test::Reporter().gateOpen = true;
  db.SetRowCount(3, 1);
  ASSERT_EQ(Reports(), 1u);
  EXPECT_NE(LastReport().message.find('3'), std::string::npos);
}

TEST_F(DatabaseTest, VariableDatabaseRowsInsertAndReset) {
  g_VariableDb.tables = {DbTable()};
  g_VariableDb.types = {DbType()};
  // This reference is valid only as long as the list of tables is not resized.
  DbTable& t = g_VariableDb.tables[0];
  t.slots = {1000, 2000};
  // The row of a new DbTable has no int cell and would not match the slots set above, so it is
  // removed first.
  t.rows.clear();
  for (int r = 0; r < 5; ++r) t.rows.push_back(DbRow{{r}, {"r" + std::to_string(r)}});
  g_VariableDb.types[0].fieldDefaults = {9, 0};

  // Inserting 3 rows at 2 leaves rows 0 and 1 in place, fills 2 to 4 with the default 9 and moves
  // the old row 2 to 5.
  EXPECT_TRUE(InsertVariableDbRows(0, 2, 3));
  ASSERT_EQ(g_VariableDb.GetRowCount(0), 8);
  const std::vector<int32_t> firsts = {0, 1, 9, 9, 9, 2, 3, 4};
  for (int r = 0; r < 8; ++r) EXPECT_EQ(g_VariableDb.GetInt(0, r, 0), firsts[static_cast<size_t>(r)]) << r;
  EXPECT_EQ(g_VariableDb.GetString(0, 5, 1), "r2");

  EXPECT_TRUE(InsertVariableDbRows(0, 10, 1));
  EXPECT_EQ(g_VariableDb.GetRowCount(0), 11) << "first grown to 10, then one appended";
  // 9,998 rows plus 3 would make 10,001, one more than allowed.
  g_VariableDb.SetRowCount(0, 9'998);
  EXPECT_FALSE(InsertVariableDbRows(0, 0, 3)) << "past 10,000 rows";
  EXPECT_FALSE(InsertVariableDbRows(0, -1, 1));
  g_VariableDb.SetRowCount(0, 5);
  EXPECT_FALSE(InsertVariableDbRows(0, 10'000, 1)) << "a position past the last data number";
  // Adding 1 to this position would overflow an int, so the position has to be refused before any
  // sum is made.
  EXPECT_FALSE(InsertVariableDbRows(0, 2'147'483'647, 1));
  EXPECT_EQ(g_VariableDb.GetRowCount(0), 5);

  g_VariableDb.SetInt(0, 0, 0, 50);
  g_VariableDb.SetString(0, 0, 1, "text");
  ResetVariableDbRow(0, 0);
  EXPECT_EQ(g_VariableDb.GetInt(0, 0, 0), 9);
  EXPECT_EQ(g_VariableDb.GetString(0, 0, 1), "");
  test::Reporter().gateOpen = true;
  // Type 4 does not exist and -1 is no data number; the type error does not stop the second check.
  ResetVariableDbRow(4, -1);
  EXPECT_EQ(Reports(), 2u) << "both the type and the data are reported";
}

TEST_F(DatabaseTest, LoadDatabasesAddsSpareSoundRowsAndRecordsTheVariableShape) {
  DatabaseFile system;
  system.types.resize(4);
  for (DbTypeFile& t : system.types) t.fields = {StringField("file"), IntField("volume", 100)};
  // Type 2 gets 40 rows and the other types none. Ten spare rows are added to each type checked
  // below, giving 50 and 10. Row 45 is a spare one, so its volume is the default 100 and not 80.
  system.types[2].rows.assign(40, {"a.ogg", "80"});
  Write("BasicData/SysDataBase", system);
  // The databases that do not matter here are still written, because a missing file ends the
  // program.
  Write("BasicData/DataBase", DatabaseFile());
  DatabaseFile variable;
  variable.types = {Items(2)};
  Write("BasicData/CDataBase", variable);

  EXPECT_TRUE(LoadDatabases(0));
  EXPECT_EQ(g_SystemDb.kind, kDbKindSystem);
  EXPECT_EQ(g_UserDb.kind, kDbKindUser);
  EXPECT_EQ(g_SystemDb.GetRowCount(2), 50);
  EXPECT_EQ(g_SystemDb.GetInt(2, 45, 1), 100) << "spare rows carry the defaults";
  EXPECT_EQ(g_SystemDb.GetRowCount(1), 10);
  EXPECT_EQ(g_VariableDbRowCounts, std::vector<int>{2});
  // Kind 1 stands for an int field and 2 for a string field, in field order.
  EXPECT_EQ(g_VariableDbFieldKinds, (std::vector<std::vector<int>>{{1, 2, 1}}));
  EXPECT_EQ(g_VariableDbFieldDefaults, (std::vector<std::vector<int>>{{7, 0, 8}}));

  g_VariableDb.SetInt(0, 0, 0, 1234);
  // With 1 the variable database is left as it is. The system database is read afresh before its
  // spare rows are added, so type 2 has 50 rows again and not 60.
  EXPECT_TRUE(LoadDatabases(1));
  EXPECT_EQ(g_VariableDb.GetInt(0, 0, 0), 1234) << "kept";
  EXPECT_EQ(g_SystemDb.GetRowCount(2), 50) << "the others are loaded again";

  // A database of an unknown version: the loads go on, the answer says so.
  DatabaseFile newer;
  newer.version = 0xC3;
  Write("BasicData/DataBase", newer);
  EXPECT_FALSE(LoadDatabases(0));
  EXPECT_EQ(g_SystemDb.GetRowCount(2), 50);
  EXPECT_EQ(g_VariableDbRowCounts, std::vector<int>{2});
}

TEST_F(DatabaseTest, TheNameIndexAnswersTheLowestNumberAndShifts) {
  DatabaseFile user;
  user.types = {Items(10)};
  // Rows 1 and 3 now share a name, and the index has to keep the lower number.
  user.types[0].dataNames[3] = "name1";
  Write("BasicData/DataBase", user);
  Write("BasicData/SysDataBase", DatabaseFile());
  Write("BasicData/CDataBase", DatabaseFile());
  LoadDatabases(0);
  // The index is built from the loaded databases, so this has to follow LoadDatabases. It also
  // links the databases to each other.
  BuildDatabaseNameIndex();
  EXPECT_EQ(g_UserDb.systemDb, &g_SystemDb);
  const DbNameIndex& index = g_DbNameIndex[kDbNumberUser];
  EXPECT_EQ(index.types.at("Items"), 0);
  EXPECT_EQ(index.fields[0].at("weight"), 2);
  EXPECT_EQ(index.data[0].at("name1"), 1) << "a name used twice";

  // Entries from 5 up move by -2. Numbers 5 and 6 would land on 3 and 4, below the start, and
  // become -1; 9 becomes 7, and 4 is not touched.
  ShiftDataNameIndex(kDbNumberUser, 0, 5, -2);
  DbNameMap& data = g_DbNameIndex[kDbNumberUser].data[0];
  EXPECT_EQ(data.at("name5"), -1);
  EXPECT_EQ(data.at("name6"), -1);
  EXPECT_EQ(data.at("name9"), 7);
  EXPECT_EQ(data.at("name4"), 4);
  // Now entries from 4 up move by 3, so 4 becomes 7 while 2 stays. The reference taken above shows
  // the live map.
  ShiftDataNameIndex(kDbNumberUser, 0, 4, 3);
  EXPECT_EQ(data.at("name4"), 7);
  EXPECT_EQ(data.at("name2"), 2);
}

// The variable database's save part written, then read back into a game
// whose type definitions have moved on.
class VariableDbSaveTest : public DatabaseTest {
 protected:
  // Builds the save part by hand: the byte 111, the number of tables, then the tables in order.
  // Definitions are not included.
  std::vector<uint8_t> Saved(Database& db) {
    SaveWriter out;
    out.WriteByte(111);
    out.WriteInt32(static_cast<int32_t>(db.tables.size()));
    for (DbTable& t : db.tables) t.WriteSave(out);
    return out.TakeBytes();
  }
  // The bytes and the reader are kept as members so that a test can still ask in_ for its position
  // and failure flag after the call.
  bool ReadBack(const std::vector<uint8_t>& bytes, Database& into) {
    bytes_ = bytes;
    in_.emplace(bytes_);
    return into.ReadVariableDbFromSave(*in_);
  }

  std::vector<uint8_t> bytes_;
  std::optional<SaveReader> in_;
};

TEST_F(VariableDbSaveTest, ASaveReadsBackCellForCell) {
  DatabaseFile file;
  file.types = {Items(3)};
  Write("BasicData/CDataBase", file);
  Database db;
  ASSERT_EQ(db.Load("BasicData/CDataBase"), 1);
  db.SetString(0, 2, 1, "saved text");
  db.tables[0].nameSource = 1;
  const std::vector<uint8_t> bytes = Saved(db);
  EXPECT_EQ(bytes[0], 111);

  Database back;
  ASSERT_TRUE(ReadBack(bytes, back));
  EXPECT_FALSE(in_->Failed());
  // The reader has to stop exactly at the end, which shows that reading consumes what WriteSave
  // produced.
  EXPECT_EQ(in_->Position(), static_cast<int>(bytes.size()));
  EXPECT_EQ(back.GetString(0, 2, 1), "saved text");
  EXPECT_EQ(back.GetInt(0, 1, 2), 201);
  EXPECT_EQ(back.tables[0].nameSource, 1);
  EXPECT_EQ(back.GetTypeName(0), "Items") << "definitions come from the current game";
}

TEST_F(VariableDbSaveTest, DefinitionsReadForASaveTakeTheTextFormOfTheDataFileReadLast) {
  DatabaseFile codePage;
  codePage.utf8 = false;
  codePage.types = {Items(1)};
  codePage.types[0].name = "道具";
  Write("BasicData/CDataBase", codePage);
  Database db;
  ASSERT_EQ(db.Load("BasicData/CDataBase"), 1);
  const std::vector<uint8_t> bytes = Saved(db);

  Database back;
  ASSERT_TRUE(ReadBack(bytes, back));
  EXPECT_EQ(back.GetTypeName(0), "道具") << "after the code-page file";

  DatabaseFile utf8;
  utf8.types = {Items(1)};
  Database user;
  // Loading a UTF-8 value file changes the remembered text form. CDataBase on disk is still the
  // code-page file, so only the order of loads differs between the two reads.
  ASSERT_EQ(Load(user, utf8), 1);
  Database again;
  ASSERT_TRUE(ReadBack(bytes, again));
  EXPECT_NE(again.GetTypeName(0), "道具") << "after a UTF-8 file the code-page bytes stay as stored";
  EXPECT_EQ(again.GetTypeName(0).size(), 4u) << "two code-page characters of two bytes each";
}

TEST_F(VariableDbSaveTest, AnOlderSaveGainsTheNewFieldsAndTypes) {
  DatabaseFile old;
  old.types = {Items(2)};
  old.types[0].fields.pop_back();  // no weight yet
  // Each row loses its last cell as well, so that the cells still match the remaining two fields.
  for (auto& row : old.types[0].rows) row.pop_back();
  Write("BasicData/CDataBase", old);
  Database saved;
  ASSERT_EQ(saved.Load("BasicData/CDataBase"), 1);
  const std::vector<uint8_t> bytes = Saved(saved);

  DatabaseFile now;
  now.types = {Items(2), Items(0)};
  now.types[0].fields.push_back(StringField("note"));
  for (auto& row : now.types[0].rows) row.push_back("");
  now.types[1].fields = {IntField("count", 4), StringField("name")};
  Write("BasicData/CDataBase", now);
  Write("BasicData/SysDataBase", DatabaseFile());
  Write("BasicData/DataBase", DatabaseFile());
  // Has to run after the new files are written and before the save is read, because missing fields
  // and types are filled in from the shape recorded here.
  LoadDatabases(0);  // records the current game's shape
  Database back;
  ASSERT_TRUE(ReadBack(bytes, back));
  ASSERT_EQ(back.tables.size(), 2u);
  EXPECT_EQ(back.GetFieldCount(0), 4);
  EXPECT_EQ(back.GetInt(0, 1, 0), 101) << "saved values stay";
  EXPECT_EQ(back.GetInt(0, 1, 2), 8) << "a new int field holds its default";
  EXPECT_EQ(back.GetString(0, 1, 3), "") << "a new string field is empty";
  EXPECT_EQ(back.GetRowCount(1), 1) << "a type the save lacks has one row";
  EXPECT_EQ(back.GetInt(1, 0, 0), 4);
  EXPECT_EQ(back.GetString(1, 0, 1), "");
  // A new DbTable already holds one empty string, so this makes sure that it does not remain
  // beside the cells added for the two fields.
  for (const DbRow& row : back.tables[1].rows) {
    EXPECT_EQ(row.ints.size(), 1u);
    EXPECT_EQ(row.strings.size(), 1u);
  }
}

TEST_F(VariableDbSaveTest, ShortOrEmptySaveParts) {
  Write("BasicData/CDataBase", DatabaseFile());
  Database back;
  // The table count needs four bytes and only two follow.
  EXPECT_FALSE(ReadBack({111, 1, 0}, back));
  EXPECT_TRUE(in_->Failed());

  EXPECT_FALSE(ReadBack({111, 0xFF, 0xFF, 0xFF, 0x7F}, back)) << "more tables than the save can hold";
  EXPECT_TRUE(in_->Failed());
  EXPECT_TRUE(back.tables.empty());

  // One table with marker -2, name source 0, one int field and 5 rows, but no cell data. The
  // answer is still true, so a caller has to look at Failed() as well.
  EXPECT_TRUE(ReadBack({111, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 0xE8, 3, 0, 0, 5, 0, 0, 0},
                       back))
      << "a table cut short is left to the caller's test of the flag";
  EXPECT_TRUE(in_->Failed());

  EXPECT_TRUE(ReadBack({111, 0, 0, 0, 0}, back));
  EXPECT_TRUE(back.tables.empty()) << "a save without the variable database";
}

}  // namespace
}  // namespace narv

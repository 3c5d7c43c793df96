/*
 * Checks how one type of a Database is written out as CSV and read back, down to the exact bytes.
 * The tests build a small table in memory with MakeDb, then go through BuildCsv and ParseCsv on
 * strings or through ExportCsv and ImportCsv on files in a temporary folder. The reading calls end
 * in a flag: false only counts the rows, true also stores them. Results are checked through the
 * cell getters, the written bytes and the recorded reports.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "data/data_file.h"
#include "data/database.h"
#include "data/report_fake.h"

namespace narv {
namespace {

// One type: "id" (int), "text" (string), a field without storage, "note"
// (string), with `rows` rows.
Database MakeDb(int rows) {
  Database db;
  db.kind = kDbKindUser;
  DbTable table;
  // A slot from 1000 up points into a row's ints and one from 2000 up into its strings, so 2001 is
  // strings[1]; 0 has no cell. The rows must therefore hold one int and two strings each.
  table.slots = {1000, 2000, 0, 2001};
  table.rows.assign(static_cast<size_t>(rows), DbRow{{0}, {"", ""}});
  db.tables = {table};
  DbType type;
  type.name = "T";
  type.fieldNames = {"id", "text", "none", "note"};
  db.types = {type};
  return db;
}

class DatabaseCsvTest : public test::DataTest {
 protected:
  test::TempDir dir_;
};

TEST_F(DatabaseCsvTest, ExportWritesMarkHeaderAndOneLinePerRow) {
  Database db = MakeDb(3);
  db.SetInt(0, 0, 0, 12);
  db.SetString(0, 0, 1, "a");
  db.SetInt(0, 1, 0, -5);
  db.SetString(0, 1, 1, "say \"hi\", then\r\nleave");
  // A quote inside a text is doubled, the field without storage leaves its place empty, and a
  // comma also stands before each line end.
  const std::string expected =
      "\xEF\xBB\xBF\"id\",\"text\",\"none\",\"note\",\r\n"
      "12,\"a\",,\"\",\r\n"
      "-5,\"say \"\"hi\"\", then\r\nleave\",,\"\",\r\n";
  EXPECT_EQ(db.BuildCsv(0, 0, 2), expected);
  // Rows past the table write their defaults.
  EXPECT_EQ(db.BuildCsv(0, 2, 2), "\xEF\xBB\xBF\"id\",\"text\",\"none\",\"note\",\r\n0,\"\",,\"\",\r\n0,\"<<ERROR>>\",,\"<<ERROR>>\",\r\n");

  const std::string path = dir_.Str() + "/out.csv";
  ASSERT_TRUE(db.ExportCsv(path, 0, 0, 2));
  EXPECT_EQ(test::ReadFile(path), expected);
  // The folder does not exist and the export does not create it, so the answer is false.
  EXPECT_FALSE(db.ExportCsv(dir_.Str() + "/missing/out.csv", 0, 0, 2));
}

TEST_F(DatabaseCsvTest, ExportedTextsWithCommasQuotesAndLineBreaksReadBackUnchanged) {
  Database db = MakeDb(3);
  const std::vector<std::string> texts = {"a,b", "\"quoted\"", "two\r\nlines", "\"\"", ",\r\n\",", "\x01\x03,\"x"};
  for (int r = 0; r < 3; ++r) {
    // Row r takes texts 2r and 2r+1, and the ids become -7, 993 and 1993.
    db.SetInt(0, r, 0, r * 1000 - 7);
    db.SetString(0, r, 1, texts[static_cast<size_t>(r * 2)]);
    db.SetString(0, r, 3, texts[static_cast<size_t>(r * 2 + 1)]);
  }
  const std::string path = dir_.Str() + "/round.csv";
  ASSERT_TRUE(db.ExportCsv(path, 0, 0, 3));
  const std::string first = test::ReadFile(path);

  Database back = MakeDb(3);
  // Counting must answer the same as storing. The limit of 5 lies above the three rows in the
  // file.
  EXPECT_EQ(back.ImportCsv(path, 0, 0, 5, false), 3);
  EXPECT_EQ(back.ImportCsv(path, 0, 0, 5, true), 3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(back.GetInt(0, r, 0), r * 1000 - 7);
    EXPECT_EQ(back.GetString(0, r, 1), texts[static_cast<size_t>(r * 2)]) << r;
    EXPECT_EQ(back.GetString(0, r, 3), texts[static_cast<size_t>(r * 2 + 1)]) << r;
  }
  EXPECT_EQ(back.BuildCsv(0, 0, 3), first);

  // An edit by hand reads back as edited and writes out the same bytes.
  std::string edited = first;
  // The first match is the id of row 1. The 1993 of row 2 contains the same characters but stands
  // later in the text.
  edited.replace(edited.find("993,"), 4, "-12,");
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the import opens it.
  std::ofstream(path, std::ios::binary) << edited;
  EXPECT_EQ(back.ImportCsv(path, 0, 0, 5, true), 3);
  EXPECT_EQ(back.GetInt(0, 1, 0), -12);
  EXPECT_EQ(back.BuildCsv(0, 0, 3), edited);
  EXPECT_TRUE(test::Reporter().reports.empty());
}

TEST_F(DatabaseCsvTest, ParsesTheDialect) {
  struct Case {
    const char* name;
    std::string text;
    int maxRows;
    int answer;
    // The expected cells after storing. Both rows start as 9, "x" and "y", so these values mean
    // that the cell was left alone.
    int id0;
    std::string text0, note0;
    int id1;
  };
  const std::string h = "header\n";
  // A field that is present but empty stores 0 or an empty text, while a line that ends early
  // leaves its later cells alone. Inside quotes a lone line feed becomes CR LF. The zero byte
  // comes from a counted std::string because a plain literal would end there.
  const std::vector<Case> cases = {
      {"two rows", h + "1,\"a\",,\"b\",\r\n2,\"c\",\r\n", 5, 2, 1, "a", "b", 2},
      {"header only", h, 5, 0, 9, "x", "y", 9},
      {"no header end", "1,\"a\",", 5, 0, 9, "x", "y", 9},
      {"empty fields", h + ",,,,\n", 5, 1, 0, "", "", 9},
      {"doubled quote and line break", h + "3,\"a\"\"b\nc\",\n", 5, 1, 3, "a\"b\r\nc", "y", 9},
      {"stray quotes dropped", h + "4a\"5,\"q\"zz,\n", 5, 1, 4, "q", "y", 9},
      {"blanks and sign", h + "  -42x,\n +7,\n", 5, 2, -42, "x", "y", 7},
      {"no digits", h + "abc,\n", 5, 1, 0, "x", "y", 9},
      {"stops at max rows", h + "1,\n2,\n", 1, 1, 1, "x", "y", 9},
      {"empty line is a row", h + "\n2,\n", 5, 2, 9, "x", "y", 2},
      {"last line without break", h + "1,\"a\",,\"b\"", 5, 1, 1, "a", "b", 9},
      {"unquoted text and extra fields", h + "1,plain,,n,5,6,7\n", 5, 1, 1, "plain", "n", 9},
      {"zero byte ends the text", h + "1,\n" + std::string(1, '\0') + "2,\n", 5, 1, 1, "x", "y", 9},
      {"escape copied whole", h + "1,\"\x01\x04,\"\n\",\n", 5, 1, 1, "\x01\x04,\"\n", "y", 9},
      {"huge numbers stop at the int range", h + "99999999999,\n-99999999999,\n", 5, 2, 2147483647, "x", "y",
       -2147483647 - 1},
  };
  for (const Case& c : cases) {
    Database db = MakeDb(2);
    for (int r = 0; r < 2; ++r) {
      db.SetInt(0, r, 0, 9);
      db.SetString(0, r, 1, "x");
      db.SetString(0, r, 3, "y");
    }
    EXPECT_EQ(db.ParseCsv(c.text, 0, 0, c.maxRows, false), c.answer) << c.name;
    EXPECT_EQ(db.GetInt(0, 0, 0), 9) << c.name << ": counting stores nothing";
    EXPECT_EQ(db.ParseCsv(c.text, 0, 0, c.maxRows, true), c.answer) << c.name;
    EXPECT_EQ(db.GetInt(0, 0, 0), c.id0) << c.name;
    EXPECT_EQ(db.GetString(0, 0, 1), c.text0) << c.name;
    EXPECT_EQ(db.GetString(0, 0, 3), c.note0) << c.name;
    EXPECT_EQ(db.GetInt(0, 1, 0), c.id1) << c.name;
  }
}

TEST_F(DatabaseCsvTest, TextWithoutMarkInTheGamesCodePageIsConverted) {
  g_LocaleRow = 1;
  Database db = MakeDb(1);
  // "あ" in the Japanese code page.
  ASSERT_EQ(db.ParseCsv("h\n1,\"\x82\xA0\",\n", 0, 0, 5, true), 1);
  EXPECT_EQ(db.GetString(0, 0, 1), "\xE3\x81\x82");
  // With the mark, the bytes are stored as they are. Without it, text that is already UTF-8 stays
  // unchanged, as the last parse shows.
  ASSERT_EQ(db.ParseCsv("\xEF\xBB\xBFh\n1,\"\x82\xA0\",\n", 0, 0, 5, true), 1);
  EXPECT_EQ(db.GetString(0, 0, 1), "\x82\xA0");
  ASSERT_EQ(db.ParseCsv("h\n1,\"\xE3\x81\x82\",\n", 0, 0, 5, true), 1);
  EXPECT_EQ(db.GetString(0, 0, 1), "\xE3\x81\x82");
}

TEST_F(DatabaseCsvTest, AMissingFileIsReportedAndChangesNothing) {
  Database db = MakeDb(1);
  db.SetInt(0, 0, 0, 3);
  const std::string path = dir_.Str() + "/none.csv";
  EXPECT_EQ(db.ImportCsv(path, 0, 0, 5, true), 0);
  EXPECT_EQ(db.GetInt(0, 0, 0), 3);
  ASSERT_EQ(test::Reporter().reports.size(), 1u);
  const test::RecordedReport& r = test::Reporter().reports[0];
  EXPECT_TRUE(r.flushSaves);
  EXPECT_NE(r.location.find(path), std::string::npos);
}

}  // namespace
}  // namespace narv

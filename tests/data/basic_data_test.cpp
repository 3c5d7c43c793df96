/*
 * Checks how the global g_BasicData record is filled from Data/BasicData/Game.dat and how loading
 * behaves when that file is missing, damaged or unusual. Most tests describe a file as a
 * BasicDataFile, let the fixture encode it to bytes in a temporary game folder, load it, and then
 * compare the record with the description. The damage and negative-count tests edit the encoded
 * bytes by hand and pass them straight to LoadBytes. A load also changes the globals for locale
 * row, message language and edit marker, so tests set or reset the state their checks depend on
 * before loading.
 */
#include "data/basic_data.h"

#include <gtest/gtest.h>

#include <iterator>

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/report_fake.h"
#include "fixture/data_file_writer.h"
#include "fixture/game_folder_writer.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

using fixture::BasicDataFile;
using test::DataTest;

// Works first as the lookup key for LocalizeMessage and then, once localized, as the format whose
// %s takes the path. It has to be localized before it is formatted, because a text with the path
// already filled in would no longer match the key.
constexpr const char* kMissingKey =
    "基本情報データ %s が見つかりません。\r\n\r\n以下のどちらかの理由が考えられます。\r\n\r\n・ファイルが存在しない。\r\n"
    "・暗号化ファイルとEngine.exeのバージョンが異なる。";
constexpr const char* kDamagedKey = "基本情報データ Game.dat が破損しているか、この実行ファイルが古くて読み込めません";

class BasicDataTest : public DataTest {
 protected:
  // The base class is set up first, then the writer is created from the path of dir_. Since
  // writer_ is declared after dir_, it is also destroyed before the folder object.
  void SetUp() override {
    DataTest::SetUp();
    writer_ = std::make_unique<fixture::GameFolderWriter>(dir_.Path());
  }
  std::string Path() const { return writer_->PathOf("Data/BasicData/Game.dat").string(); }
  // Writes the file and loads it through the real path, so the header, encoding and reading are
  // exercised together. A failed write is recorded with EXPECT because the ASSERT macros need a
  // function that returns void; the load still runs afterwards.
  int Load(const BasicDataFile& file, bool allowBoxes = true) {
    EXPECT_TRUE(writer_->Bytes("Data/BasicData/Game.dat", fixture::EncodeBasicData(file))) << writer_->Error();
    return g_BasicData.Load(Path(), allowBoxes);
  }
  // A running total, not a flag: tests that cause several loads compare it with an earlier
  // reading.
  int Boxes() const { return PlatformTest_LastMessageBox().count; }

  test::TempDir dir_;
  std::unique_ptr<fixture::GameFolderWriter> writer_;
};

// The values differ from the record's defaults, for example tile byte 16 against 32 and version
// 250 against 10000, so a load that stored nothing could not pass.
BasicDataFile Sample() {
  BasicDataFile f;
  f.optionBytes[0] = 16;
  f.optionBytes[4] = 30;
  f.optionBytes[7] = 5;
  // Selects the size given in settings 16 and 17. With 0 here the 16 pixel tile would turn the 800
  // x 600 below into 320 x 240.
  f.optionBytes[21] = 1;
  f.optionBytes[34] = 1;
  f.strings[0] = "勇者の旅";
  f.strings[3] = "ＭＳ ゴシック";
  f.strings[7] = "CharaChip/hero.png";
  // The leading space is part of the value and must survive loading.
  f.strings[8] = " 体験版";
  f.strings[12] = "last";
  f.settings[2] = 3;
  f.settings[15] = 250;
  f.settings[16] = 800;
  f.settings[17] = 600;
  // Not above the engine's own 318, so loading this sample shows no version warning.
  f.settings[18] = 310;
  f.settings[21] = 12345;
  return f;
}

TEST_F(BasicDataTest, TheRecordStartsWithTheDefaults) {
  const BasicDataRecord r;
  ASSERT_EQ(r.optionBytes.size(), 35u);
  ASSERT_GE(r.strings.size(), 13u);
  ASSERT_EQ(r.settings.size(), 22u);
  const int options[][2] = {{0, 32}, {2, 8}, {3, 1}, {4, 60}, {7, 3}, {11, 6}, {12, 6}, {14, 0}, {15, 4},
                            {16, 4}, {17, 1}, {19, 1}, {20, 0}, {21, 0}, {22, 1}, {33, 1}, {34, 0}};
  for (const auto& o : options) EXPECT_EQ(r.Option(static_cast<size_t>(o[0])), o[1]) << "option " << o[0];
  // Setting 21 is not in this table because it is drawn at random when a record is constructed;
  // the seeded loop below covers it.
  const int settings[][2] = {{0, 0}, {1, 1}, {2, 1}, {13, 64}, {14, 64}, {15, 10000}, {16, 640}, {17, 480}, {18, 318}};
  for (const auto& s : settings) EXPECT_EQ(r.Setting(static_cast<size_t>(s[0])), s[1]) << "setting " << s[0];
  EXPECT_EQ(r.String(0), LocalizeMessage("新規ゲーム名"));
  EXPECT_EQ(r.String(1), "");
  // Stays -1 until a file has been read; a successful load makes it 0 or 1.
  EXPECT_EQ(r.textIsUtf8, -1);
  EXPECT_EQ(r.DataVersion(), 10000);
  // The edit marker is drawn from the run-time generator: a first draw
  // modulo 10 picks 24500 (4 or less) or 13000, a second modulo 6000 is
  // added. Worked out by hand for seeds 0 to 11: seed 1 draws 41 and 18467
  // (24500 + 467); seed 2 draws 45, one past the bound, and 29216
  // (13000 + 5216); seed 5 draws 54, on the bound, and 28693 (24500 + 4693).
  constexpr int kMarkers[] = {14719, 24967, 18216, 14196, 30445, 29193, 13673, 29922, 28670, 13151, 29399, 28148};
  for (uint32_t seed = 0; seed < std::size(kMarkers); ++seed) {
    // Seeding has to come directly before the construction, since the constructor itself makes the
    // two draws.
    SeedRuntimeRand(seed);
    const BasicDataRecord drawn;
    EXPECT_EQ(drawn.Setting(21), kMarkers[seed]) << "seed " << seed;
  }
}

TEST_F(BasicDataTest, EveryHeaderFormAndEncodingReadsTheSameRecord) {
  struct Case {
    const char* what;
    bool utf8;
    std::array<uint8_t, 3> seeds;
  } cases[] = {
      {"plain UTF-8", true, {0, 0, 0}},
      {"scrambled UTF-8", true, {17, 99, 250}},
      {"plain Shift-JIS", false, {0, 0, 0}},
      {"scrambled Shift-JIS", false, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each pass from defaults, so values loaded from the previous encoding cannot satisfy
    // the checks of this one.
    g_BasicData = BasicDataRecord();
    BasicDataFile f = Sample();
    f.utf8 = c.utf8;
    f.seeds = c.seeds;
    ASSERT_EQ(Load(f), 1);
    const BasicDataRecord& r = g_BasicData;
    EXPECT_EQ(r.textIsUtf8, c.utf8 ? 1 : 0);
    EXPECT_EQ(g_LastDataFileTextIsUtf8, c.utf8 ? 1 : 0);
    EXPECT_EQ(r.optionBytes, f.optionBytes);
    // The expected texts are the same for the Shift-JIS and the UTF-8 files, so this also proves
    // that loading converts the strings to one encoding.
    EXPECT_EQ(r.strings, f.strings);
    EXPECT_EQ(r.String(0), "勇者の旅");
    EXPECT_EQ(r.Setting(2), 3);
    EXPECT_EQ(r.DataVersion(), 250);
    EXPECT_EQ(r.Setting(16), 800);
    EXPECT_EQ(r.Setting(17), 600);
    EXPECT_EQ(g_EditMarker, 12345);
    EXPECT_EQ(g_LocaleRow, 1);
    EXPECT_STREQ(r.LocaleName(), "jpn_jpn.932");
    EXPECT_EQ(g_MessageLanguage, 0);
    EXPECT_EQ(Boxes(), 0);
  }
}

// Option 17 is the locale row and option 20 the language byte, which counts only when the row is 1
// or below. Rows above 1 give English whatever the byte says. A row past the table, such as 7,
// therefore gives language 1 although its text is converted, and g_LocaleRow set, as for row 1.
TEST_F(BasicDataTest, TheLocaleRowChoosesTheCodePageAndTheLanguage) {
  struct Case {
    const char* what;
    int row, language;
    const char* locale;
    int expectRow, expectLanguage;
  } cases[] = {
      {"row 1 honours the language byte: Japanese", 1, 0, "jpn_jpn.932", 1, 0},
      {"row 1 honours the language byte: English", 1, 1, "jpn_jpn.932", 1, 1},
      {"row 0 counts as row 1", 0, 1, "jpn_jpn.932", 1, 1},
      {"a negative row counts as row 1", -3, 0, "jpn_jpn.932", 1, 0},
      {"row 3 forces English", 3, 0, "cht_hkg.950", 3, 1},
      {"row 2 Korean", 2, 0, "KOR_KOR.949", 2, 1},
      {"row 6 Western", 6, 0, "DEU_DEU.1252", 6, 1},
      {"a row past the table: English, converted as row 1", 7, 0, "jpn_jpn.932", 1, 1},
      {"a row far past the table", 100, 0, "jpn_jpn.932", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BasicDataFile f = Sample();
    f.optionBytes[17] = static_cast<int8_t>(c.row);
    f.optionBytes[20] = static_cast<int8_t>(c.language);
    f.utf8 = false;
    f.locale = c.locale;
    // The text must exist in the code page the file is written in: Hangul for 949, umlauts for
    // 1252, and characters that both 932 and 950 contain for the rest.
    f.strings[0] = c.expectRow == 2 ? "한국어" : c.expectRow == 6 ? "Größe" : "日本語";
    ASSERT_EQ(Load(f), 1);
    EXPECT_EQ(g_LocaleRow, c.expectRow);
    EXPECT_EQ(g_MessageLanguage, c.expectLanguage);
    // Only string 0 is compared, because the sample's other strings include Japanese text that a
    // page such as 1252 cannot hold.
    EXPECT_EQ(g_BasicData.String(0), f.strings[0]) << "converted from the row's code page";
  }
}

// With screen mode 0 the size is 20 x 15 tiles, so a tile of 48 gives 960 x 720 and the stored
// size is ignored. The result is then held within 100 to 1920 wide and 100 to 1440 high, which is
// why a tile of 0 ends as 100 x 100 and not 0 x 0. These rules rewrite the settings in the record,
// so after a load they can differ from the values in the file.
TEST_F(BasicDataTest, ScreenSizeSpeedAndVersionRules) {
  struct Case {
    const char* what;
    int tile, screenMode, width, height, speed;
    bool utf8;
    int version;
    int expectWidth, expectHeight, expectSpeed, expectVersion;
  } cases[] = {
      {"20 x 15 tiles of 16", 16, 0, 1000, 1000, 2, true, 250, 320, 240, 2, 250},
      {"20 x 15 tiles of 48", 48, 0, 640, 480, 2, true, 250, 960, 720, 2, 250},
      {"given size", 32, 1, 1024, 768, 2, true, 250, 1024, 768, 2, 250},
      {"too wide and too high", 32, 1, 2000, 1500, 2, true, 250, 1920, 1440, 2, 250},
      {"too narrow and too low", 32, 1, 50, -4, 2, true, 250, 100, 100, 2, 250},
      {"a tile byte of 0 still gives the smallest screen", 0, 0, 640, 480, 2, true, 250, 100, 100, 2, 250},
      {"speeds below 1 become 1", 32, 1, 640, 480, -7, true, 250, 640, 480, 1, 250},
      {"unversioned data without the UTF-8 letter reads as 229", 32, 1, 640, 480, 2, false, 10000, 640, 480, 2, 229},
      {"above 10000 too", 32, 1, 640, 480, 2, false, 12000, 640, 480, 2, 229},
      {"with the letter 10000 stays", 32, 1, 640, 480, 2, true, 10000, 640, 480, 2, 10000},
      {"a real version stays without the letter", 32, 1, 640, 480, 2, false, 231, 640, 480, 2, 231},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BasicDataFile f;
    f.optionBytes[0] = static_cast<int8_t>(c.tile);
    f.optionBytes[21] = static_cast<int8_t>(c.screenMode);
    f.settings[16] = static_cast<int16_t>(c.width);
    f.settings[17] = static_cast<int16_t>(c.height);
    // Settings 1 to 14 share the lower limit of 1, so all of them get the same input and are
    // checked one by one.
    for (int i = 1; i <= 14; ++i) f.settings[static_cast<size_t>(i)] = static_cast<int16_t>(c.speed);
    f.utf8 = c.utf8;
    f.settings[15] = static_cast<int16_t>(c.version);
    ASSERT_EQ(Load(f), 1);
    EXPECT_EQ(g_BasicData.Setting(16), c.expectWidth);
    EXPECT_EQ(g_BasicData.Setting(17), c.expectHeight);
    for (int i = 1; i <= 14; ++i) EXPECT_EQ(g_BasicData.Setting(static_cast<size_t>(i)), c.expectSpeed) << i;
    EXPECT_EQ(g_BasicData.DataVersion(), c.expectVersion);
  }
}

TEST_F(BasicDataTest, ShortListsKeepTheRestAndLongListsGrowTheRecord) {
  // These entries lie beyond the shortened lists below. The record is not reset before loading, so
  // they show that a load overwrites only the entries the file contains.
  g_BasicData.optionBytes[30] = 77;
  g_BasicData.strings[12] = "before";
  g_BasicData.settings[20] = 5;
  BasicDataFile f = Sample();
  f.optionBytes.resize(20);
  f.strings.resize(2);
  // Leaves indices 0 to 18, so setting 18 is the last one read and setting 20 keeps its 5.
  f.settings.resize(19);
  ASSERT_EQ(Load(f), 1);
  EXPECT_EQ(g_BasicData.Option(4), 30);
  EXPECT_EQ(g_BasicData.Option(30), 77) << "not reached by the file";
  EXPECT_EQ(g_BasicData.Option(21), 0) << "the default";
  EXPECT_EQ(g_BasicData.String(0), "勇者の旅");
  EXPECT_EQ(g_BasicData.String(12), "before");
  EXPECT_EQ(g_BasicData.Setting(20), 5);
  EXPECT_EQ(g_BasicData.Setting(18), 310);

  f = Sample();
  // Adds entries 35 to 39 with the value 9; the record has to grow from 35 to 40 options to hold
  // them.
  f.optionBytes.resize(40, 9);
  f.strings.resize(15, "extra");
  f.settings.resize(30, 4);
  const std::string longString(3000, 'x');
  f.strings[14] = longString;
  ASSERT_EQ(Load(f), 1);
  EXPECT_EQ(g_BasicData.optionBytes.size(), 40u);
  EXPECT_EQ(g_BasicData.Option(39), 9);
  EXPECT_EQ(g_BasicData.String(13), "extra");
  EXPECT_EQ(g_BasicData.String(14), longString) << "no fixed-size text buffer cuts it";
  EXPECT_EQ(g_BasicData.Setting(29), 4);
}

TEST_F(BasicDataTest, ANewerEditorVersionWarnsAndReadsOn) {
  // The fragments searched for below are Japanese, so the message language has to be 0.
  g_MessageLanguage = 0;
  BasicDataFile f = Sample();
  // One above the engine's 318. Versions are shown as hundredths, so 319 appears as 3.19.
  f.settings[18] = 319;
  ASSERT_EQ(Load(f), 1);
  ASSERT_EQ(Boxes(), 1);
  const PlatformMessageBox box = PlatformTest_LastMessageBox();
  EXPECT_EQ(box.caption, LocalizeMessage("エラー"));
  EXPECT_NE(box.text.find("ゲームデータのバージョン:3.19\r\n"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("Engine.exeのバージョン:3.18"), std::string::npos) << box.text;
  EXPECT_EQ(box.buttons, kSvcButtonsOk);
  EXPECT_EQ(g_BasicData.Setting(18), 319);

  f.settings[18] = 318;
  ASSERT_EQ(Load(f), 1);
  f.settings[18] = 1205;
  ASSERT_EQ(Load(f, false), 1);
  // One check covers both loads above, as the count still stands at the single box from 319.
  EXPECT_EQ(Boxes(), 1) << "318 is no warning, and without boxes none is shown";
}

// Nothing has written Game.dat here, so the load returns 0. A missing file is announced by a
// message box with OK and Cancel and does not reach the reporter, unlike a damaged one.
TEST_F(BasicDataTest, AMissingFileShowsItsBoxInTheCurrentLanguage) {
  for (int language : {0, 1}) {
    g_MessageLanguage = language;
    const std::string path = dir_.Str() + "/Data/BasicData/Game.dat";
    EXPECT_EQ(g_BasicData.Load(path, true), 0);
    const PlatformMessageBox box = PlatformTest_LastMessageBox();
    EXPECT_EQ(box.caption, LocalizeMessage("読み込みエラー"));
    EXPECT_EQ(box.text, FormatMessageText(LocalizeMessage(kMissingKey), path.c_str()));
    EXPECT_NE(box.text.find(path), std::string::npos);
    EXPECT_EQ(box.buttons, kSvcButtonsOkCancel);
    if (language == 1) {
      EXPECT_EQ(box.text.find("基本情報"), std::string::npos) << "English";
    }
  }
  const int boxes = Boxes();
  EXPECT_EQ(g_BasicData.Load(dir_.Str() + "/Game.dat", false), 0);
  EXPECT_EQ(Boxes(), boxes);
  EXPECT_EQ(g_BasicData.String(0), BasicDataRecord().String(0)) << "the record keeps what it held";
  EXPECT_TRUE(test::Reporter().reports.empty());
}

// Every damage takes the one damaged-file path: the message, result 0, and
// the record, locale row and language as they were.
TEST_F(BasicDataTest, ADamagedFileChangesNothingAndSaysSo) {
  const std::vector<uint8_t> good = [] {
    BasicDataFile f = Sample();
    // Row 4 differs from the row 1 expected below, so applying the row before the whole file has
    // been checked would show up in g_LocaleRow.
    f.optionBytes[17] = 4;  // a file that would switch the row and the language
    return fixture::EncodeBasicData(f);
  }();
  std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
  // Cuts the file at every length from 0 to one byte short, so each field is missed or split at
  // some point. The last cut loses only the format byte.
  for (size_t n = 0; n < good.size(); ++n) {
    damaged.push_back({"cut to " + std::to_string(n) + " bytes", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n))});
  }
  {
    BasicDataFile f = Sample();
    f.formatByte = 0xC1;
    damaged.push_back({"wrong format byte", fixture::EncodeBasicData(f)});
  }
  // Returns a changed copy with four bytes overwritten in little-endian order; good itself stays
  // intact for the next case.
  auto withInt32 = [&](size_t at, int32_t v) {
    std::vector<uint8_t> b = good;
    test::SetLe32(b, at, static_cast<uint32_t>(v));
    return b;
  };
  // The oversized counts are positive on purpose: a negative count is read as an empty list and
  // would not reach the bounds check.
  damaged.push_back({"option count past the end", withInt32(10, 0x7FFFFFF0)});
  // Ten bytes of header, the four-byte option count and 35 option bytes put the string count at
  // offset 49, and the first string's own count at 53.
  const size_t stringCountAt = 10 + 4 + 35;
  damaged.push_back({"string count past the end", withInt32(stringCountAt, 1 << 28)});
  damaged.push_back({"first string's count past the end", withInt32(stringCountAt + 4, 1 << 20)});
  size_t formatOffsetAt = stringCountAt + 4;
  // Each string takes a four-byte count, its text and a closing zero byte, so "last" takes 4 + 4 +
  // 1 = 9 bytes and an empty string 5.
  for (const std::string& text : Sample().strings) formatOffsetAt += 4 + text.size() + 1;
  // Confirms the computed position before it is damaged; otherwise a change in the layout would
  // make the two cases below overwrite some other field. Two bytes are enough to compare while the
  // file is shorter than 65536 bytes.
  ASSERT_EQ(good[formatOffsetAt] | good[formatOffsetAt + 1] << 8, static_cast<int>(good.size() - 1))
      << "the format offset points at the last byte";
  // Offsets start at 0, so the file's size is the first offset outside it.
  damaged.push_back({"format offset past the end", withInt32(formatOffsetAt, static_cast<int32_t>(good.size()))});
  damaged.push_back({"negative format offset", withInt32(formatOffsetAt, -1)});

  g_MessageLanguage = 1;
  for (bool gateOpen : {false, true}) {
    for (const auto& [what, bytes] : damaged) {
      SCOPED_TRACE(what + (gateOpen ? " during play" : " at start-up"));
      // A fresh reporter for each case, so that exactly one report can be expected from this load.
      test::Reporter() = test::FakeReporter();
      test::Reporter().gateOpen = gateOpen;
      g_BasicData = BasicDataRecord();
      // Must be a copy: another new record would draw its own edit marker, and setting 21 could
      // then differ without any fault in the load.
      const BasicDataRecord before = g_BasicData;
      const int boxes = Boxes();
      EXPECT_EQ(g_BasicData.LoadBytes(Path(), bytes, true), 0);
      EXPECT_EQ(g_BasicData.optionBytes, before.optionBytes);
      EXPECT_EQ(g_BasicData.strings, before.strings);
      EXPECT_EQ(g_BasicData.settings, before.settings);
      EXPECT_EQ(g_BasicData.textIsUtf8, -1);
      EXPECT_EQ(g_LocaleRow, 1);
      EXPECT_EQ(g_MessageLanguage, 1);
      ASSERT_EQ(test::Reporter().reports.size(), 1u);
      EXPECT_EQ(test::Reporter().reports[0].message, LocalizeMessage(kDamagedKey));
      EXPECT_TRUE(test::Reporter().reports[0].flushSaves);
      // The report is made in both states. With the gate closed the loader adds its own box; with
      // it open, it leaves the display to the reporter.
      EXPECT_EQ(Boxes(), gateOpen ? boxes : boxes + 1) << "at start-up the reporter shows nothing";
    }
  }
  // Without boxes allowed the report still goes to the reporter only.
  test::Reporter() = test::FakeReporter();
  const int boxes = Boxes();
  EXPECT_EQ(g_BasicData.LoadBytes(Path(), damaged[3].second, false), 0);
  EXPECT_EQ(Boxes(), boxes);
  EXPECT_EQ(test::Reporter().reports.size(), 1u);
}

// A negative count stands for an empty list, not for damage: the load returns 1 and reports
// nothing.
TEST_F(BasicDataTest, ANegativeCountReadsNothingAndGrowsNothing) {
  // Empty lists, their counts then made negative: the rest of the file lines up.
  BasicDataFile f;
  f.optionBytes.clear();
  f.strings.clear();
  f.settings.clear();
  std::vector<uint8_t> bytes = fixture::EncodeBasicData(f);
  // With the lists empty, the string count moves up to 14, right behind the option count at 10,
  // and the settings count lies at 26. The check for 0 guards these offsets before four 0xFF bytes
  // turn each count into -1.
  for (size_t at : {size_t{10}, size_t{14}, size_t{26}}) {
    ASSERT_EQ(bytes[at] | bytes[at + 1] | bytes[at + 2] | bytes[at + 3], 0) << "a count at " << at;
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = 0xFF;
  }
  g_BasicData = BasicDataRecord();
  const BasicDataRecord before = g_BasicData;
  test::Reporter() = test::FakeReporter();
  EXPECT_EQ(g_BasicData.LoadBytes(Path(), bytes, true), 1);
  EXPECT_TRUE(test::Reporter().reports.empty());
  EXPECT_EQ(g_BasicData.optionBytes, before.optionBytes);
  EXPECT_EQ(g_BasicData.strings, before.strings);
  // Only the size is compared, because loading may adjust the values themselves through the size,
  // speed and version rules.
  EXPECT_EQ(g_BasicData.settings.size(), before.settings.size());
}

TEST_F(BasicDataTest, TheGameDatDirectiveWritesWhatTheReaderReads) {
  // "options 40" lengthens the list so that option 39 exists. In "string 8  Plus" the first space
  // separates the value and the second belongs to it, hence the expected " Plus".
  const std::string description = R"(
gamedat Data/BasicData/Game.dat <<END
encoding jpn_jpn.932
scramble 3 141 59
options 40
option 0 48
option 39 -2
string 0 テストゲーム
string 8  Plus
setting 15 231
setting 21 777
format C3
END
)";
  std::string error;
  ASSERT_TRUE(fixture::WriteDescription(description, *writer_, &error)) << error;
  ASSERT_EQ(g_BasicData.Load(Path(), true), 1);
  EXPECT_EQ(g_BasicData.textIsUtf8, 0);
  EXPECT_EQ(g_BasicData.Option(0), 48);
  EXPECT_EQ(g_BasicData.Option(39), -2);
  EXPECT_EQ(g_BasicData.String(0), "テストゲーム");
  EXPECT_EQ(g_BasicData.String(8), " Plus");
  EXPECT_EQ(g_BasicData.DataVersion(), 231);
  // The description sets no width: it follows from option 0 as 20 x 48.
  EXPECT_EQ(g_BasicData.Setting(16), 960);
  EXPECT_EQ(g_EditMarker, 777);

  // In turn: an index that is not a number, two scramble values where three are needed, an unknown
  // keyword, and a missing path. The error text must also say which line failed.
  for (const char* bad : {"gamedat a <<E\nsetting x 1\nE\n", "gamedat a <<E\nscramble 1 2\nE\n",
                          "gamedat a <<E\nwhatever\nE\n", "gamedat <<E\nE\n"}) {
    EXPECT_FALSE(fixture::WriteDescription(bad, *writer_, &error)) << bad;
    EXPECT_NE(error.find("line "), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace narv

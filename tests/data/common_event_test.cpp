/*
 * Checks how CommonEvent.dat and .common files are turned into the global list g_CommonEvents, and
 * which message boxes bad input shows. Test files come from two sources: the fixture encoder,
 * driven by CommonEventFile and Event, and HandFile, which lays the bytes down one by one so that
 * the expected layout does not rest on the encoder alone. Either way the bytes go into a temporary
 * game folder first and are then read back by path. The event list, the language, the edit marker
 * and the box count are shared state, so loops compare the box count before and after one load.
 */
#include "data/common_event.h"

#include <gtest/gtest.h>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_file.h"
#include "data/report_fake.h"
#include "fixture/common_event_writer.h"
#include "fixture/game_folder_writer.h"
#include "platform/testing.h"
#include "support/hand_bytes.h"

#include <unistd.h>

namespace narv {
namespace {

using fixture::CommandsFromLines;
using fixture::CommonEventFile;
using fixture::CommonEventSpec;

// The box text is compared with this string unchanged, which relies on SetUp choosing language 0.
// An unknown marker or version byte leads to this text, while a file that ends too early gets one
// that names its path.
constexpr const char* kVersionKey =
    "コモンイベントファイルの読み込みに失敗しました。\r\nデータのバージョンが違う可能性があります、"
    "最新ツールでロードしてください。";

class CommonEventTest : public test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    g_MessageLanguage = 0;
    writer_ = std::make_unique<fixture::GameFolderWriter>(dir_.Path());
  }
  std::string Path() const { return writer_->PathOf("Data/BasicData/CommonEvent.dat").string(); }
  // Returns the loader's answer, 1 for loaded and 0 for refused. The write is checked with EXPECT
  // because a fatal ASSERT cannot be used in a function that returns a value. There is one path
  // for the file, so a second call in a test replaces the first file.
  int Load(const CommonEventFile& file) {
    EXPECT_TRUE(writer_->Bytes("Data/BasicData/CommonEvent.dat", fixture::EncodeCommonEvents(file)));
    return LoadCommonEvents(Path());
  }
  // The count runs on through a test, so a loop has to take the difference around one load.
  int Boxes() const { return PlatformTest_LastMessageBox().count; }

  // Declared before writer_, so the writer is destroyed first and never outlives the folder it was
  // built on.
  test::TempDir dir_;
  std::unique_ptr<fixture::GameFolderWriter> writer_;
};

// Builds a record that stops after the given number of sections, 1 to 5. The single default line
// gives two commands once loaded, because the end command follows it.
CommonEventSpec Event(const std::string& name, int sections, const std::string& lines = "103 : hello") {
  CommonEventSpec e;
  e.name = name;
  e.sections = sections;
  e.commands = CommandsFromLines(lines);
  return e;
}

TEST_F(CommonEventTest, EveryNumberOfSectionsLoadsWithTheDefaultsOfTheRest) {
  CommonEventFile file;
  // All five lengths share one file, so taking too many or too few bytes for one record would
  // garble the next.
  for (int sections = 1; sections <= 5; ++sections) {
    CommonEventSpec e = Event("ev" + std::to_string(sections), sections);
    // The trigger byte packs two fields: the low half of 0x31 is start kind 1 and the high half is
    // condition operator 3.
    e.trigger = 0x31;
    e.conditionVariable = 1'600'003;
    e.conditionValue = -4;
    e.returnSlot = 7;
    file.events.push_back(e);
  }
  // Both are filled because an empty byte list C comes without a text D, as HandFile's first
  // section shows.
  file.events[2].bytesC = {5, 6};
  file.events[2].textD = "d";
  ASSERT_EQ(Load(file), 1);
  EXPECT_EQ(Boxes(), 0);
  ASSERT_EQ(g_CommonEvents.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const CommonEvent& e = g_CommonEvents[static_cast<size_t>(i)];
    EXPECT_EQ(e.id, i);
    EXPECT_EQ(e.name, "ev" + std::to_string(i + 1));
    EXPECT_EQ(e.StartKind(), 1);
    EXPECT_EQ(e.ConditionOperator(), 3);
    EXPECT_EQ(e.conditionVariable, 1'600'003);
    EXPECT_EQ(e.conditionValue, -4);
    ASSERT_EQ(e.commands.size(), 2u);
    EXPECT_EQ(e.commands[0].Code(), 103);
    EXPECT_EQ(e.commands[0].texts, std::vector<std::string>{"hello"});
    EXPECT_EQ(e.commands[1].Code(), kListEndCode);
    EXPECT_EQ(e.returnSlot, i == 4 ? 7 : -1) << "only the fifth section holds the slot";
    // List E belongs to section 2, yet record 0, which stops after section 1, must have its full
    // 11 entries too.
    EXPECT_EQ(e.textsE.size(), 11u);
    EXPECT_EQ(e.numbersI.size(), 5u);
  }
  EXPECT_EQ(g_CommonEvents[2].bytesC, (std::vector<uint8_t>{5, 6}));
  EXPECT_EQ(g_CommonEvents[2].textD, "d");
  EXPECT_TRUE(g_CommonEvents[0].bytesC.empty());
}

TEST_F(CommonEventTest, AnUnknownMarkerShowsTheVersionMessageAndGoesOn) {
  CommonEventFile file;
  file.events = {Event("a", 5), Event("b", 2)};
  std::vector<uint8_t> bytes = fixture::EncodeCommonEvents(file);
  // The end of the file: b's marker after section 1, its empty section 2
  // (five counts), its last marker and the closing byte.
  const size_t afterFirst = bytes.size() - 1 - 1 - 20 - 1;
  // Guards the offset arithmetic: if the encoded layout changed, the test would stop here instead
  // of overwriting some other byte.
  ASSERT_EQ(bytes[afterFirst], 0x8F);
  bytes[afterFirst] = 0x77;
  ASSERT_TRUE(writer_->Bytes("Data/BasicData/CommonEvent.dat", bytes));
  ASSERT_EQ(LoadCommonEvents(Path()), 1) << "section 2 is read from the byte after the marker";
  EXPECT_EQ(Boxes(), 1);
  EXPECT_EQ(PlatformTest_LastMessageBox().text, kVersionKey);
  EXPECT_EQ(PlatformTest_LastMessageBox().caption, "読み込み失敗");
  EXPECT_EQ(g_CommonEvents[1].name, "b");
}

// Bytes of CommonEvent.dat written out by hand: a plain UTF-8 header, the
// version byte, the count, the records and the closing byte.
struct HandFile : test::HandBytes {
  HandFile() { b = {0, 'N', 0, 0, 'A', 'R', 'U', 'V', 'C', 0}; }
  // Section 1 of a record named `name` with one message command and the
  // end command, an empty byte list, then `marker`.
  void Section1(const std::string& name, uint8_t marker) {
    U8(1);           // start marker
    I32(99);         // id, replaced by the index
    // Start kind 1 in the low half, condition operator 2 in the high half.
    U8(0x21);        // trigger
    I32(2'000'001);  // condition variable
    I32(7);          // condition value
    U8(0), U8(0);    // setting bytes A and B
    Text32(name);
    // The count includes the end command, so a list with one real command says 2. A count of 0 is
    // treated as damage.
    I32(2);                                              // commands
    U8(1), I32(101), U8(0), U8(1), Text32("hi"), U8(0);  // 101 with one text
    U8(1), I32(0), U8(0), U8(0), U8(0);                  // the last command
    I32(0);                                              // byte list C: empty, no text D
    U8(marker);
  }
  // Section 2 with one text in list E and no other entries, then `marker`.
  void Section2(uint8_t marker) {
    I32(1), Text32("e0");
    // With list E these make the five counts of a section, 20 bytes when all are empty.
    I32(0), I32(0), I32(0), I32(0);
    U8(marker);
  }
};

TEST_F(CommonEventTest, TheMarkerAfterTheFirstSectionByHand) {
  struct Case {
    uint8_t marker;
    bool section2, versionBox, loads;
  };
  // 0x8E ends the record after section 1, while 0x8F and 0x90 announce section 2. An unknown value
  // such as 0x77 warns and is then handled as if section 2 followed; 0 fails the load.
  const Case cases[] = {
      {0x8E, false, false, true}, {0x8F, true, false, true}, {0x90, true, false, true},
      {0x77, true, true, true},   {0x00, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.marker});
    HandFile f;
    f.U8(0x90);
    f.I32(2);
    f.Section1("a", c.marker);
    // The meaning of a marker depends on its place: 0x8F after section 1 says that more follows,
    // but after section 2 it ends the record.
    if (c.section2) f.Section2(0x8F);
    f.Section1("b", 0x8E);
    f.U8(0x90);
    ASSERT_TRUE(writer_->Bytes("Data/BasicData/CommonEvent.dat", f.b));
    const int before = Boxes();
    ASSERT_EQ(LoadCommonEvents(Path()), c.loads ? 1 : 0);
    // Gives 1 for 0x77, which loads with a warning, and for 0x00, which does not load, and 0 for
    // the other three.
    EXPECT_EQ(Boxes() - before, c.loads && !c.versionBox ? 0 : 1);
    if (c.versionBox) {
      EXPECT_EQ(PlatformTest_LastMessageBox().text, kVersionKey);
    }
    if (!c.loads) continue;
    ASSERT_EQ(g_CommonEvents.size(), 2u);
    const CommonEvent& a = g_CommonEvents[0];
    EXPECT_EQ(a.id, 0);
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.StartKind(), 1);
    EXPECT_EQ(a.ConditionOperator(), 2);
    EXPECT_EQ(a.conditionVariable, 2'000'001);
    EXPECT_EQ(a.conditionValue, 7);
    ASSERT_EQ(a.commands.size(), 2u);
    EXPECT_EQ(a.commands[0].Code(), 101);
    EXPECT_EQ(a.commands[0].texts, std::vector<std::string>{"hi"});
    EXPECT_EQ(a.commands[1].Code(), kListEndCode);
    EXPECT_TRUE(a.bytesC.empty());
    EXPECT_EQ(a.textsE[0], c.section2 ? "e0" : "");
    EXPECT_EQ(a.textsE.size(), 11u);
    EXPECT_EQ(g_CommonEvents[1].name, "b") << "the next record starts after the marker";
  }
}

TEST_F(CommonEventTest, FilesTooShortForWhatTheySayShowTheDamagedBox) {
  const std::string damaged = "コモンイベントファイル \"" + Path() + "\"が破損しています。";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string text;
  };
  HandFile huge;
  huge.U8(0xC9);
  huge.I32(1'000'000);  // far more records than the bytes can hold
  huge.Section1("a", 0x8E);
  huge.U8(0x90);
  HandFile noClosing;
  noClosing.U8(0xC9);
  noClosing.I32(1);
  noClosing.Section1("a", 0x8E);
  HandFile cut = noClosing;
  // Those five bytes are the four-byte count of list C and the marker, so the data stops right
  // after the end command.
  cut.b.resize(cut.b.size() - 5);  // the file ends inside the record
  HandFile wrongClosing = noClosing;
  // 0xC9 is accepted as a version byte at the front but not as the closing byte.
  wrongClosing.U8(0xC9);
  HandFile wrongVersion;
  wrongVersion.U8(0x91);
  // With no records and a good closing byte, only the version byte can be the reason for the
  // refusal.
  wrongVersion.I32(0);
  wrongVersion.U8(0x90);
  const Case cases[] = {
      {"count past the end", huge.b, damaged},
      {"record cut off", cut.b, damaged},
      {"no closing byte", noClosing.b, damaged},
      {"wrong closing byte", wrongClosing.b, damaged},
      {"shorter than the header", {0, 'N', 0}, damaged},
      {"unknown version byte", wrongVersion.b, kVersionKey},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(writer_->Bytes("Data/BasicData/CommonEvent.dat", c.bytes));
    const int before = Boxes();
    EXPECT_EQ(LoadCommonEvents(Path()), 0) << c.what;
    EXPECT_EQ(Boxes() - before, 1) << c.what;
    EXPECT_EQ(PlatformTest_LastMessageBox().text, c.text) << c.what;
  }
}

TEST_F(CommonEventTest, DamagedRecordsFailTheLoadWithTheirMessage) {
  struct Case {
    const char* what;
    CommonEventSpec event;
  };
  CommonEventSpec zeroMarker = Event("z", 3);
  zeroMarker.lastMarker = 0;  // a 0 marker after section 3
  CommonEventSpec noCommands = Event("n", 5);
  noCommands.noCommands = true;
  const Case cases[] = {{"marker 0", zeroMarker}, {"command count 0", noCommands}};
  for (const Case& c : cases) {
    CommonEventFile file;
    // The good record comes first so that the test can see what a failed load leaves in the list.
    file.events = {Event("ok", 5), c.event};
    EXPECT_EQ(Load(file), 0) << c.what;
    const PlatformMessageBox box = PlatformTest_LastMessageBox();
    EXPECT_EQ(box.text, "コモンイベントファイル \"" + Path() + "\"が破損しています。") << c.what;
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(g_CommonEvents[0].name, "ok") << "the list stays partly loaded";
  }
}

// The 0 that fails the load after section 1 or 3 only warns after section 5, where no further
// section follows.
TEST_F(CommonEventTest, AZeroMarkerAfterTheLastSectionOnlyShowsTheVersionMessage) {
  CommonEventFile file;
  CommonEventSpec e = Event("last", 5);
  e.lastMarker = 0;
  file.events = {e};
  EXPECT_EQ(Load(file), 1);
  EXPECT_EQ(PlatformTest_LastMessageBox().text, kVersionKey);
}

TEST_F(CommonEventTest, VersionEditMarkerAndClosingByte) {
  struct Case {
    int editMarker;
    uint8_t version, closing;
    int result;
    bool box;
  };
  // The refused edit markers are probed at both edges, 20'000 and 24'399, with their neighbours
  // 19'999 and 24'400 loading. Inside that range versions 0x8F and 0x90 are refused but 0xC9
  // loads. The fourth case also shows that 0x8F is a valid closing byte.
  const Case cases[] = {
      {20'000, 0x90, 0x90, 0, true},  {24'399, 0x8F, 0x90, 0, true},  {24'400, 0x90, 0x90, 1, false},
      {19'999, 0x90, 0x8F, 1, false}, {20'000, 0xC9, 0x90, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.editMarker << " " << int{c.version} << " " << int{c.closing});
    g_EditMarker = c.editMarker;
    const int before = Boxes();
    CommonEventFile file;
    file.version = c.version;
    file.closing = c.closing;
    file.events = {Event("e", 5)};
    EXPECT_EQ(Load(file), c.result);
    EXPECT_EQ(Boxes() - before, c.box ? 1 : 0);
    if (c.box) {
      EXPECT_EQ(PlatformTest_LastMessageBox().caption, "Error");
      EXPECT_NE(PlatformTest_LastMessageBox().text.find("編集時バージョン"), std::string::npos);
    }
  }
}

TEST_F(CommonEventTest, MissingFileShowsItsBoxAndScrambledFilesLoad) {
  // Nothing has been written yet, so the path does not exist.
  EXPECT_EQ(LoadCommonEvents(Path()), 0);
  EXPECT_EQ(PlatformTest_LastMessageBox().text, "コモンイベントデータの読み込みに失敗しました");
  EXPECT_EQ(PlatformTest_LastMessageBox().caption, "読み込みエラー");

  CommonEventFile file;
  file.options.scrambled = true;
  file.options.seeds = {17, 0, 200};
  // The text is not stored as UTF-8, so the names come back right only if unscrambling and code
  // page conversion both work.
  file.utf8 = false;
  file.events = {Event("日本語の名前", 5, "101 : こんにちは")};
  ASSERT_EQ(Load(file), 1);
  EXPECT_EQ(g_CommonEvents[0].name, "日本語の名前");
  EXPECT_EQ(g_CommonEvents[0].commands[0].texts[0], "こんにちは");
}

// Imports take game paths, relative to the game folder.
class CommonImportTest : public CommonEventTest {
 protected:
  void SetUp() override {
    CommonEventTest::SetUp();
    // Saved before the ASSERT below, because TearDown also runs after a failed SetUp and needs a
    // valid path.
    old_ = std::filesystem::current_path();
    ASSERT_EQ(::chdir(dir_.Str().c_str()), 0);
  }
  void TearDown() override {
    // The working directory belongs to the whole process, so without this later tests would
    // resolve relative paths in this test's folder.
    std::filesystem::current_path(old_);
    CommonEventTest::TearDown();
  }
  std::filesystem::path old_;
};

TEST_F(CommonImportTest, ImportsGrowTheListAndReplaceRecords) {
  ResizeCommonEvents(5);
  g_CommonEvents[4].name = "kept";
  CommonEventFile file;
  for (const char* n : {"x", "y", "z"}) file.events.push_back(Event(n, 5));
  ASSERT_TRUE(writer_->Bytes("more.common", fixture::EncodeCommonFile(file)));
  const std::string rel = "more.common";
  // Three records placed from index 10 need 10 + 3 = 13 entries. Indexes 5 to 9 are created as
  // defaults, and y lands at 10 + 1 = 11.
  ASSERT_EQ(ImportCommonEventFile(rel, 10), 3);
  ASSERT_EQ(g_CommonEvents.size(), 13u);
  for (size_t i = 0; i < 13; ++i) EXPECT_EQ(g_CommonEvents[i].id, static_cast<int32_t>(i));
  EXPECT_EQ(g_CommonEvents[4].name, "kept");
  EXPECT_EQ(g_CommonEvents[7].name, "") << "the gap holds default records";
  EXPECT_EQ(g_CommonEvents[7].commands.size(), 1u);
  EXPECT_EQ(g_CommonEvents[11].name, "y");

  // Indexes 4 to 6 already exist, so they are overwritten and the size stays 13.
  ASSERT_EQ(ImportCommonEventFile(rel, 4), 3);
  EXPECT_EQ(g_CommonEvents[4].name, "x");
  EXPECT_EQ(g_CommonEvents.size(), 13u);
}

TEST_F(CommonImportTest, RefusedImports) {
  CommonEventFile file;
  file.events = {Event("a", 5), Event("b", 5)};
  file.events[1].noCommands = true;
  std::vector<uint8_t> bytes = fixture::EncodeCommonFile(file);
  ASSERT_TRUE(writer_->Bytes("damaged.common", bytes));
  // Changed only after damaged.common was written, so that file keeps a good header and fails at
  // its second record.
  bytes[3] ^= 0x80;
  ASSERT_TRUE(writer_->Bytes("nomagic.common", bytes));
  const auto rel = [](const char* name) { return std::string(name); };
  // A damaged record gives the number of records imported before it, here 1, and those stay in the
  // list. Refusals before any record is read give -1.
  EXPECT_EQ(ImportCommonEventFile(rel("damaged.common"), 0), 1) << "the import stops at the damaged record";
  EXPECT_EQ(g_CommonEvents[0].name, "a");
  EXPECT_EQ(ImportCommonEventFile(rel("nomagic.common"), 0), -1);
  EXPECT_EQ(ImportCommonEventFile(rel("absent.common"), 0), -1);
  EXPECT_EQ(ImportCommonEventFile(writer_->PathOf("damaged.common").string(), 0), -1) << "a path from the root";
  EXPECT_EQ(ImportCommonEventFile("../damaged.common", 0), -1);
  EXPECT_EQ(ImportCommonEventFile(rel("damaged.common"), -1), -1);
}

}  // namespace
}  // namespace narv

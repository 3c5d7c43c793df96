/*
 * Runs lines of command 122 through the interpreter and checks the variables, files and reports
 * they leave behind. StrOp builds a line, the fixture lays out a temporary game folder and makes
 * it the working directory, and RunCommon or a stepped interpreter executes the line. Most of the
 * state is global (variable store, map, pictures, settings, open input), so the table tests set up
 * what a case needs before running it. The text input tests need a fixed order: one frame opens
 * the input, the typed text and keys are then handed to the platform, and the next frame takes
 * them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/basic_data.h"
#include "data/game_database.h"
#include "data/file_layer.h"
#include "fixture/archive_writer.h"
#include "fixture/game_folder_writer.h"
#include "fixture/loose_tree.h"
#include "fixture/sound_writer.h"
#include "commands/command_fixture.h"
#include "commands/families.h"
#include "interpreter/interpreter_host.h"
#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "state/input_state.h"
#include "pictures/picture_list.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/testing.h"

namespace narv {
namespace {

using test::Var;
// A string variable is addressed by its number above 3,000,000, so Str(1) is 3000001. The same
// value can be stored in a number variable to point at the string, as the indirect destination
// case does.
constexpr int32_t Str(int n) { return 3'000'000 + n; }

// Both texts are compared whole with the reports. This one serves twice: as a message of its own,
// and as the location of the test-play report for a refused read or write.
constexpr const char* kOutside = "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";
constexpr const char* kTestOnlyOutside = "[文字列操作] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。";

// "122 DEST OPTION SOURCE [INT4] : text | replacement".
std::string StrOp(int32_t dest, int kind, int op, int32_t source, const std::string& texts = "", int32_t bits = 0,
                  std::optional<int32_t> int4 = std::nullopt) {
  // The kind sits in the low bits, the operation starts at bit 8 and the flags are or-ed in as
  // they are. Cutting the last character is kind 1, operation 1 and bit 18: 1 + 256 + 262144 =
  // 262401.
  const int32_t option = kind | op << 8 | bits;
  // The fourth int is written only when given, so a line without it differs from one that passes
  // 0. Reading Text/sjis.txt with int 4 as 2 becomes "122 3000001 1280 0 2 : Text/sjis.txt", where
  // 1280 is operation 5 shifted by 8.
  return "122 " + std::to_string(dest) + " " + std::to_string(option) + " " + std::to_string(source) +
         (int4 ? " " + std::to_string(*int4) : "") + (texts.empty() ? "" : " : " + texts);
}

// The game folder every case runs in.
constexpr const char* kGameTree = R"(Text/a.txt = x\r\ny
Text/bom.txt = \xEF\xBB\xBFhi
Text/sjis.txt = \x82\xA0
Text/bin.dat = \x00\x01\x02\xFF
Folder/one.txt = 1
Folder/sub/
Out/keep.txt = old contents
)";

// The string inputs wait and close as the game's do.
class StringInputs : public InterpreterGameHost {
 public:
  // Both hooks forward to the commands' own functions, so a test that installs this host waits on
  // and closes a real input instead of a stub.
  bool StringInputWaits(EventInterpreter& in) override { return commands::StringInputWaits(in); }
  void CancelStringInput(EventInterpreter& in) override { commands::CloseStringInput(in); }
};

// Gives each test its own game folder with the files of kGameTree and a short sound, and makes it
// both the working directory and the executable's folder, so the relative names in the command
// lines resolve there.
class StringCommandTest : public test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    commands::RegisterVariableCommands();
    fixture::GameFolderWriter out(dir_.Path());
    std::vector<fixture::LooseEntry> tree;
    std::string error;
    ASSERT_TRUE(fixture::ParseLooseTree(Lines(kGameTree), &tree, &error)) << error;
    ASSERT_TRUE(fixture::WriteLooseTree(out, tree, &error)) << error;
    fixture::WavLayout wav;
    wav.rate = 8000;
    // 4000 samples at 8000 per second last 500 ms, which is the "500" the GET_SOUNDTIME case
    // expects; changing the rate or the count changes that answer.
    wav.samples = fixture::SineWave(8000, 1, 4000, 440.0);  // half a second
    ASSERT_TRUE(out.Bytes("Sound/beep.wav", fixture::WavBytes(wav)));
    // The old directory has to be read before the chdir below, because TearDown returns to it.
    ASSERT_TRUE(getcwd(oldCwd_, sizeof oldCwd_));
    ASSERT_EQ(::chdir(dir_.Str().c_str()), 0);
    SvcSetExeFolder(dir_.Str());
  }
  void TearDown() override {
    // The map and the common event names are globals filled by PlaceMap, so they are emptied here
    // to keep them out of the next test.
    g_MapState = MapState();
    g_CommonEventNameIndex.clear();
    SvcSetExeFolder("");
    // Leaves the temporary folder while it still exists: dir_ is a member and is destroyed only
    // after TearDown has run.
    if (::chdir(oldCwd_) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd_;
    CommandTest::TearDown();
  }
  // Splits at line feeds and keeps empty lines between them, but a line feed at the very end adds
  // no empty last line: "a\nb\n" gives "a" and "b", because the position then equals the size and
  // the loop stops.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, next; at < text.size(); at = next + 1) {
      next = text.find('\n', at);
      // A last line without a line feed ends at the text's end. Without this, npos + 1 would wrap
      // to 0 and the loop would start over for ever.
      if (next == std::string::npos) next = text.size();
      lines.push_back(text.substr(at, next - at));
    }
    return lines;
  }
  // Drops the locations, so a case can compare its whole list of messages at once, including that
  // there are none.
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const auto& r : reports_) m.push_back(r.message);
    return m;
  }
  std::string File(const std::string& rel) const { return test::ReadFile(dir_.Path() / rel); }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(dir_.Path() / rel); }

  test::TempDir dir_;
  char oldCwd_[4096] = {};
  StringInputs stringInputs_;
};

// A map with a tile event (3, "Door") and a character event (5, "Guard"),
// a tile set and a named common event.
void PlaceMap() {
  // Starting from an empty map state lets this be called before every case without events piling
  // up.
  g_MapState = MapState();
  g_MapState.currentMapId = 1;
  Game_Event door;
  door.Id = 3;
  door.Definition.name = "Door";
  // The GET_MAPEV_FILENAME case expects "<TILE>37" for this 5, a number 32 higher than the one
  // stored.
  door.TileGraphic = 5;
  Game_Event guard;
  guard.Id = 5;
  guard.Definition.name = "Guard";
  guard.SetGraphic("CharaChip/guard.png");
  // The query for this event expects three lines: the guard image, an empty line and then the hat.
  guard.SetOverlayChip("CharaChip/hat.png", 2);
  g_MapState.events = {door, guard};
  // The name index is filled by hand and has to agree with the ids given to the events above,
  // since the name queries are expected to answer 3 and 5.
  g_MapState.eventIdsByName = {{"Door", 3}, {"Guard", 5}};
  g_MapState.tileSet.imageFiles[1] = "MapChip/water.png";
  g_CommonEventNameIndex = {{"Shop", 4}};
}

TEST_F(StringCommandTest, EveryFormEndsWithItsTextsAndFiles) {
  struct Case {
    const char* what;
    std::string line;
    std::string dest, source;  // S1 and S2 afterwards
    // 0 means the number is not checked, so a case that should leave V1 at its initial 7 does not
    // verify that by itself.
    int32_t v1 = 0;            // V1 afterwards
    std::string file = {};     // a file the case writes, and its bytes
    std::string bytes = {};
    std::vector<std::string> reports = {};
  };
  const int32_t kVariant = 1 << 18;
  // Stored with CR LF on purpose for the line cuts: taking the first line off is expected to leave
  // "b\nc", with plain line feeds, while operations that do not cut leave these bytes as they are.
  const std::string kS2 = "a\r\nb\r\nc";
  // Some results depend on how often an operation repeats. Removing "ab" from "aabb" must give an
  // empty text, since the first removal leaves a new "ab" that goes too. Replacing "a" by "aa" in
  // "aaa" must give six letters, each original replaced once and the inserted ones left alone.
  // Appending "5" to V1, which holds 7, gives 75. Reading turns CR LF into LF and writing turns it
  // back.
  const std::vector<Case> cases = {
      {"assign an expanded text", StrOp(Str(1), 0, 0, 0, "n=\\v[2]"), "n=9", kS2},
      {"append", StrOp(Str(1), 0, 1, 0, "+x"), "old\nx+x", kS2},
      {"append to a number", StrOp(Var(1), 0, 1, 0, "5"), "old\nx", kS2, 75},
      {"first line", StrOp(Str(1), 1, 2, Str(2)), "a", kS2},
      {"cut the first line", StrOp(Str(1), 1, 3, Str(2)), "a", "b\nc"},
      {"cut the first character", StrOp(Str(1), 1, 4, Str(3)), "\xE3\x81\x82", kS2},
      {"cut the last character", StrOp(Str(1), 1, 1, Str(3), "", kVariant), "z", kS2},
      {"cut from an empty text", StrOp(Str(1), 1, 4, Str(4)), "", kS2},
      {"cut a first byte that begins no character", StrOp(Str(1), 1, 4, Str(7)), "\x82", kS2, 0, "", "",
       {"【文字列操作】処理に失敗しました。ファイル読み込み時の文字コードが違う可能性があります(内部処理はUTF-8)"}},
      {"remove all", StrOp(Str(5), 0, 8, 0, "ab") + "\n" + StrOp(Str(1), 1, 0, Str(5)), "", kS2},
      {"replace all without looping", StrOp(Str(6), 0, 9, 0, "a | aa") + "\n" + StrOp(Str(1), 1, 0, Str(6)), "aaaaaa",
       kS2},
      {"part before", StrOp(Str(1), 0, 10, 0, "l"), "o", kS2},
      {"part after", StrOp(Str(1), 0, 11, 0, "l"), "d\nx", kS2},
      {"part not found", StrOp(Str(1), 0, 11, 0, "q"), "<<NotFound>>", kS2},
      {"an indirect destination", StrOp(Var(3), 0, 0, 0, "via", 0x10), "via", kS2},

      {"read a text file", StrOp(Str(1), 0, 5, 0, "Text/a.txt"), "x\ny", kS2},
      {"read a name from a variable", StrOp(Str(1), 1, 5, Str(8)), "x\ny", kS2},
      {"read drops the byte-order mark", StrOp(Str(1), 0, 5, 0, "Text/bom.txt"), "hi", kS2},
      {"read detects a code-page text", StrOp(Str(1), 0, 5, 0, "Text/sjis.txt"), "\xE3\x81\x82", kS2},
      {"read in the code page", StrOp(Str(1), 0, 5, 0, "Text/sjis.txt", 0, 2), "\xE3\x81\x82", kS2},
      {"read as UTF-8", StrOp(Str(1), 0, 5, 0, "Text/sjis.txt", 0, 1), "\x82\xA0", kS2},
      {"read a missing file", StrOp(Str(1), 0, 5, 0, "Text/none.txt"), "<NoFile>", kS2},
      {"no keyword reads a file", StrOp(Str(1), 0, 5, 0, "<<NO_SUCH_QUERY>>"), "<NoFile>", kS2},
      {"read as base64", StrOp(Str(1), 0, 14, 0, "Text/bin.dat"), "AAEC/w==", kS2},
      {"base64 of a missing file", StrOp(Str(1), 0, 14, 0, "none.dat"), "<NoFile>", kS2},
      {"list a folder", StrOp(Str(1), 0, 7, 0, "Folder"), "one.txt\nsub", kS2},
      {"list the game folder", StrOp(Str(1), 0, 7, 0, ""), "Folder\nOut\nSound\nText", kS2},
      {"list a file", StrOp(Str(1), 0, 7, 0, "Text/a.txt"), "<<ERROR>>", kS2},
      {"list a missing folder", StrOp(Str(1), 0, 7, 0, "Nowhere"), "old\nx", kS2, 0, "", "",
       {"【文字列操作】指定されたフォルダが存在しません。"}},

      {"write a text file", StrOp(Str(1), 0, 6, 0, "Out/new/w.txt"), "old\nx", kS2, 0, "Out/new/w.txt", "old\r\nx"},
      {"write with a byte-order mark", StrOp(Str(1), 0, 6, 0, "Out/keep.txt", 0, 1), "old\nx", kS2, 0, "Out/keep.txt",
       "\xEF\xBB\xBFold\r\nx"},
      {"write over a folder fails", StrOp(Str(1), 0, 6, 0, "Folder"), "old\nx", kS2, 0, "Folder/one.txt", "1",
       {"【テキスト出力】 ファイルを出力できませんでした。"}},
      {"write a data file", StrOp(Str(1), 0, 6, 0, "basicdata/Game.dat"), "old\nx", kS2, 0, "", "",
       {"【文字列操作】Basicdataと名の付くフォルダ内に.datや.projectファイルを出力することはできません。"}},
      {"write to an empty name in test play", StrOp(Str(1), 1, 6, Str(4)), "old\nx", kS2, 0, "", "",
       {"[文字列操作] テスト専用エラー:書き込み先が空欄です。ファイル出力しませんでした。"}},
      {"a sound's length", StrOp(Str(1), 0, 5, 0, "<<GET_SOUNDTIME>>Sound/beep.wav"), "500", kS2},
      {"no sound", StrOp(Str(1), 0, 5, 0, "<<GET_SOUNDTIME>>Text/a.txt"), "-1", kS2},
      {"a file exists", StrOp(Str(1), 0, 5, 0, "<<GET_FILE_EXIST>>text/A.TXT"), "1", kS2},
      {"a pattern matches", StrOp(Str(1), 0, 5, 0, "<<GET_FILE_EXIST>>Text/*.dat"), "1", kS2},
      {"no file", StrOp(Str(1), 0, 5, 0, "<<GET_FILE_EXIST>>Text/none.txt"), "0", kS2},
      {"an event id by name", StrOp(Str(1), 0, 5, 0, "<<GET_MAPEVENT_ID_FROM_NAME>>Guard"), "5", kS2},
      {"no event of that name", StrOp(Str(1), 0, 5, 0, "<<GET_MAPEVENT_ID_FROM_NAME>>Nobody"), "-1", kS2},
      {"an event name by id", StrOp(Str(1), 0, 5, 0, "<<GET_MAPEVENT_NAME_FROM_ID>> 3"), "Door", kS2},
      {"no event of that id", StrOp(Str(1), 0, 5, 0, "<<GET_MAPEVENT_NAME_FROM_ID>>4"), "<<NotFound>>", kS2},
      {"a common event id by name", StrOp(Str(1), 0, 5, 0, "<<GET_COMMONEVENT_ID_FROM_NAME>>Shop"), "4", kS2},
      {"no common event of that name", StrOp(Str(1), 0, 5, 0, "<<GET_COMMONEVENT_ID_FROM_NAME>>Inn"), "-1", kS2},
      {"no picture", StrOp(Str(1), 0, 5, 0, "<<GET_FILENAME_FROM_PICTURE>>1"), "<<NotFound>>", kS2},
      {"a picture's file", StrOp(Str(1), 0, 5, 0, "<<GET_FILENAME_FROM_PICTURE>>2"), "Picture/sign.png", kS2},
      {"a string picture's text", StrOp(Str(1), 0, 5, 0, "<<GET_FILENAME_FROM_PICTURE>>4"), "Hello", kS2},
      {"no picture of exactly that number", StrOp(Str(1), 0, 5, 0, "<<GET_FILENAME_FROM_PICTURE>>3"), "<<NotFound>>",
       kS2},
      {"a tile image", StrOp(Str(1), 0, 5, 0, "<<GET_TILE_FILENAME>>1"), "MapChip/water.png", kS2},
      {"no tile image", StrOp(Str(1), 0, 5, 0, "<<GET_TILE_FILENAME>>32"), "<<NotFound>>", kS2},
      {"an event drawn as a tile", StrOp(Str(1), 0, 5, 0, "<<GET_MAPEV_FILENAME>>3"), "<TILE>37", kS2},
      {"an event's chip image", StrOp(Str(1), 0, 5, 0, "<<GET_MAPEV_FILENAME>>5"), "CharaChip/guard.png\n\nCharaChip/hat.png",
       kS2},
      {"no event image", StrOp(Str(1), 0, 5, 0, "<<GET_MAPEV_FILENAME>>6"), "<<NotFound>>", kS2},
      {"a text's width", StrOp(Str(1), 1, 5, Str(9)), "4", kS2},
      {"a width into a number", StrOp(Var(1), 0, 5, 0, "<<GET_STRING_WIDTH_COUNT>>abc"), "old\nx", kS2, 3},
  };
  for (const Case& c : cases) {
    // Every case starts from a new store, no reports and the same values, so the cases do not
    // depend on their order. Test play is on because the report for an empty file name is expected
    // in that mode.
    g_VariableStore = VariableStore();
    reports_.clear();
    testPlay_ = 1;
    PlaceMap();
    SetV(1, 7);
    SetV(2, 9);
    // V3 holds the address of S1, so the case with option bit 0x10 and destination V3 writes "via"
    // to S1 and not to V3.
    SetV(3, Str(1));
    g_VariableStore.WriteString(Str(1), nullptr, "old\nx");
    g_VariableStore.WriteString(Str(2), nullptr, kS2);
    g_VariableStore.WriteString(Str(3), nullptr, "\xE3\x81\x82xyz");
    g_VariableStore.WriteString(Str(5), nullptr, "aabb");
    g_VariableStore.WriteString(Str(6), nullptr, "aaa");
    // Neither byte can begin a UTF-8 character, so cutting the first character is expected to take
    // the single byte 0x82 and report a failure.
    g_VariableStore.WriteString(Str(7), nullptr, "\x82\xA0");
    g_VariableStore.WriteString(Str(8), nullptr, "Text/a.txt");
    g_VariableStore.WriteString(Str(9), nullptr, "<<GET_STRING_WIDTH_COUNT>>a\xE3\x81\x82\r\n\xEF\xBD\xB1");
    // The expected width of 4 adds up as 1 for the letter, 2 for the full-width character and 1
    // for the half-width one, with the line break adding nothing.
    g_PictureList.Records.resize(2);
    g_PictureList.Records[0].Number = 2;
    g_PictureList.Records[0].Name = "Picture/sign.png";
    g_PictureList.Records[1].Number = 4;
    g_PictureList.Records[1].IsText = 1;
    // For a string picture the query must answer with SourceText; this name would show up in the
    // result if it read the wrong field.
    g_PictureList.Records[1].Name = "unused";
    g_PictureList.Records[1].Text.SourceText = "Hello";
    // The records were written directly, so the index has to be rebuilt before the command looks
    // pictures up by number. Numbers 2 and 4 leave a gap at 3, which must count as not found and
    // not match a neighbour.
    g_PictureList.RebuildIndex();
    RunCommon(c.line);
    g_PictureList = PictureList();
    EXPECT_EQ(g_VariableStore.ReadString(Str(1)), c.dest) << c.what;
    EXPECT_EQ(g_VariableStore.ReadString(Str(2)), c.source) << c.what;
    if (c.v1) {
      EXPECT_EQ(V(1), c.v1) << c.what;
    }
    if (!c.file.empty()) {
      // For the refused write over a folder this reads a file inside it, showing that the folder's
      // contents survived.
      EXPECT_EQ(File(c.file), c.bytes) << c.what;
    }
    // Compares the whole list, so a case that names no reports also fails on an unexpected one.
    EXPECT_EQ(Messages(), c.reports) << c.what;
  }
  EXPECT_FALSE(Exists("basicdata/Game.dat"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Path() / "Folder"));
}

// Tries five names that lead out of the game folder with six commands each, in and out of test
// play. Each command must leave its destination and the outside folder unchanged, and the report
// depends on the kind of name, the command and the mode.
TEST_F(StringCommandTest, PathsOutOfTheGameFolderAreRefused) {
  test::TempDir outside;
  fixture::GameFolderWriter out(outside.Path());
  ASSERT_TRUE(out.Text("x.txt", "secret"));
  // These two names look like ordinary relative paths; they lead outside only once the links are
  // followed, so a check of the text alone would let them through.
  std::filesystem::create_directory_symlink(outside.Path(), dir_.Path() / "link");
  std::filesystem::create_symlink(outside.Path() / "x.txt", dir_.Path() / "Text/linked.txt");
  struct Case {
    std::string name;
    bool onlyTestPlay;  // the reads and the write report it in test play only
  };
  const std::vector<Case> cases = {
      {"../x.txt", true}, {"C:/x.txt", true}, {"/etc/passwd", false}, {"link/x.txt", false}, {"Text/linked.txt", false},
  };
  for (const Case& c : cases) {
    for (int play : {1, 0}) {
      testPlay_ = play;
      // The order matters to the index tests below: 0 and 1 read, 2 writes, 3 lists a folder, and
      // 4 and 5 are queries.
      const std::vector<std::string> lines = {
          StrOp(Str(1), 0, 5, 0, c.name), StrOp(Str(1), 0, 14, 0, c.name), StrOp(Str(1), 0, 6, 0, c.name),
          StrOp(Str(1), 0, 7, 0, c.name), StrOp(Str(1), 0, 5, 0, "<<GET_FILE_EXIST>>" + c.name),
          StrOp(Str(1), 0, 5, 0, "<<GET_SOUNDTIME>>" + c.name)};
      for (size_t i = 0; i < lines.size(); ++i) {
        const std::string what = c.name + " line " + std::to_string(i) + (play ? " in test play" : "");
        const bool query = i >= 4;
        const bool listing = i == 3;
        reports_.clear();
        // Serves as a marker for the commands that would store a result, and as the contents that
        // would reach the file if the write went through.
        g_VariableStore.WriteString(Str(1), nullptr, "kept");
        RunCommon(lines[i]);
        EXPECT_EQ(g_VariableStore.ReadString(Str(1)), "kept") << what;
        // Drive and parent-folder names, and every refused listing, are
        // reported in test play only; the rest in every mode, with the name.
        const bool quiet = listing || (c.onlyTestPlay && !query);
        // For "../x.txt" the plain read is silent outside test play, while the file query on the
        // same name is reported in both modes. For "/etc/passwd" the read is reported in both
        // modes too, and only the listing is silent.
        if (quiet && !play) {
          EXPECT_TRUE(reports_.empty()) << what;
          continue;
        }
        ASSERT_EQ(reports_.size(), 1u) << what;
        EXPECT_EQ(reports_[0].message, quiet ? kTestOnlyOutside : kOutside) << what;
        // A refused read or write in test play carries the general error text as its location; a
        // listing and the reports of every mode carry the name.
        EXPECT_EQ(reports_[0].location, quiet && !listing ? std::string(kOutside) : c.name) << what;
      }
    }
  }
  EXPECT_EQ(test::ReadFile(outside.Path() / "x.txt"), "secret");
  // The one entry is x.txt itself, so no write added a file through the links.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.Path()), {}), 1);
}

TEST_F(StringCommandTest, StringInputStoresThePrefixAndTheTypedText) {
  SetInterpreterGameHost(&stringInputs_);
  // These flags lie just above the operation's bits 8 to 11, so they can be or-ed into the option
  // without changing the operation.
  constexpr int32_t kMayCancel = 1 << 12, kStartsWithOld = 1 << 13;
  struct Case {
    const char* what;
    int op;
    int32_t bits;
    int dataVersion;
    std::vector<int> keys;  // pressed after "a\b" is typed; Esc also reaches the game's input
    std::string stored;
    // The value after the second frame: 0 when confirmed, -1 when cancelled and 1 while the input
    // is still open.
    int32_t result;
  };
  // A typed backslash is expected back as the bytes 1, 2, 1. The literals must stay split there:
  // written together, "\x01b" would be the single character 0x1B, because b and d are hex digits.
  const std::vector<Case> cases = {
      {"confirmed after the old text", 1, kMayCancel, 231, {kKeyEnter}, "old" "a\x01\x02\x01" "b", 0},
      {"cancelled: the old text alone", 1, kMayCancel, 231, {kKeyEsc}, "old", -1},
      {"Esc ignored without cancelling", 0, 0, 231, {kKeyEsc}, "", 1},
      {"Esc in the frame it ends cancels", 0, 0, 231, {kKeyEsc, kKeyEnter}, "", -1},
      {"old data lets Esc end any input", 0, 0, 202, {kKeyEsc}, "", -1},
      {"the input starts with the old text", 0, kStartsWithOld, 231, {kKeyEnter},
       "o\x01\x02\x01" "da\x01\x02\x01" "b", 0},
  };
  for (const Case& c : cases) {
    g_VariableStore = VariableStore();
    g_GameStateBlock.StringInputOpen = 0;
    g_SystemState.textInputResult = -1;
    g_BasicData.settings[kSettingDataVersion] = static_cast<int16_t>(c.dataVersion);
    g_VariableStore.WriteString(Str(1), nullptr, c.bits & kStartsWithOld ? "o\x01\x02\x01" "d" : "old");
    // The second command marks progress: S2 becomes "after" only once the event has moved past the
    // input, so an empty S2 shows that it is still waiting.
    AddCommonEvent(0, StrOp(Str(1), 3, c.op, 20, "", c.bits) + "\n" + StrOp(Str(2), 0, 0, 0, "after"));
    main_.isMain = 1;
    main_.StartCommonEvent(0);
    Frame(main_);
    EXPECT_EQ(g_VariableStore.ReadString(Str(1)), "") << c.what << ": emptied while the player types";
    EXPECT_EQ(g_GameStateBlock.StringInputOpen, 1) << c.what;
    PlatformTest_Text("a\\b");
    for (int key : c.keys) PlatformTest_KeyDown(key);
    // The game's own Esc state is separate from the platform's key and has to be set by hand. It
    // is cleared after the frame so that it does not cancel the next case.
    g_Input.escPressed = std::find(c.keys.begin(), c.keys.end(), kKeyEsc) != c.keys.end() ? 1 : 0;
    Frame(main_);
    g_Input.escPressed = 0;
    EXPECT_EQ(g_VariableStore.ReadString(Str(1)), c.stored) << c.what;
    EXPECT_EQ(g_SystemState.textInputResult, c.result) << c.what;
    EXPECT_EQ(g_VariableStore.ReadString(Str(2)), c.result == 1 ? "" : "after") << c.what;
    // Replacing the interpreter ends the case in which Esc was ignored and the input is still
    // open; the check below relies on the input being closed with it.
    main_ = EventInterpreter();
    PlatformTest_KeyUp(kKeyEsc);
    PlatformTest_KeyUp(kKeyEnter);
    EXPECT_EQ(g_GameStateBlock.StringInputOpen, 0) << c.what << ": closed, at the latest with its interpreter";
  }

  // While one input is open a second one waits on its line.
  g_GameStateBlock.StringInputOpen = 1;
  g_VariableStore.WriteString(Str(1), nullptr, "kept");
  AddCommonEvent(0, StrOp(Str(1), 3, 0, 20));
  main_.StartCommonEvent(0);
  Frame(main_);
  Frame(main_);
  EXPECT_TRUE(main_.Running());
  // No input was created for the second command, and S1 keeps its text because the emptying
  // belongs to the opening, which has not happened.
  EXPECT_EQ(main_.textInputHandle, 0);
  EXPECT_EQ(g_VariableStore.ReadString(Str(1)), "kept");
  g_GameStateBlock.StringInputOpen = 0;
}

// The input's font takes the message font's size and thickness, which a
// save or a system value may set to any int; at screen scale 2 the size is
// doubled. A size the platform cannot make leaves the last one, and the
// input opens and takes the typed text all the same.
TEST_F(StringCommandTest, StringInputOpensAtAMessageFontSizeOfAnyInt) {
  SetInterpreterGameHost(&stringInputs_);
  g_BasicData.settings[kSettingDataVersion] = 231;
  for (const int scale : {1, 2}) {
    // The extremes matter when the size is doubled: 0x40000000 becomes 2^31, one more than an
    // int32 holds, while -0x40000000 becomes exactly the lowest int32.
    for (const int32_t v : {INT32_MAX, INT32_MIN, 0x40000000, -0x40000000, -1, 0, 20}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", value " << v);
      g_RunSettings.screenScale = scale;
      g_SystemState.defaultFontSize = v;
      g_SystemState.message.FontThickness = v;
      g_GameStateBlock.StringInputOpen = 0;
      AddCommonEvent(0, StrOp(Str(1), 3, 0, 20));
      main_ = EventInterpreter();
      main_.isMain = 1;
      main_.StartCommonEvent(0);
      Frame(main_);
      EXPECT_EQ(g_GameStateBlock.StringInputOpen, 1);
      PlatformTest_Text("ok");
      PlatformTest_KeyDown(kKeyEnter);
      Frame(main_);
      PlatformTest_KeyUp(kKeyEnter);
      EXPECT_EQ(g_VariableStore.ReadString(Str(1)), "ok");
      main_ = EventInterpreter();
    }
  }
  // These settings are globals that outlive the test, so it puts ordinary values back itself.
  g_RunSettings.screenScale = 1;
  g_SystemState.defaultFontSize = 20;
  g_SystemState.message.FontThickness = 5;
}

TEST_F(StringCommandTest, StringInputTakesItsMaximumLengthThroughTheVariable) {
  SetInterpreterGameHost(&stringInputs_);
  g_BasicData.settings[kSettingDataVersion] = 231;
  g_BasicData.textIsUtf8 = 1;
  SetV(1, 5);
  // The source int is the maximum length and may be a variable's address. V1 holds 5, so of the
  // eight letters typed only "abcde" is stored.
  AddCommonEvent(0, StrOp(Str(1), 3, 0, Var(1)));
  main_.isMain = 1;
  main_.StartCommonEvent(0);
  Frame(main_);
  PlatformTest_Text("abcdefgh");
  PlatformTest_KeyDown(kKeyEnter);
  Frame(main_);
  PlatformTest_KeyUp(kKeyEnter);
  EXPECT_EQ(g_VariableStore.ReadString(Str(1)), "abcde") << "five characters, the value of the variable";
}

// The typed text is drawn with the default font, which takes the message
// font's size while an input is open: a larger message font gives wider text.
TEST_F(StringCommandTest, StringInputDrawsWithTheMessageFontSize) {
  SetInterpreterGameHost(&stringInputs_);
  auto widthWhileOpenAt = [&](int32_t fontSize) {
    g_GameStateBlock.StringInputOpen = 0;
    g_SystemState.defaultFontSize = fontSize;
    AddCommonEvent(0, StrOp(Str(1), 3, 0, 20));
    main_ = EventInterpreter();
    main_.isMain = 1;
    main_.StartCommonEvent(0);
    Frame(main_);
    EXPECT_EQ(g_GameStateBlock.StringInputOpen, 1);
    // Has to be measured before the interpreter is replaced on the next line, since that closes
    // the input and the default font has the message size only while one is open.
    const int width = DxGetStringWidth("WWWWWWWW", -1);
    main_ = EventInterpreter();
    g_GameStateBlock.StringInputOpen = 0;
    return width;
  };
  const int small = widthWhileOpenAt(12);
  const int large = widthWhileOpenAt(36);
  // Needed beside the check below, which any positive width would pass if the small one were 0.
  // The larger size is three times the smaller, so asking for more than double leaves room for
  // rounding.
  EXPECT_GT(small, 0);
  EXPECT_GT(large, small * 2);
}

TEST_F(StringCommandTest, FilesInsideAnArchiveCount) {
  fixture::GameFolderWriter out(dir_.Path());
  const std::string inner = "from the archive";
  // The archive's name without its extension acts as a folder in the commands: inner.txt is
  // reached as Pack/inner.txt.
  ASSERT_TRUE(out.Bytes("Pack.narv", fixture::EncodeArchive({{"inner.txt", {inner.begin(), inner.end()}}}, {})));
  FileLayer::SetArchiveKey("");
  FileLayer::SetUseArchives(1);
  RunCommon(StrOp(Str(1), 0, 5, 0, "<<GET_FILE_EXIST>>Pack/inner.txt") + "\n" + StrOp(Str(2), 0, 5, 0, "Pack/inner.txt") +
            "\n" + StrOp(Str(3), 0, 5, 0, "<<GET_FILE_EXIST>>Pack/other.txt"));
  // Archive use is a global switch, turned off again as soon as the commands have run.
  FileLayer::SetUseArchives(0);
  EXPECT_EQ(g_VariableStore.ReadString(Str(1)), "1");
  EXPECT_EQ(g_VariableStore.ReadString(Str(2)), inner);
  EXPECT_EQ(g_VariableStore.ReadString(Str(3)), "0");
  // No real folder of that name was made, so the answers above came from the archive.
  EXPECT_FALSE(Exists("Pack"));
}

TEST_F(StringCommandTest, CodePageGamesReadAndWriteTheirCodePage) {
  g_BasicData.textIsUtf8 = 0;
  g_VariableStore.WriteString(Str(1), nullptr, "\xE3\x81\x82");
  // Int 4 as 1 reads the same file as raw UTF-8 bytes in the big table, giving 0x82 0xA0. With
  // textIsUtf8 at 0 the text must be converted all the same, and the write must turn the three
  // UTF-8 bytes into those two.
  RunCommon(StrOp(Str(1), 0, 6, 0, "Out/sjis.txt") + "\n" + StrOp(Str(2), 0, 5, 0, "Text/sjis.txt", 0, 1));
  EXPECT_EQ(File("Out/sjis.txt"), "\x82\xA0");
  EXPECT_EQ(g_VariableStore.ReadString(Str(2)), "\xE3\x81\x82") << "converted whatever int 4 says";
}

}  // namespace
}  // namespace narv

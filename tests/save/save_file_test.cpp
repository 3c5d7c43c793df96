/*
 * Tests writing and reading saves with real files in a temporary game folder. The fixture writes
 * small databases there, points the global folders at it and collects what the program reports.
 * Some tests load files put together byte by byte, with a scrambler and sum of their own; others
 * write with SaveGame and then load, cut, flip or block the file. The running game and
 * g_SaveManager are globals shared by all of this, so they are reset around each test. The
 * manager's flags can answer a cache load without opening the file, so a test that rewrites a file
 * under the same name replaces the manager or uses a live load.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/basic_data.h"
#include "data/data_report.h"
#include "data/data_reset.h"
#include "data/database.h"
#include "data/scrambler.h"
#include "fixture/database_writer.h"
#include "fixture/game_folder_writer.h"
#include "interpreter/variable_store.h"
#include "map/game_player.h"
#include "map/map_state.h"
#include "pictures/picture_list.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "save/save_file.h"
#include "save/system_state_save.h"
#include "save/save_manager.h"
#include "save/save_values.h"
#include "state/game_state.h"
#include "state/run_settings.h"
#include "support/test_support.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

namespace fs = std::filesystem;

using test::HandBytes;

// The generator and passes of the scrambler, written out here so that a
// misread of them in the player does not pass through both sides.
void HandScramble(std::vector<uint8_t>& file, const uint8_t key[3]) {
  // Each key byte seeds one pass, and each pass XORs every strides[k]-th byte from 20 on, so the
  // header with the key stays readable. XOR makes a second call with the same key restore the
  // bytes. A key byte of 0 still runs its pass: its first state is 2531011 and its first draw,
  // before the shift, is 38. The strides and the shift come from the player's own table.
  for (int k = 0; k < 3; ++k) {
    uint32_t state = key[k];
    for (size_t i = 20; i < file.size(); i += static_cast<size_t>(kScramblePasses.strides[k])) {
      state = state * 214013u + 2531011u;
      const int draw = static_cast<int>((state >> 16) & 0x7FFF);
      file[i] ^= static_cast<uint8_t>(draw >> kScramblePasses.shift);
    }
  }
}

// Adds the bytes from from up to, but not including, to and keeps the low eight bits: 200 + 100 is
// 300 and gives 44.
uint8_t HandSum(const std::vector<uint8_t>& file, size_t from, size_t to) {
  unsigned sum = 0;
  for (size_t i = from; i < to; ++i) sum += file[i];
  return static_cast<uint8_t>(sum);
}

// Stream buffer iterators take each byte as it is, where formatted reading would skip blanks. A
// file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates the folder when needed and replaces the whole file, so a shorter version leaves no tail
// of the longer one before it.
void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  if (!fs::is_directory(p.parent_path())) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Its four letters are counted on below: the stored length is 5 with the closing zero, and the
// expected opening bytes of a written save spell it out.
constexpr const char* kTitle = "Demo";

// One reported box as the program handed it over, kept so that tests can compare its three texts
// one by one.
struct Report {
  std::string message, location, detail;
};

// Hosts the small game. The tests reach its folder, its collected reports and the builders for
// save files through the members here.
class SaveFileTest : public test::PlatformTest {
 protected:
  // The order matters: the database files have to exist and both folder settings have to point at
  // them before LoadDatabases runs, and the reporter is in place by then so that its complaints
  // are kept too.
  void SetUp() override {
    PlatformTest::SetUp();
    ResetDataGlobals();
    ResetSaveGlobals();
    game_ = dir_.Path() / "game";
    fs::create_directories(game_);
    fixture::GameFolderWriter writer(game_);
    fixture::DatabaseFile variableDb;
    // One number field whose single row starts at 5. The hand-built save holds 42 there and the
    // round trip stores 77, so a value from a save cannot be mistaken for the one loaded at the
    // start.
    variableDb.types.resize(1);
    variableDb.types[0].name = "Stock";
    variableDb.types[0].fields = {{"count", false, 0, {}}};
    variableDb.types[0].rows = {{"5"}};
    ASSERT_TRUE(fixture::WriteDatabase(writer, "Data/BasicData/CDataBase", variableDb));
    fixture::DatabaseFile empty;
    ASSERT_TRUE(fixture::WriteDatabase(writer, "Data/BasicData/DataBase", empty));
    // The system database's first types: the map list and the sound lists.
    fixture::DatabaseFile system;
    system.types.resize(4);
    for (auto& type : system.types) type.fields = {{"name", true, 0, {}}};
    ASSERT_TRUE(fixture::WriteDatabase(writer, "Data/BasicData/SysDataBase", system));
    SvcSetExeFolder(game_.string() + "/");
    g_DatabaseFolder = game_.string() + "/Data/";
    g_BasicData.strings[0] = kTitle;
    g_RunSettings.testPlay = 0;
    g_GameStateBlock = GameStateBlock();
    reports_.clear();
    SetErrorReporter(&reporter_);
    ASSERT_TRUE(LoadDatabases(false));
    g_VariableStore = VariableStore();
    // Ties the variables to the running system state. The round trip test checks that this link
    // still points at g_SystemState after a live load has replaced both.
    g_VariableStore.AttachSystemState(&g_SystemState);
    SetSaveHost(nullptr);
  }
  // The reporter, probe and host are detached before the globals are reset. Tests install hosts
  // that are locals of the test body and are gone by now, so nothing may call them any more.
  void TearDown() override {
    SetErrorReporter(nullptr);
    SetSaveFreeSpaceProbe(nullptr);
    SetSaveHost(nullptr);
    ResetSaveGlobals();
    g_VariableStore = VariableStore();
    g_SystemState = SystemState();
    g_DatabaseFolder = "Data/";
    ResetDataGlobals();
    SvcSetExeFolder("");
    PlatformTest::TearDown();
  }

  // Also the spelling of the keys in the manager's Snapshots, CachedValid, KnownAbsent and
  // DeferredWrites, so lookups in the tests depend on this exact joining of folder, slash and
  // name.
  std::string Full(const std::string& rel) const { return game_.string() + "/" + rel; }

  // A plain body after the header, every part built from the layout: the
  // start marker, the title and version, the map and system parts as a new
  // game's, the variables, the hero, no pictures, no database tables, no
  // replay record and the end marker.
  std::vector<uint8_t> HandBuiltFile(const std::string& title, uint16_t version, const uint8_t key[3],
                                     const std::vector<uint8_t>& replayPart = {0}, bool withTable = true) {
    HandBytes f;
    // The 20 header bytes start as filler below 128, the last being 19 * 5 = 95. The key then goes
    // to 0, 3 and 9 and the fixed values to 6 and 8. Byte 2 is left for the check.
    for (int i = 0; i < 20; ++i) f.U8(static_cast<uint8_t>(i * 5 % 128));
    f.b[0] = key[0];
    f.b[3] = key[1];
    f.b[9] = key[2];
    f.b[6] = 0x55;
    f.b[8] = 0;
    // The stored title length counts the closing zero, so "Demo" is written as 5, 0, the four
    // letters and 0, with the version after it.
    f.U8(0x19).I16(static_cast<uint16_t>(title.size() + 1)).Raw(title).U8(0).I16(version);
    // The map, system and hero parts come from the program's own writers, run on freshly made
    // objects. The frame around them and the variables are what is written by hand.
    SaveWriter parts;
    MapState map;
    SystemState system;
    map.WriteSave(parts, system);
    WriteSystemStateSave(system, parts);
    f.Add(parts.TakeBytes());
    // Variables: the seed, no map self variables, ten sets (the second
    // holds 7 and 8), one string, no common-event self variables.
    f.I32(99).I32(0).I32(10).I32(0).I32(2).I32(7).I32(8);
    // Sets 2 to 9 are empty, a count of 0 each. With the empty set 0 and the two values of set 1
    // this makes up the ten announced above.
    for (int set = 2; set < 10; ++set) f.I32(0);
    f.I32(1).Text32("hand").I32(0).I32(0);
    SaveWriter hero;
    Game_Player().WriteSave(hero);
    f.Add(hero.TakeBytes());
    f.I16(0);            // no pictures
    // A table count of 0 still gives a file that can be read through to its end marker, but it
    // holds no variable database. Cache loads take such a file and live loads refuse it.
    f.U8(0x6F).I32(withTable ? 1 : 0);  // the database marker, the table count
    // Lead, name source, one int slot, one row.
    if (withTable) f.I32(-2).I32(0).I32(1).I32(1000).I32(1).I32(42);
    f.Add(replayPart);   // as a rule the flag 0: no replay record
    f.U8(0x19);
    // The sum is taken over the plain bytes from 20 on and has to come before the scrambling,
    // since a reader checks it after undoing the passes. With a key of three zeros the body stays
    // plain and byte 2 keeps its filler value 10.
    if (key[0] || key[1] || key[2]) {
      f.b[2] = HandSum(f.b, 20, f.b.size());
      HandScramble(f.b, key);
    }
    return f.b;
  }

  // The live game as it was before a refused load; checked afterwards.
  void SetLiveMarks() {
    // These values differ from the 7, 8 and "hand" that the saves in these tests hold, so anything
    // a refused load let through would show.
    g_VariableStore.VariableSets[1] = {11, 12, 13};
    g_VariableStore.StringVariables = {"live"};
    g_Player.X = 9;
  }
  // A live load that succeeds sets RestartPending to 1, so the 0 here shows that the refused one
  // did not get that far.
  void ExpectLiveMarks() {
    EXPECT_EQ(g_VariableStore.VariableSets[1], (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(g_VariableStore.StringVariables, std::vector<std::string>{"live"});
    EXPECT_EQ(g_Player.X, 9);
    EXPECT_EQ(g_GameStateBlock.RestartPending, 0);
  }

  // The names a refused first-slot save is renamed to.
  void ClearAside() {
    // Without this, each round would find the names of the round before taken, and the renamed
    // files would pile up with longer and longer suffixes.
    for (const char* n : {"Save/SaveData01.sav.broken", "Save/SaveData01.sav.anotherGame"}) fs::remove(game_ / n);
  }

  // Given to failing expectations as their message, so the output names the reports that came in.
  std::string Shown() const {
    std::string all;
    for (const Report& r : reports_) all += r.message + " | " + r.location + " | " + r.detail + "\n";
    return all;
  }

  // A directory is listed in no particular order, so the names are sorted before a test compares
  // them with a fixed list. The folder has to exist, or the iterator throws.
  std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir dir_;
  // Lies one level below the temporary folder, so a name such as ../x.sav that leaves the game
  // folder still lands inside the temporary one.
  fs::path game_;
  std::vector<Report> reports_;
  // Keeps every report; the gate is open.
  class KeptReports : public ErrorReporter {
   public:
    explicit KeptReports(SaveFileTest& test) : test_(test) {}
    // Appends in order of arrival. The bool is ignored, so each report is kept whatever it says.
    void Report(bool, std::string m, std::string l, std::string d) override {
      test_.reports_.push_back({std::move(m), std::move(l), std::move(d)});
    }
    bool GateOpen() override { return true; }

   private:
    SaveFileTest& test_;
  };
  // Holds a reference to the fixture, which is all it needs while the fixture is still being
  // built. SetUp installs it and TearDown takes it out again.
  KeptReports reporter_{*this};
};

TEST_F(SaveFileTest, SavePathsFollowTheSlotAndBaseName) {
  // Slot numbers are padded to two digits, so 3 gives 03 while 120 keeps its three. For slot 0 the
  // base is the whole file name and gets neither number nor ending.
  struct Case {
    int slot;
    const char* base;
    const char* rel;
  };
  for (const Case& c : {Case{3, "Save/SaveData", "Save/SaveData03.sav"}, Case{120, "Save/SaveData", "Save/SaveData120.sav"},
                        Case{7, "x", "x07.sav"}, Case{0, "Save/MySave.sav", "Save/MySave.sav"}}) {
    EXPECT_EQ(SavePath(c.slot, c.base), Full(c.rel));
  }
}

TEST_F(SaveFileTest, AHandBuiltSaveOfFormat140Loads) {
  const uint8_t plain[3] = {0, 0, 0};
  // The middle byte is 0 on purpose: a file counts as plain when all three key bytes are 0, and a
  // single zero among them must still be unscrambled.
  const uint8_t keyed[3] = {11, 0, 200};
  for (const uint8_t* key : {plain, keyed}) {
    SCOPED_TRACE(key[0]);
    // Both rounds use the same path. Without a new manager the second would be answered from the
    // first one's snapshot and the keyed file never opened.
    g_SaveManager = SaveManager();
    WriteBytes(game_ / "Save/SaveData01.sav", HandBuiltFile(kTitle, 140, key));
    ASSERT_TRUE(g_SaveManager.LoadSaveFile(1, LoadMode::kCache, "Save/SaveData"));
    const SaveSnapshot& s = g_SaveManager.Snapshots.at(Full("Save/SaveData01.sav"));
    EXPECT_EQ(s.Variables.VariableSets[1], (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(s.Variables.StringVariables, std::vector<std::string>{"hand"});
    EXPECT_EQ(s.VariableDb.GetInt(0, 0, 0), 42);
    EXPECT_EQ(s.System.saveLoadResult, 1) << "the snapshot stands for a file";
    // The snapshot's variables must point at the system state inside the same snapshot, not at
    // that of the running game.
    EXPECT_EQ(s.Variables.LinkedSystemState, &s.System);
    EXPECT_TRUE(g_SaveManager.CachedValid[Full("Save/SaveData01.sav")]);
    EXPECT_TRUE(reports_.empty()) << Shown();
  }
}

TEST_F(SaveFileTest, TheHeaderCheckTakesTheVersionAsASignedNumber) {
  struct Case {
    uint16_t version;
    bool accepted;
  };
  // As int16 values, 0x8000 is -32768 and 0xFFFF is -1, both not above 140 and so accepted, while
  // 0x7FFF is 32767 and is refused like 141.
  for (const Case& c : {Case{140, true}, Case{139, true}, Case{141, false}, Case{0x8000, true}, Case{0xFFFF, true},
                        Case{0x7FFF, false}}) {
    SCOPED_TRACE(c.version);
    HandBytes h;
    // The check begins at the title length, so these bytes carry neither the 20 header bytes nor
    // the start marker.
    h.I16(5).Raw(kTitle).U8(0).I16(c.version);
    SaveReader in(h.b);
    EXPECT_EQ(g_SaveManager.CheckSaveHeader(in), c.accepted);
    EXPECT_FALSE(in.Failed());
    if (c.accepted) {
      EXPECT_EQ(in.FormatVersion(), static_cast<int16_t>(c.version));
    }
  }
  // Cut inside its fields: refused without a report.
  reports_.clear();
  // In turn: half of the length field, a length of 5 with two letters behind it, a length with no
  // title at all, and a version of which the first byte is there but the second is missing.
  for (const std::vector<uint8_t>& cut : {std::vector<uint8_t>{5}, std::vector<uint8_t>{5, 0, 'D', 'e'},
                                          std::vector<uint8_t>{0xFF, 0xFF}, std::vector<uint8_t>{5, 0, 'D', 'e', 'm', 'o', 0, 140}}) {
    SaveReader in(cut);
    EXPECT_FALSE(g_SaveManager.CheckSaveHeader(in));
    EXPECT_TRUE(in.Failed());
  }
  EXPECT_TRUE(reports_.empty()) << Shown();
}

TEST_F(SaveFileTest, AWrittenSaveHasTheLayoutOfTheFormat) {
  g_VariableStore.VariableSets[1] = {7, 8};
  ASSERT_TRUE(SaveGame(2, "Save/SaveData"));
  std::vector<uint8_t> f = ReadBytes(game_ / "Save/SaveData02.sav");
  ASSERT_GT(f.size(), 30u);
  const uint8_t key[3] = {f[0], f[3], f[9]};
  // Three zeros would mean an unscrambled file, so a written save must have at least one key byte
  // that is not 0.
  EXPECT_FALSE(key[0] == 0 && key[1] == 0 && key[2] == 0);
  EXPECT_EQ(f[6], 0x55);
  EXPECT_EQ(f[8], 0);
  // These are the 14 header places left over once the key (0, 3, 9), the check (2) and the fixed
  // values (6, 8) are taken out.
  for (int i : {1, 4, 5, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) EXPECT_LT(f[i], 128) << i;
  const uint8_t check = f[2];
  HandScramble(f, key);  // the passes undo themselves
  EXPECT_EQ(HandSum(f, 20, f.size()), check);
  // The title of four bytes: L = 5, then the title and its zero, then 140.
  const std::vector<uint8_t> frame(f.begin() + 20, f.begin() + 30);
  EXPECT_EQ(frame, (std::vector<uint8_t>{0x19, 5, 0, 'D', 'e', 'm', 'o', 0, 0x8C, 0}));
  EXPECT_EQ(f.back(), 0x19);
  EXPECT_EQ(f[f.size() - 2], 0) << "no replay record";
  EXPECT_EQ(FilesIn(game_ / "Save"), std::vector<std::string>{"SaveData02.sav"}) << "no temporary left";

  const std::string path = Full("Save/SaveData02.sav");
  EXPECT_TRUE(g_SaveManager.CachedValid[path]);
  EXPECT_FALSE(g_SaveManager.KnownAbsent[path]);
  // The save has just gone to disk, so no value write may still be waiting for this path.
  EXPECT_EQ(g_SaveManager.DeferredWrites[path], 0);
  EXPECT_EQ(g_SystemState.currentSaveNumber, 2);
  EXPECT_EQ(g_SaveManager.Snapshots.at(path).System.currentSaveNumber, -1) << "the snapshot keeps the slot before";
}

TEST_F(SaveFileTest, SaveChangeLoadBringsTheSavedGameBack) {
  g_VariableStore.VariableSets[1] = {7, 8};
  g_VariableStore.StringVariables = {"saved"};
  g_VariableDb.SetInt(0, 0, 0, 77);
  g_Player.X = 4;
  g_Player.Y = 6;
  g_PictureList.Records.resize(1);
  g_PictureList.Records[0].Number = 5;
  g_PictureList.Records[0].Name = "<SQUARE>";
  g_PictureList.Records[0].X = 33;
  g_SystemState.sound.CurrentBgmName = "field.ogg";
  g_SystemState.effects.tone = {-40, 20, 60};
  g_Player.Followers.resize(2);
  g_Player.Followers[1].X = 12;
  ASSERT_TRUE(SaveGame(1, "Save/SaveData"));

  // Everything saved above is now given another value, so a part that the load forgets to restore
  // fails its comparison below.
  g_VariableStore.VariableSets[1] = {1};
  g_VariableStore.StringVariables = {"changed"};
  g_VariableDb.SetInt(0, 0, 0, 1);
  g_Player.X = 0;
  g_PictureList.Records.clear();
  g_SystemState.sound.CurrentBgmName.clear();
  g_SystemState.effects.tone = {0, 0, 0};
  g_Player.Followers.clear();
  g_SaveManager.ClearCache();

  ASSERT_TRUE(g_SaveManager.LoadSaveFile(1, LoadMode::kLive, "Save/SaveData"));
  EXPECT_EQ(g_VariableStore.VariableSets[1], (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(g_VariableStore.StringVariables, std::vector<std::string>{"saved"});
  EXPECT_EQ(g_VariableDb.GetInt(0, 0, 0), 77);
  EXPECT_EQ(g_Player.X, 4);
  EXPECT_EQ(g_Player.Y, 6);
  ASSERT_EQ(g_PictureList.Records.size(), 1u);
  EXPECT_EQ(g_PictureList.Records[0].X, 33);
  EXPECT_EQ(g_SystemState.sound.CurrentBgmName, "field.ogg");
  EXPECT_EQ(g_SystemState.effects.tone, (std::array<int16_t, 3>{-40, 20, 60}));
  ASSERT_EQ(g_Player.Followers.size(), 2u);
  EXPECT_EQ(g_Player.Followers[1].X, 12);
  EXPECT_EQ(g_SystemState.currentSaveNumber, 1);
  EXPECT_EQ(g_SystemState.saveLoadResult, 1);
  EXPECT_EQ(g_VariableStore.LinkedSystemState, &g_SystemState);
  EXPECT_EQ(g_GameStateBlock.RestartPending, 1);
  EXPECT_TRUE(g_SaveManager.Snapshots.empty()) << "a live load empties the cache";
  EXPECT_TRUE(reports_.empty()) << Shown();
}

TEST_F(SaveFileTest, TheCacheFlagsAnswerWithoutTheFile) {
  const std::string path = Full("Save/SaveData04.sav");
  // The file does not exist yet, and this failed load is what sets the flag for it. The save that
  // follows has to clear the flag, or later cache loads would go on answering that there is no
  // file.
  EXPECT_FALSE(g_SaveManager.LoadSaveFile(4, LoadMode::kCache, "Save/SaveData"));
  EXPECT_TRUE(g_SaveManager.KnownAbsent[path]);
  ASSERT_TRUE(SaveGame(4, "Save/SaveData"));
  EXPECT_FALSE(g_SaveManager.KnownAbsent[path]);
  fs::remove(path);
  EXPECT_TRUE(g_SaveManager.LoadSaveFile(4, LoadMode::kCache, "Save/SaveData")) << "valid: the file is not opened";
  EXPECT_FALSE(g_SaveManager.LoadSaveFile(4, LoadMode::kLive, "Save/SaveData")) << "a live load reads every time";
  EXPECT_FALSE(g_SaveManager.LoadSaveFile(-1, LoadMode::kCache, "Save/SaveData"));

  // A file too short for a start marker keeps its name and is opened again.
  WriteBytes(game_ / "Save/SaveData05.sav", std::vector<uint8_t>(20, 1));
  // Twenty bytes are just a header, and the start marker would be byte 20. Such a file is refused
  // without being marked absent, renamed or reported.
  EXPECT_FALSE(g_SaveManager.LoadSaveFile(5, LoadMode::kCache, "Save/SaveData"));
  EXPECT_FALSE(g_SaveManager.KnownAbsent[Full("Save/SaveData05.sav")]);
  EXPECT_TRUE(fs::exists(game_ / "Save/SaveData05.sav"));
  EXPECT_TRUE(reports_.empty()) << Shown();
}

// Every cut length and every flipped byte of a good save is refused or
// read without a crash, and the running game stays as it was.
TEST_F(SaveFileTest, CutAndFlippedSavesNeverChangeTheRunningGame) {
  g_VariableStore.VariableSets[1] = {7, 8};
  ASSERT_TRUE(SaveGame(1, "Save/SaveData"));
  const fs::path file = game_ / "Save/SaveData01.sav";
  const std::vector<uint8_t> good = ReadBytes(file);
  RecordProperty("save_bytes", static_cast<int>(good.size()));
  SetLiveMarks();

  // Starts at a length of 0, the empty file. Live loads open the file each time, so no new manager
  // is needed between the rounds.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE(cut);
    ClearAside();
    WriteBytes(file, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    EXPECT_FALSE(g_SaveManager.LoadSaveFile(1, LoadMode::kLive, "Save/SaveData"));
    ExpectLiveMarks();
    // Leaves at the first failing position, since one cause would otherwise repeat its failure for
    // the rest of the file.
    if (::testing::Test::HasFailure()) break;
  }
  int accepted = 0;
  for (size_t at = 0; at < good.size(); ++at) {
    SCOPED_TRACE(at);
    ClearAside();
    std::vector<uint8_t> flipped = good;
    // The mask is not 0, so the byte does change: 0x19 becomes 0x43. In the scrambled body the
    // same bits flip in the plain byte, so the eight-bit sum of the body changes with it.
    flipped[at] ^= 0x5A;
    WriteBytes(file, flipped);
    reports_.clear();
    // A flip that was accepted leaves its path marked valid, and the next cache load would then
    // answer without looking at the new bytes.
    g_SaveManager = SaveManager();
    const bool loaded = g_SaveManager.LoadSaveFile(1, LoadMode::kCache, "Save/SaveData");
    // A flip the check byte cannot see (in the filler, say) may load; any
    // other is refused with its box and the file renamed aside.
    if (loaded) {
      ++accepted;
    } else if (at >= 20) {
      // Renamed aside with its box, or (a header whose title length now
      // passes the end) refused as cut short, silently, keeping its name.
      EXPECT_EQ(reports_.empty(), fs::exists(file)) << Shown();
    }
    ExpectLiveMarks();
    if (::testing::Test::HasFailure()) break;
  }
  // Each position counts at most once, so a total above the header's 20 would mean that a changed
  // body byte had got through.
  EXPECT_LE(accepted, 20) << "only header bytes outside the key and check may change unseen";
}

TEST_F(SaveFileTest, RefusedAndDamagedSavesAreRenamedWithoutReplacingAFile) {
  const uint8_t key[3] = {3, 4, 5};
  const std::vector<uint8_t> otherGame = HandBuiltFile("Other", 140, key);
  const std::vector<uint8_t> newer = HandBuiltFile(kTitle, 141, key);
  std::vector<uint8_t> badCheck = HandBuiltFile(kTitle, 140, key);
  // The body is untouched and the stored sum is off by one, so nothing but the comparison with
  // byte 2 can refuse this file.
  badCheck[2] ^= 1;
  std::vector<uint8_t> trailing = HandBuiltFile(kTitle, 140, key);
  // Copied before the first one grows, so both extend the same good file. The added bytes come
  // after the check byte was set, and the limit lies between 199, which loads, and 200, which does
  // not.
  std::vector<uint8_t> tooMuch = trailing;
  trailing.resize(trailing.size() + 199, 0xEE);
  tooMuch.resize(tooMuch.size() + 200, 0xEE);
  const uint8_t plain[3] = {0, 0, 0};
  // With a key of zeros the body is stored as it is, so byte 20 can be changed directly and the
  // reader sees 0x18 where 0x19 is due.
  std::vector<uint8_t> noStart = HandBuiltFile(kTitle, 140, plain);
  noStart[20] = 0x18;

  struct Row {
    const char* what;
    const std::vector<uint8_t>* bytes;
    const char* suffix;  // null: loads
  };
  for (const Row& r : {Row{"other game", &otherGame, ".anotherGame"}, Row{"newer format", &newer, ".anotherGame"},
                       Row{"check byte", &badCheck, ".broken"}, Row{"199 bytes after the end", &trailing, nullptr},
                       Row{"200 bytes after the end", &tooMuch, ".broken"}, Row{"no start marker", &noStart, ".broken"}}) {
    SCOPED_TRACE(r.what);
    // Clears what the row before renamed aside, so that the names placed below are the only ones
    // taken.
    fs::remove_all(game_ / "Save");
    g_SaveManager = SaveManager();
    reports_.clear();
    const fs::path file = game_ / "Save/SaveData01.sav";
    WriteBytes(file, *r.bytes);
    // Names a refusal would take are taken already: the rename goes on.
    WriteBytes(game_ / "Save/SaveData01.sav.broken", {1});
    WriteBytes(game_ / "Save/SaveData01.sav.anotherGame", {1});
    WriteBytes(game_ / "Save/SaveData01.sav.anotherGamex", {1});
    const bool loaded = g_SaveManager.LoadSaveFile(1, LoadMode::kLive, "Save/SaveData");
    if (!r.suffix) {
      EXPECT_TRUE(loaded);
      EXPECT_TRUE(reports_.empty()) << Shown();
      continue;
    }
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(fs::exists(file));
    // Each name already taken adds an x. With .broken taken the file ends in .brokenx; with
    // .anotherGame and .anotherGamex taken it ends in .anotherGamexx.
    const std::string expected =
        std::string("SaveData01.sav") + r.suffix + (std::string(r.suffix) == ".broken" ? "x" : "xx");
    EXPECT_TRUE(fs::exists(game_ / "Save" / expected)) << expected;
    EXPECT_EQ(ReadBytes(game_ / "Save/SaveData01.sav.broken"), std::vector<uint8_t>{1}) << "never replaced";
    ASSERT_EQ(reports_.size(), 1u);
    if (std::string(r.suffix) == ".anotherGame") {
      EXPECT_EQ(reports_[0].message, "[Save Error]");
      EXPECT_NE(reports_[0].detail.find(expected), std::string::npos) << reports_[0].detail;
    }
    // The next load finds no file and answers without a report.
    reports_.clear();
    EXPECT_FALSE(g_SaveManager.LoadSaveFile(1, LoadMode::kCache, "Save/SaveData"));
    EXPECT_TRUE(reports_.empty()) << Shown();
  }
}

TEST_F(SaveFileTest, ARefusedSaveThatCannotBeRenamedAsideKeepsItsNameAndIsNeverWrittenOver) {
  const uint8_t key[3] = {3, 4, 5};
  std::vector<uint8_t> badCheck = HandBuiltFile(kTitle, 140, key);
  badCheck[2] ^= 1;
  std::vector<uint8_t> tooMuch = HandBuiltFile(kTitle, 140, key);
  tooMuch.resize(tooMuch.size() + 200, 0xEE);
  const uint8_t plain[3] = {0, 0, 0};
  std::vector<uint8_t> noStart = HandBuiltFile(kTitle, 140, plain);
  noStart[20] = 0x18;
  const std::vector<uint8_t> otherGame = HandBuiltFile("Other", 140, key);

  struct Row {
    const char* what;
    const std::vector<uint8_t>* bytes;
    // The three damaged files are reported in the main message, whereas a save of another game
    // gets the "[Save Error]" title and the explanation in its detail.
    const char* message;  // the load's report, in English; null: the save error
  };
  const char* kDamaged = "is damaged, but the file could not be renamed. Nothing will be written into it";
  for (const Row& r : {Row{"check byte", &badCheck, kDamaged}, Row{"200 bytes after the end", &tooMuch, kDamaged},
                       Row{"no start marker", &noStart, kDamaged}, Row{"other game", &otherGame, nullptr}}) {
    SCOPED_TRACE(r.what);
    g_SaveManager = SaveManager();
    reports_.clear();
    // 254 bytes: no suffix fits after the name.
    const std::string name = std::string(r.what).substr(0, 2) + std::string(252, 'k');
    // The first two letters of the row (ch, 20, no, ot) give each file its own name. File names
    // usually end at 255 bytes, which leaves room for one more where .broken needs seven.
    const fs::path file = game_ / name;
    WriteBytes(file, *r.bytes);

    EXPECT_FALSE(g_SaveManager.LoadSaveFile(0, LoadMode::kCache, name));
    EXPECT_EQ(ReadBytes(file), *r.bytes) << "the file keeps its name and its bytes";
    ASSERT_EQ(reports_.size(), 1u) << Shown();
    if (r.message) {
      EXPECT_EQ(reports_[0].message, "Save data \"" + Full(name) + "\" " + r.message);
    } else {
      EXPECT_EQ(reports_[0].message, "[Save Error]");
      EXPECT_EQ(reports_[0].detail,
                "The file \"" + Full(name) + "\" could not be renamed. Nothing will be written into it");
    }
    // Found once: later reads answer at once, without a further report.
    reports_.clear();
    EXPECT_FALSE(g_SaveManager.LoadSaveFile(0, LoadMode::kCache, name));
    // Reading a value from the refused file gives 0 and, like the load before it, adds no second
    // report.
    EXPECT_EQ(ReadSavedVariable(0, 2'000'003, name), 0);
    EXPECT_TRUE(reports_.empty()) << Shown();

    // A value write and a save into it are refused, and a flush writes
    // nothing there.
    const std::string refused =
        "Error: save data \"" + Full(name) + "\" could not be read and was left as it is; it cannot be written into";
    // The value write must be refused at once and not be left waiting. The two reports counted
    // below are from this call and from SaveGame; the flush has nothing to do and adds none.
    WriteSavedVariable(0, 2'000'003, 5, name);
    EXPECT_TRUE(g_SaveManager.DeferredWrites.empty());
    EXPECT_FALSE(SaveGame(0, name));
    FlushDeferredSaves();
    ASSERT_EQ(reports_.size(), 2u) << Shown();
    EXPECT_EQ(reports_[0].message, refused);
    EXPECT_EQ(reports_[1].message, refused);
    // A live load reads the file again and refuses it again.
    EXPECT_FALSE(g_SaveManager.LoadSaveFile(0, LoadMode::kLive, name));
    EXPECT_EQ(ReadBytes(file), *r.bytes);

    // A good save put there by hand is read again by a live load, and the
    // file may then be written.
    g_MapState.currentMapId = -1;
    WriteBytes(file, HandBuiltFile(kTitle, 140, key));
    // It has to be a live load: a cache load would repeat the remembered refusal without opening
    // the file. Its success lifts that refusal, which is why the SaveGame after it may write.
    EXPECT_TRUE(g_SaveManager.LoadSaveFile(0, LoadMode::kLive, name)) << Shown();
    reports_.clear();
    EXPECT_TRUE(SaveGame(0, name)) << Shown();
    fs::remove(file);
  }
}

// A stand-in for the shell's replay record: its flag, a count, that many
// bytes.
class StandInRecordHost : public SaveHost {
 public:
  // Reads from the flag onward. For 1, 2 0 0 0, AA BB it takes the flag, the count 2 and two
  // bytes, seven in all. It fails as soon as the file runs out, and a count of 0 or less takes no
  // further bytes.
  bool SkipReplay(SaveReader& in) override {
    uint8_t flag = 0, b = 0;
    int32_t n = 0;
    if (!in.ReadByte(&flag) || !in.ReadInt32(&n)) return false;
    for (int32_t i = 0; i < n; ++i) {
      if (!in.ReadByte(&b)) return false;
    }
    return true;
  }
};

TEST_F(SaveFileTest, AReplayLoadHandsTheSavedRecordToTheShell) {
  class Host : public StandInRecordHost {
   public:
    void StartReplay(const std::vector<uint8_t>& part) override {
      started = part;
      ++starts;
    }
    std::vector<uint8_t> started;
    int starts = 0;
  } host;
  const std::vector<uint8_t>& started = host.started;
  const int& starts = host.starts;
  SetSaveHost(&host);
  const uint8_t key[3] = {9, 8, 7};
  const std::vector<uint8_t> record = {1, 2, 0, 0, 0, 0xAA, 0xBB};
  WriteBytes(game_ / "Save/SaveData01.sav", HandBuiltFile(kTitle, 140, key, record));
  // Set to something other than 0, so that the return to the title shows as a change.
  g_GameStateBlock.RunState = 1;
  ASSERT_TRUE(g_SaveManager.LoadSaveFile(1, LoadMode::kReplay, "Save/SaveData")) << Shown();
  EXPECT_EQ(started, record);
  EXPECT_EQ(g_GameStateBlock.RunState, 0) << "back to the title";

  // A file without a record leaves the record the path's snapshot had.
  WriteBytes(game_ / "Save/SaveData01.sav", HandBuiltFile(kTitle, 140, key));
  // The manager is kept from the load before, because the record now expected comes from the
  // snapshot it holds for this path. The shell is started a second time with those same seven
  // bytes.
  ASSERT_TRUE(g_SaveManager.LoadSaveFile(1, LoadMode::kReplay, "Save/SaveData"));
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(started, record);

  // Without a reader of the record the file cannot be taken whole.
  SetSaveHost(nullptr);
  // Another slot, so no earlier snapshot or flag can answer. The record's bytes are in the file,
  // but no host is there to say how long they are.
  WriteBytes(game_ / "Save/SaveData02.sav", HandBuiltFile(kTitle, 140, key, record));
  EXPECT_FALSE(g_SaveManager.LoadSaveFile(2, LoadMode::kCache, "Save/SaveData"));
}

TEST_F(SaveFileTest, ALiveLoadReadsTheSavedRecordIntoTheShellOnceTheRestIsIn) {
  class Host : public StandInRecordHost {
   public:
    bool ReadLiveReplay(SaveReader& in) override {
      ++reads;
      // Looks at the running game at the moment of the call: the saved variables, the map's
      // refresh request and the display mode must already be in place.
      restIn = g_VariableStore.VariableSets[1] == std::vector<int32_t>{7, 8} && g_MapState.refreshPending == 1 &&
               g_GameStateBlock.statusDisplayMode == -10;
      // Position counts from the start of Data, so the two positions around SkipReplay mark out
      // exactly the record, its flag included.
      const int start = in.Position();
      if (!SkipReplay(in)) return false;
      read.assign(in.Data() + start, in.Data() + in.Position());
      return true;
    }
    std::vector<uint8_t> read;
    int reads = 0;
    bool restIn = false;
  } host;
  const std::vector<uint8_t>& read = host.read;
  const int& reads = host.reads;
  const bool& restIn = host.restIn;
  SetSaveHost(&host);
  const uint8_t key[3] = {9, 8, 7};
  const std::vector<uint8_t> record = {1, 2, 0, 0, 0, 0xAA, 0xBB};
  WriteBytes(game_ / "Save/SaveData01.sav", HandBuiltFile(kTitle, 140, key, record));
  // A value other than the -10 looked for in the host, so the -10 seen there must have been set by
  // the load itself.
  g_GameStateBlock.statusDisplayMode = 1;
  ASSERT_TRUE(g_SaveManager.LoadSaveFile(1, LoadMode::kLive, "Save/SaveData")) << Shown();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(read, record) << "the shell reads the record from where it stands in the file";
  EXPECT_TRUE(restIn) << "the record is read last, once the running game holds the rest";
}

TEST_F(SaveFileTest, ALiveLoadRefusesASaveWithoutVariableDatabaseAndTheGameGoesOn) {
  const uint8_t key[3] = {1, 2, 3};
  // The replay part is given as the usual single 0 just to reach the last argument, which leaves
  // the table out.
  WriteBytes(game_ / "Save/SaveData01.sav", HandBuiltFile(kTitle, 140, key, {0}, false));
  SetLiveMarks();
  EXPECT_FALSE(g_SaveManager.LoadSaveFile(1, LoadMode::kLive, "Save/SaveData"));
  ExpectLiveMarks();
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message, "[Save Error]");
  EXPECT_EQ(reports_[0].location, "Tried to load save data \"" + Full("Save/SaveData01.sav") +
                                      "\" that holds no map or variable DB data. The load was cancelled");
  EXPECT_TRUE(fs::exists(game_ / "Save/SaveData01.sav")) << "the file keeps its name";
  // Read for its values, the same save is sound.
  EXPECT_TRUE(g_SaveManager.LoadSaveFile(1, LoadMode::kCache, "Save/SaveData"));
}

TEST_F(SaveFileTest, ALiveLoadRefusesASaveOnAMapTheGameNoLongerHas) {
  // The game's data names no file for map 3, so loading that map into the
  // running game would end it.
  g_MapState.currentMapId = 3;
  // Saving does not ask whether the map has a file, so a save on map 3 can be made here. The
  // refusal belongs to the live load.
  ASSERT_TRUE(SaveGame(1, "Save/SaveData"));
  g_MapState.currentMapId = -1;
  SetLiveMarks();
  // Compared after the load, because a refusal must neither end the running game nor send it back
  // to the title.
  const int runState = g_GameStateBlock.RunState;
  EXPECT_FALSE(g_SaveManager.LoadSaveFile(1, LoadMode::kLive, "Save/SaveData"));
  ExpectLiveMarks();
  EXPECT_EQ(g_GameStateBlock.RunState, runState) << "the game goes on";
  EXPECT_EQ(g_GameStateBlock.QuitAfterFailedLoad, 0);
  ASSERT_EQ(reports_.size(), 1u) << Shown();
  EXPECT_EQ(reports_[0].message, "[Save Error]");
  EXPECT_EQ(reports_[0].location, "Save data \"" + Full("Save/SaveData01.sav") +
                                      "\" is on a map (ID 3) that has no file. The load was cancelled");
  EXPECT_TRUE(fs::exists(game_ / "Save/SaveData01.sav")) << "the file keeps its name";
  // Its values can still be read.
  EXPECT_TRUE(g_SaveManager.LoadSaveFile(1, LoadMode::kCache, "Save/SaveData"));
}

TEST_F(SaveFileTest, ALiveLoadRefusesASavedMapIdWithoutAMapFileNegativeOnesToo) {
  // The map id is the first int32 after the title and the version; only -1,
  // a save made before the first transfer, names no map and loads.
  const uint8_t key[3] = {0, 0, 0};
  // Twenty header bytes, the start marker and the two length bytes make 23. The four letters,
  // their zero and the two version bytes bring the map id to offset 30.
  const size_t mapIdAt = 23 + std::string(kTitle).size() + 1 + 2;
  struct Case {
    int32_t mapId;
    bool loads;
  };
  // The first id is 0xFF000001, stored as 01 00 00 FF. Taking every negative number for "no map"
  // would let it, -2 and INT32_MIN pass, but -1 alone may.
  for (const Case c : {Case{-16'777'215, false}, Case{-2, false}, Case{INT32_MIN, false}, Case{3, false},
                       Case{-1, true}}) {
    SCOPED_TRACE(c.mapId);
    reports_.clear();
    std::vector<uint8_t> file = HandBuiltFile(kTitle, 140, key);
    // Writes the id low byte first. It is shifted as an unsigned number so that negative ids keep
    // their bit pattern, and the key of zeros means that neither sum nor scrambling has to be
    // redone.
    for (size_t i = 0; i < 4; ++i) file[mapIdAt + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.mapId) >> (8 * i));
    WriteBytes(game_ / "Save/SaveData01.sav", file);
    g_MapState.currentMapId = -1;
    SetLiveMarks();
    EXPECT_EQ(g_SaveManager.LoadSaveFile(1, LoadMode::kLive, "Save/SaveData"), c.loads) << Shown();
    if (c.loads) {
      EXPECT_TRUE(reports_.empty()) << Shown();
      EXPECT_EQ(g_MapState.currentMapId, -1);
      continue;
    }
    ExpectLiveMarks();
    ASSERT_EQ(reports_.size(), 1u) << Shown();
    EXPECT_EQ(reports_[0].message, "[Save Error]");
    EXPECT_EQ(reports_[0].location, "Save data \"" + Full("Save/SaveData01.sav") + "\" is on a map (ID " +
                                        std::to_string(c.mapId) + ") that has no file. The load was cancelled");
    EXPECT_EQ(ReadBytes(game_ / "Save/SaveData01.sav"), file) << "the file keeps its name and bytes";
  }
}

TEST_F(SaveFileTest, NamesOutsideTheGameFolderAreRefused) {
  fs::create_directories(dir_.Path() / "outside");
  // Makes out/x.sav look like a name inside the game folder although it leads outside, so checking
  // the text of the name alone would not catch it.
  fs::create_directory_symlink(dir_.Path() / "outside", game_ / "out");
  for (const char* name : {"../x.sav", "C:/x.sav", "/x.sav", "out/x.sav", "Save/../../x.sav"}) {
    SCOPED_TRACE(name);
    // Switched on for the loop because the reason for a refusal is reported in test play and kept
    // quiet otherwise, as the second half checks.
    g_RunSettings.testPlay = 1;
    reports_.clear();
    EXPECT_FALSE(SaveGame(0, name));
    EXPECT_TRUE(g_SaveManager.Snapshots.empty());
    EXPECT_EQ(reports_.size(), 1u) << "test play tells why";
    EXPECT_FALSE(g_SaveManager.LoadSaveFile(0, LoadMode::kLive, name));
  }
  // Shows that the refusal came before any writing, also for the name that goes through the link.
  EXPECT_TRUE(fs::is_empty(dir_.Path() / "outside"));
  g_RunSettings.testPlay = 0;
  reports_.clear();
  EXPECT_FALSE(SaveGame(0, "../x.sav"));
  EXPECT_TRUE(reports_.empty()) << "outside test play nothing is shown";
  EXPECT_TRUE(SaveGame(0, "Save/MySave.sav"));
  EXPECT_TRUE(fs::exists(game_ / "Save/MySave.sav"));
}

TEST_F(SaveFileTest, AWriteThatCannotHappenKeepsTheOldSaveAndReports) {
  ASSERT_TRUE(SaveGame(1, "Save/SaveData"));
  const fs::path file = game_ / "Save/SaveData01.sav";
  const std::vector<uint8_t> old = ReadBytes(file);
  const long long length = static_cast<long long>(old.size());

  // Free space exactly the length less 200 passes; one byte less does not.
  long long free = length - 200;
  // Keeps a reference to the number, so changing free between the saves changes the answer without
  // installing a new probe.
  class FixedProbe : public SaveFreeSpaceProbe {
   public:
    explicit FixedProbe(const long long& free) : free_(free) {}
    long long FreeBytes(const std::string&) override { return free_; }

   private:
    const long long& free_;
  } probe(free);
  SetSaveFreeSpaceProbe(&probe);
  EXPECT_TRUE(SaveGame(1, "Save/SaveData"));
  // For a save of 1000 bytes, 800 free bytes would be enough and 799 would not.
  free = length - 201;
  reports_.clear();
  EXPECT_FALSE(SaveGame(1, "Save/SaveData"));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message, "Save error: not enough disk space");
  SetSaveFreeSpaceProbe(nullptr);

  // A save that may not be replaced: the old bytes stay, the report names it.
  const std::vector<uint8_t> before = ReadBytes(file);
  ::chmod(file.c_str(), 0444);
  reports_.clear();
  // Gives the blocked save other contents than the file has, so a write that went through would
  // show in the comparison of the bytes.
  g_VariableStore.VariableSets[1] = {1, 2, 3};
  EXPECT_FALSE(SaveGame(1, "Save/SaveData"));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].location, file.string());
  EXPECT_EQ(ReadBytes(file), before);
  // The failed write must also clear away the temporary file it may have begun.
  EXPECT_EQ(FilesIn(game_ / "Save"), std::vector<std::string>{"SaveData01.sav"});
  ::chmod(file.c_str(), 0644);
}

TEST_F(SaveFileTest, DuringAReplaySavingWritesNothing) {
  class Host : public SaveHost {
   public:
    bool ReplayActive() override { return true; }
  } host;
  SetSaveHost(&host);
  // The call answers true although it does nothing, so the caller goes on as after a normal save.
  // Not even the Save folder is made.
  EXPECT_TRUE(SaveGame(1, "Save/SaveData"));
  EXPECT_FALSE(fs::exists(game_ / "Save"));
  EXPECT_TRUE(g_SaveManager.Snapshots.empty());
}

// A process killed while it saves again and again leaves every save whole,
// the old one or the new one; the temporaries it leaves go at the next start.
TEST_F(SaveFileTest, AKillDuringASaveLoopLeavesEverySaveWhole) {
  // Both slots are saved before the first child starts, so each of them has a whole old file to
  // fall back on whenever the kill comes.
  ASSERT_TRUE(SaveGame(1, "Save/SaveData"));
  ASSERT_TRUE(SaveGame(2, "Save/SaveData"));
  // The wait before the kill grows from 2 ms to 37 ms over the six rounds, so that it strikes at
  // different points of the loop.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which skips destructors and the rest of the test program.
    // Otherwise it would run the fixture's cleanup in the folder that the parent is still using.
    if (child == 0) {
      for (int i = 0; i < 200; ++i) {
        // The set grows from 1 to 50 values and starts over, so successive saves differ in length
        // as well as in content. The slots take turns.
        g_VariableStore.VariableSets[1].assign(static_cast<size_t>(i % 50 + 1), i);
        SaveGame(1 + i % 2, "Save/SaveData");
      }
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(2000 + round * 7000));
    ::kill(child, SIGKILL);
    // Waiting for the child comes before any look at the folder, since it could still be changing
    // files until it has really ended.
    int status = 0;
    ::waitpid(child, &status, 0);

    RemoveStaleSaveTemporaries();
    EXPECT_EQ(FilesIn(game_ / "Save"), (std::vector<std::string>{"SaveData01.sav", "SaveData02.sav"}));
    for (int slot : {1, 2}) {
      // A new manager for each slot makes the load open the file instead of answering from the
      // saves made before the fork.
      g_SaveManager = SaveManager();
      EXPECT_TRUE(g_SaveManager.LoadSaveFile(slot, LoadMode::kCache, "Save/SaveData")) << slot;
    }
    EXPECT_TRUE(reports_.empty()) << Shown();
  }
}

TEST_F(SaveFileTest, StaleTemporariesGoAtStart) {
  fs::create_directories(game_ / "Save");
  // One leftover lies in the Save folder and one in the game folder itself, and both must go. They
  // are known by the start of their names, so keep.txt beside them stays.
  WriteBytes(game_ / "Save/.narv-write-abc123", {1, 2});
  WriteBytes(game_ / ".narv-write-xyz789", {1});
  WriteBytes(game_ / "Save/keep.txt", {1});
  RemoveStaleSaveTemporaries();
  EXPECT_EQ(FilesIn(game_ / "Save"), std::vector<std::string>{"keep.txt"});
  EXPECT_FALSE(fs::exists(game_ / ".narv-write-xyz789"));
}

}  // namespace
}  // namespace narv

// Single values read out of save files and written into them through the
// snapshot cache, with the writes deferred to the flush.
#include "save/save_values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/data_reset.h"
#include "data/database.h"
#include "fixture/database_writer.h"
#include "fixture/game_folder_writer.h"
#include "interpreter/variable_store.h"
#include "platform/services.h"
#include "save/save_file.h"
#include "save/save_manager.h"
#include "state/game_state.h"
#include "support/test_support.h"

namespace narv {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kString1 = 3'000'001;
constexpr int32_t kMapSelf = 1'000'000;  // + event x 10 + slot
constexpr int32_t kHasSaveData = 9'000'024;
constexpr int32_t kVariableDbCell = 1'100'000'000;  // type 0, row 0, field 0
constexpr const char* kBase = "Save/SaveData";

class SaveValuesTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ResetDataGlobals();
    ResetSaveGlobals();
    SvcSetExeFolder(dir_.Str());
    // A save's variable database takes its definitions from the game.
    fixture::GameFolderWriter game(dir_.Path());
    fixture::DatabaseFile definitions;
    definitions.types.resize(1);
    definitions.types[0].name = "Stock";
    definitions.types[0].fields = {{"count", false, 0, {}}};
    ASSERT_TRUE(fixture::WriteDatabase(game, "BasicData/CDataBase", definitions));
    g_DatabaseFolder = dir_.Str() + "/";
    SetErrorReporter(&reporter_);
    SetVariableServices(&services_);
  }
  void TearDown() override {
    SetSaveFreeSpaceProbe(nullptr);
    SetVariableServices(nullptr);
    g_DatabaseFolder = "Data/";
    SetErrorReporter(nullptr);
    ResetSaveGlobals();
    ResetDataGlobals();
    SvcSetExeFolder("");
    PlatformTest::TearDown();
  }

  fs::path File(const std::string& relative) const { return dir_.Path() / relative; }
  std::string Full(const std::string& relative) const { return GetExeFolderText() + relative; }
  static std::string GetExeFolderText() { return SavePath(0, ""); }
  static size_t Marked() { return g_SaveManager.DeferredWrites.size(); }

  struct Report {
    bool flush;
    std::string message, location, detail;
  };
  test::TempDir dir_;
  std::vector<Report> reports_;
  // Keeps every report; the gate is open.
  class KeptReports : public ErrorReporter {
   public:
    explicit KeptReports(SaveValuesTest& test) : test_(test) {}
    void Report(bool flush, std::string m, std::string l, std::string d) override {
      test_.reports_.push_back({flush, m, l, d});
    }
    bool GateOpen() override { return true; }

   private:
    SaveValuesTest& test_;
  };
  KeptReports reporter_{*this};
  int32_t mapId_ = 1;

  // Map mapId_; system value 24 as the system values read it: from the
  // store's own linked state.
  class Services : public VariableServices {
   public:
    explicit Services(const int32_t& mapId) : mapId_(mapId) {}
    int32_t CurrentMapId() override { return mapId_; }
    int32_t ReadSystemValue(VariableStore& store, int n) override {
      return n == 24 && store.LinkedSystemState ? store.LinkedSystemState->saveLoadResult : 0;
    }

   private:
    const int32_t& mapId_;
  };
  Services services_{mapId_};
};

TEST_F(SaveValuesTest, AWrittenValueIsReadBackAtOnceAndReachesTheFileOnlyAtTheFlush) {
  WriteSavedString(3, kString1, "first", kBase);
  // The folders and an empty file exist at once.
  ASSERT_TRUE(fs::exists(File("Save/SaveData03.sav")));
  EXPECT_EQ(fs::file_size(File("Save/SaveData03.sav")), 0u);
  EXPECT_EQ(ReadSavedString(3, kString1, kBase), "first");
  for (int i = 0; i < 10; ++i) WriteSavedString(3, kString1, "value " + std::to_string(i), kBase);
  EXPECT_EQ(ReadSavedString(3, kString1, kBase), "value 9");
  EXPECT_EQ(fs::file_size(File("Save/SaveData03.sav")), 0u) << "nothing is written before the flush";
  EXPECT_EQ(Marked(), 1u) << "ten writes into one save leave one mark";

  FlushDeferredSaves();
  EXPECT_EQ(Marked(), 0u);
  EXPECT_GT(fs::file_size(File("Save/SaveData03.sav")), 0u);

  // A new manager (a title reload) knows nothing: the value comes from the
  // file, and the save counts as existing there.
  g_SaveManager = SaveManager();
  EXPECT_EQ(ReadSavedString(3, kString1, kBase), "value 9");
  EXPECT_EQ(ReadSavedVariable(3, kHasSaveData, kBase), 1);
  EXPECT_EQ(ReadSavedVariable(4, kHasSaveData, kBase), 0) << "no file, no save";
  EXPECT_TRUE(g_SaveManager.KnownAbsent[Full("Save/SaveData04.sav")]);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SaveValuesTest, ASlotAndTheFileNameItStandsForShareOneEntry) {
  WriteSavedString(1, kString1, "by slot", kBase);
  EXPECT_EQ(ReadSavedString(0, kString1, "Save/SaveData01.sav"), "by slot");
  WriteSavedString(0, kString1, "by name", "Save/SaveData01.sav");
  EXPECT_EQ(ReadSavedString(1, kString1, kBase), "by name");
  EXPECT_EQ(g_SaveManager.Snapshots.size(), 1u);
  EXPECT_EQ(Marked(), 1u);
  // Slot 0 adds no extension; a slot past 99 keeps every digit.
  WriteSavedString(0, kString1, "x", "Save/Plain");
  WriteSavedString(120, kString1, "x", kBase);
  EXPECT_TRUE(fs::exists(File("Save/Plain")));
  EXPECT_TRUE(fs::exists(File("Save/SaveData120.sav")));
}

TEST_F(SaveValuesTest, OneFileNamedInTwoCasesIsTwoEntriesWrittenInByteOrder) {
  WriteSavedString(0, kString1, "upper", "Save/Case.sav");
  WriteSavedString(0, kString1, "lower", "save/Case.sav");
  EXPECT_EQ(g_SaveManager.Snapshots.size(), 2u);
  EXPECT_EQ(ReadSavedString(0, kString1, "Save/Case.sav"), "upper");
  FlushDeferredSaves();
  // Both reach the one file on disk; "save/" sorts after "Save/" and is
  // written last.
  g_SaveManager = SaveManager();
  EXPECT_EQ(ReadSavedString(0, kString1, "Save/Case.sav"), "lower");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SaveValuesTest, RefusedIdsAndNegativeSlotsTouchNoFile) {
  // A damaged file would be renamed and reported by any load.
  fs::create_directories(File("Save"));
  std::ofstream(File("Save/SaveData02.sav")) << std::string(40, '\x7F');

  EXPECT_EQ(ReadSavedVariable(2, 1'600'000, kBase), 0);
  EXPECT_EQ(ReadSavedVariable(2, 1'100'005, kBase), 0);
  EXPECT_EQ(ReadSavedString(2, 1'600'005, kBase), "");
  WriteSavedVariable(2, 1'100'005, 7, kBase);
  WriteSavedVariable(2, 1'600'001, 7, kBase);
  WriteSavedString(2, 1'600'005, "x", kBase);
  EXPECT_EQ(ReadSavedVariable(-1, kString1, kBase), 0);
  EXPECT_EQ(ReadSavedString(-1, kString1, kBase), LocalizeMessage("ERROR -1番目以下のデータを読みに行っています"));
  WriteSavedVariable(-1, kMapSelf, 7, kBase);
  WriteSavedString(-1, kString1, "x", kBase);

  EXPECT_TRUE(fs::exists(File("Save/SaveData02.sav"))) << "not renamed: never opened";
  EXPECT_TRUE(g_SaveManager.Snapshots.empty());
  EXPECT_TRUE(g_SaveManager.CachedValid.empty());
  EXPECT_TRUE(g_SaveManager.KnownAbsent.empty());
  EXPECT_EQ(Marked(), 0u);
  EXPECT_TRUE(reports_.empty());

  // A string write passes the running map event's range on to the store:
  // the save is built and marked.
  WriteSavedString(5, 1'100'005, "x", kBase);
  EXPECT_TRUE(fs::exists(File("Save/SaveData05.sav")));
  EXPECT_EQ(Marked(), 1u);
}

TEST_F(SaveValuesTest, AWriteIntoAnUnreadableSaveStartsItOverFromNothing) {
  // An intact save with two values, then the file damaged on disk and the
  // cache dropped.
  WriteSavedString(6, kString1, "old", kBase);
  WriteSavedString(6, 3'000'002, "kept?", kBase);
  FlushDeferredSaves();
  g_SaveManager = SaveManager();
  std::ofstream(File("Save/SaveData06.sav"), std::ios::binary) << std::string(5, '\0');

  WriteSavedString(6, kString1, "new", kBase);
  EXPECT_EQ(ReadSavedString(6, kString1, kBase), "new");
  EXPECT_EQ(ReadSavedString(6, 3'000'002, kBase), "") << "every other part is fresh";
  const SaveSnapshot& save = g_SaveManager.Snapshots[Full("Save/SaveData06.sav")];
  EXPECT_EQ(save.Variables.LinkedSystemState, &save.System) << "the values read the save's own state";
  EXPECT_EQ(ReadSavedVariable(6, kHasSaveData, kBase), 0) << "not written yet";
  EXPECT_EQ(fs::file_size(File("Save/SaveData06.sav")), 5u) << "the old bytes stay until the flush replaces them";

  FlushDeferredSaves();
  g_SaveManager = SaveManager();
  EXPECT_EQ(ReadSavedString(6, kString1, kBase), "new");
}

TEST_F(SaveValuesTest, MapSelfVariablesAreTheSavesOwnForTheMapNowLoaded) {
  const int32_t event3slot2 = kMapSelf + 3 * 10 + 2;
  mapId_ = 4;
  WriteSavedVariable(7, event3slot2, 44, kBase);
  mapId_ = 5;
  WriteSavedVariable(7, event3slot2, 55, kBase);
  FlushDeferredSaves();
  g_SaveManager = SaveManager();
  mapId_ = 4;
  EXPECT_EQ(ReadSavedVariable(7, event3slot2, kBase), 44);
  mapId_ = 5;
  EXPECT_EQ(ReadSavedVariable(7, event3slot2, kBase), 55);
}

TEST_F(SaveValuesTest, ASaveBuiltFromNothingHasNoVariableDatabase) {
  WriteSavedVariable(8, kVariableDbCell, 9, kBase);
  EXPECT_EQ(ReadSavedVariable(8, kVariableDbCell, kBase), 0);
  const std::string missing = LocalizeMessage("【DBアクセスエラー】 対象のセーブデータ内に可変DBが存在しません！");
  int refusals = 0;
  for (const Report& r : reports_) refusals += r.message == missing ? 1 : 0;
  EXPECT_EQ(refusals, 2) << "the write and the read are refused";
  EXPECT_EQ(Marked(), 1u) << "marked even though nothing was stored";
}

TEST_F(SaveValuesTest, AWriteThatCannotReachItsFileIsReportedOnceAndGoesWithTheNextWrite) {
  // Every write of a save file asks for the free space first: the probe
  // counts the attempts.
  int attempts = 0;
  class CountedProbe : public SaveFreeSpaceProbe {
   public:
    explicit CountedProbe(int& attempts) : attempts_(attempts) {}
    long long FreeBytes(const std::string&) override {
      ++attempts_;
      return -1LL;
    }

   private:
    int& attempts_;
  } probe(attempts);
  SetSaveFreeSpaceProbe(&probe);
  // A folder stands where the file would be: neither the empty file nor
  // the save can be written.
  fs::create_directories(File("Save/SaveData09.sav"));
  WriteSavedString(9, kString1, "kept", kBase);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_FALSE(reports_[0].flush);
  EXPECT_EQ(reports_[0].message,
            LocalizeMessage("エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください"));
  EXPECT_EQ(reports_[0].location, Full("Save/SaveData09.sav"));
  EXPECT_EQ(ReadSavedString(9, kString1, kBase), "kept") << "the snapshot holds the value";

  // The flush tries once, reports once and drops the mark: the frames
  // after it cost no write.
  for (int frame = 0; frame < 50; ++frame) FlushDeferredSaves();
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(Marked(), 0u) << "a failed write drops its mark";
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[1].message, reports_[0].message);
  EXPECT_EQ(reports_[1].location, Full("Save/SaveData09.sav"));
  EXPECT_TRUE(fs::is_directory(File("Save/SaveData09.sav")));
  EXPECT_EQ(ReadSavedString(9, kString1, kBase), "kept") << "the snapshot still holds the value";

  // Once the folder is gone, the next write into the save brings the
  // earlier value to the file with it.
  fs::remove(File("Save/SaveData09.sav"));
  FlushDeferredSaves();
  EXPECT_FALSE(fs::exists(File("Save/SaveData09.sav"))) << "nothing was marked";
  WriteSavedString(9, 3'000'002, "later", kBase);
  FlushDeferredSaves();
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(Marked(), 0u);
  EXPECT_EQ(reports_.size(), 2u);
  g_SaveManager = SaveManager();
  EXPECT_EQ(ReadSavedString(9, kString1, kBase), "kept");
  EXPECT_EQ(ReadSavedString(9, 3'000'002, kBase), "later");
}

TEST_F(SaveValuesTest, MarksThatNoFlushReachedAreDroppedWithTheManager) {
  WriteSavedString(10, kString1, "first", kBase);
  FlushDeferredSaves();
  const auto written = fs::file_size(File("Save/SaveData10.sav"));
  WriteSavedString(10, kString1, "a much longer second value", kBase);
  g_SaveManager = SaveManager();
  FlushDeferredSaves();
  EXPECT_EQ(fs::file_size(File("Save/SaveData10.sav")), written);
  EXPECT_EQ(ReadSavedString(10, kString1, kBase), "first");
}

TEST(SaveNameBackslashes, EscapesBecomeBackslashesAndRunsShrinkToOne) {
  const std::string escape("\x01\x02\x01", 3);
  const struct {
    std::string in, out;
  } cases[] = {
      {"Save/SaveData01.sav", "Save/SaveData01.sav"},
      {"Save\\\\Slot.sav", "Save\\Slot.sav"},
      {"Save\\\\\\\\\\Slot.sav", "Save\\Slot.sav"},
      {"Save" + escape + "Slot.sav", "Save\\Slot.sav"},
      {"Save" + escape + "\\" + escape + "Slot.sav", "Save\\Slot.sav"},
      {"A\\\\B\\\\\\C", "A\\B\\C"},
      {escape + escape, "\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldSaveNameBackslashes(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace narv

// The save and load commands, built argument by argument: how they name a
// save, the names they refuse, the values they move into and out of saves,
// and when deferred writes reach the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "commands/command_fixture.h"
#include "commands/families.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/event_command.h"
#include "fixture/game_folder_writer.h"
#include "interpreter/interpreter_host.h"
#include "interpreter/variable_store.h"
#include "platform/services.h"
#include "save/save_manager.h"
#include "save/save_values.h"

namespace narv {
namespace {

namespace fs = std::filesystem;
using test::Var;
constexpr int32_t Str(int n) { return 3'000'000 + n; }
constexpr int32_t kListEndCode = 0;
constexpr const char* kOutside = "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";
constexpr const char* kParallelLoad =
    "【エラー】クラッシュの危険があるため、並列実行イベント内でのロードはできません！";

EventCommand Command(std::vector<int32_t> ints, std::vector<std::string> texts = {}) {
  EventCommand c;
  c.arguments.assign(0, 0);
  for (int32_t v : ints) c.arguments.push_back(v);
  for (std::string& t : texts) c.texts.push_back(std::move(t));
  return c;
}
// 220: mode 0 save, 1 load, 2 replay; the save by slot or string variable.
EventCommand SaveLoad(int32_t mode, int32_t save) { return Command({220, mode, save}); }
// 221 and 222: the game's variable, the save, the ID inside it, and when
// given the option word (bit 0: the ID is read from a variable).
EventCommand ReadValue(int32_t target, int32_t save, int32_t id) { return Command({221, target, save, id}); }
EventCommand ReadValue(int32_t target, int32_t save, int32_t id, int32_t options) {
  return Command({221, target, save, id, options});
}
EventCommand WriteValue(int32_t source, int32_t save, int32_t id) { return Command({222, source, save, id}); }
// "Variable n = value": a mark that the event went on.
EventCommand Set(int n, int32_t value) { return Command({121, Var(n), value, 0, 0}); }

int g_JustLoadedMarks = 0;
int* g_JustLoadedFlag = nullptr;

// Counts the marks of a load and raises the test's flag.
class MarkingShell : public test::TestShellHost {
 public:
  using TestShellHost::TestShellHost;
  void MarkGameJustLoaded() override {
    ++g_JustLoadedMarks;
    *g_JustLoadedFlag = 1;
  }
};

class SaveCommandTest : public test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ResetSaveGlobals();
    commands::RegisterSaveCommands();
    g_JustLoadedMarks = 0;
    g_JustLoadedFlag = &gameJustLoaded_;
    SetInterpreterShellHost(&shell_);
    SvcSetExeFolder(dir_.Str());
    // The databases a save's variable database and a load into the
    // running game take from the game.
    fixture::GameFolderWriter game(dir_.Path());
    ASSERT_TRUE(fixture::WriteMinimalDatabases(game));
    g_DatabaseFolder = dir_.Str() + "/Data/";
  }
  void TearDown() override {
    g_DatabaseFolder = "Data/";
    g_MainInterpreter = EventInterpreter();
    ResetSaveGlobals();
    SvcSetExeFolder("");
    CommandTest::TearDown();
  }

  // Common event `id` made of these commands, run on `in` until it ends.
  void Run(std::vector<EventCommand> list, EventInterpreter& in, int32_t id = 0) {
    Add(std::move(list), id);
    in.isMain = 1;
    in.StartCommonEvent(id);
    in.commonEventId = id;
    for (int f = 0; f < 10 && in.Running(); ++f) Frame(in);
  }
  void Run(std::vector<EventCommand> list) { Run(std::move(list), main_); }
  void Add(std::vector<EventCommand> list, int32_t id) {
    list.push_back(Command({kListEndCode}));
    AddCommonEvent(id, "");
    g_CommonEvents[static_cast<size_t>(id)].commands = std::move(list);
    if (g_VariableStore.CommonSelfInts.size() < g_CommonEvents.size()) {
      g_VariableStore.CommonSelfInts.resize(g_CommonEvents.size(), std::vector<int32_t>(100, 0));
      g_VariableStore.CommonSelfStrings.resize(g_CommonEvents.size(), std::vector<std::string>(5));
    }
  }
  static void SetS(int n, const std::string& text) { g_VariableStore.WriteString(Str(n), nullptr, text); }
  static std::string S(int n) { return g_VariableStore.ReadString(Str(n)); }
  fs::path File(const std::string& relative) const { return dir_.Path() / relative; }
  // The saves whose values wait for the flush.
  static size_t Marked() {
    size_t n = 0;
    for (const auto& [path, mark] : g_SaveManager.DeferredWrites) n += mark == 1 ? 1 : 0;
    return n;
  }

  test::TempDir dir_;
  MarkingShell shell_{gameJustLoaded_};
};

TEST_F(SaveCommandTest, AValueWrittenIntoASaveIsReadBackAndReachesTheFileAtTheFlush) {
  SetV(1, 77);
  SetV(4, Var(3));  // an ID inside the save, held by a variable
  SetS(1, "text value");
  Run({WriteValue(Var(1), 3, Var(3)), WriteValue(Str(1), 3, Str(2)), ReadValue(Var(2), 3, Var(3)),
       ReadValue(Str(3), 3, Str(2)), ReadValue(Var(5), 3, Var(4), 1), ReadValue(Var(6), 3, Var(4), 0)});
  EXPECT_EQ(V(2), 77);
  EXPECT_EQ(S(3), "text value");
  EXPECT_EQ(V(5), 77) << "option bit 0: the ID is the variable's value";
  EXPECT_EQ(V(6), 0) << "without it the ID is the variable itself, unset in the save";
  EXPECT_EQ(V(3), 0) << "the running game's own variable is untouched";
  ASSERT_TRUE(fs::exists(File("Save/SaveData03.sav")));
  EXPECT_EQ(fs::file_size(File("Save/SaveData03.sav")), 0u) << "written at the next flush";
  EXPECT_EQ(Marked(), 1u);

  FlushDeferredSaves();
  g_SaveManager = SaveManager();
  Run({ReadValue(Var(7), 3, Var(3)), ReadValue(Str(4), 3, Str(2))});
  EXPECT_EQ(V(7), 77);
  EXPECT_EQ(S(4), "text value");
  EXPECT_TRUE(reports_.empty()) << reports_.front().message;
}

TEST_F(SaveCommandTest, AUserDatabaseCellWrittenThroughASaveIsTheRunningGamesAndStillMarksTheSave) {
  constexpr int32_t kUserCell = 1'000'000'000 + 2 * 1'000'000 + 1 * 100 + 0;  // type 2, row 1, field 0
  SetV(1, 33);
  Run({WriteValue(Var(1), 4, kUserCell), ReadValue(Var(2), 4, kUserCell)});
  EXPECT_EQ(g_UserDb.GetInt(2, 1, 0), 33) << "the user database is not part of a save";
  EXPECT_EQ(V(2), 33);
  EXPECT_EQ(Marked(), 1u);
  FlushDeferredSaves();
  EXPECT_GT(fs::file_size(File("Save/SaveData04.sav")), 0u);
  EXPECT_TRUE(reports_.empty()) << reports_.front().message;
}

TEST_F(SaveCommandTest, ANameFromAStringVariableHasItsBackslashesFolded) {
  // The escape and a doubled backslash name the same file as one backslash.
  SetS(1, "Save" + std::string("\x01\x02\x01", 3) + "Named.sav");
  SetS(2, "Save\\\\Named.sav");
  SetS(3, "Save\\Named.sav");
  SetV(1, 5);
  Run({WriteValue(Var(1), Str(1), Var(3)), ReadValue(Var(2), Str(2), Var(3)), ReadValue(Var(3), Str(3), Var(3))});
  EXPECT_EQ(V(2), 5);
  EXPECT_EQ(V(3), 5);
  EXPECT_EQ(g_SaveManager.Snapshots.size(), 1u);
  EXPECT_TRUE(g_SaveManager.Snapshots.count(SavePath(0, "Save\\Named.sav")));
  EXPECT_TRUE(fs::exists(File("Save/Named.sav"))) << "a backslash separates folders";
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SaveCommandTest, ANameThatLeadsOutOfTheGameFolderIsRefusedByEveryCommand) {
  const std::string names[] = {"../outside.sav", "Save/../../outside.sav", "/tmp/outside.sav", "C:/outside.sav",
                               "Save/..\\x.sav"};
  fs::create_directories(dir_.Path() / "inner");
  SvcSetExeFolder((dir_.Path() / "inner").string());
  SetV(1, 5);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    reports_.clear();
    SetS(1, name);
    Run({WriteValue(Var(1), Str(1), Var(3)), ReadValue(Var(2), Str(1), Var(3)), SaveLoad(0, Str(1)),
         SaveLoad(1, Str(1)), Set(9, 1)});
    ASSERT_EQ(reports_.size(), 4u);
    for (const test::Report& r : reports_) {
      EXPECT_TRUE(r.flushSaves) << "pending writes reach the disk before the report";
      EXPECT_EQ(r.message, LocalizeMessage(kOutside));
      EXPECT_EQ(r.location, name);
    }
    EXPECT_EQ(V(9), 1) << "the event goes on";
  }
  EXPECT_TRUE(g_SaveManager.Snapshots.empty());
  EXPECT_EQ(Marked(), 0u);
  EXPECT_FALSE(fs::exists(dir_.Path() / "outside.sav"));
  EXPECT_FALSE(fs::exists("/tmp/outside.sav"));
}

TEST_F(SaveCommandTest, ASaveByNumberGoesToItsSlotFile) {
  SetS(1, "Save\\\\Mine.sav");
  SetV(5, 7);
  Run({SaveLoad(0, 3), SaveLoad(0, 12), SaveLoad(0, Str(1)), SaveLoad(0, Var(5)), SaveLoad(7, 4)});
  EXPECT_GT(fs::file_size(File("Save/SaveData07.sav")), 0u) << "a slot held by a variable";
  EXPECT_GT(fs::file_size(File("Save/SaveData03.sav")), 0u);
  EXPECT_GT(fs::file_size(File("Save/SaveData12.sav")), 0u);
  EXPECT_GT(fs::file_size(File("Save/Mine.sav")), 0u);
  EXPECT_FALSE(fs::exists(File("Save/SaveData04.sav"))) << "another mode does nothing";
  EXPECT_TRUE(reports_.empty()) << reports_.front().message;
}

TEST_F(SaveCommandTest, PendingWritesReachTheirFilesBeforeASaveOrLoad) {
  SetV(1, 41);
  SetV(3, 9);
  // Slot 2 is written by the flush of the save into slot 5; slot 6 is
  // written and then saved over: the save leaves no mark behind.
  Run({WriteValue(Var(1), 2, Var(3)), WriteValue(Var(1), 6, Var(3)), SaveLoad(0, 5), WriteValue(Var(1), 6, Var(3)),
       SaveLoad(0, 6)});
  EXPECT_GT(fs::file_size(File("Save/SaveData02.sav")), 0u);
  EXPECT_EQ(Marked(), 0u);
  g_SaveManager = SaveManager();
  Run({ReadValue(Var(4), 2, Var(3)), ReadValue(Var(5), 6, Var(3))});
  EXPECT_EQ(V(4), 41);
  EXPECT_EQ(V(5), 9) << "the save wrote the running game over the written value";
  EXPECT_TRUE(reports_.empty()) << reports_.front().message;
}

TEST_F(SaveCommandTest, ALoadInAParallelEventIsRefused) {
  SetV(1, 1);
  Run({SaveLoad(0, 1), Set(1, 2)});
  reports_.clear();
  main_.parallelRun = 1;
  Run({SaveLoad(1, 1), Set(3, 1)});
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_TRUE(reports_[0].flushSaves);
  EXPECT_EQ(reports_[0].message, LocalizeMessage(kParallelLoad));
  EXPECT_EQ(reports_[0].detail, "");
  EXPECT_EQ(V(1), 2) << "nothing loaded";
  EXPECT_EQ(V(3), 1) << "the event goes on";
  EXPECT_EQ(g_JustLoadedMarks, 0);
}

TEST_F(SaveCommandTest, ALoadEndsTheMainEventAndEveryEventItCalled) {
  SetV(1, 1);
  Run({SaveLoad(0, 1)});
  SetV(1, 2);
  // The load runs in a common event that the main interpreter's event
  // called; neither goes on after it.
  Add({SaveLoad(1, 1), Set(2, 1)}, 1);
  Run({Command({210, 500001, 0}), Set(3, 1)}, g_MainInterpreter);
  EXPECT_EQ(g_JustLoadedMarks, 1);
  EXPECT_EQ(V(1), 1) << "the saved value is back";
  EXPECT_EQ(V(2), 0);
  EXPECT_EQ(V(3), 0);
  EXPECT_FALSE(g_MainInterpreter.Running());
  // A load that finds no save changes nothing and ends nothing.
  // The next frame's restart handling lowers the flags the load raised.
  g_JustLoadedMarks = 0;
  gameJustLoaded_ = 0;
  g_GameStateBlock.RestartPending = 0;
  Run({SaveLoad(1, 8), Set(4, 1)});
  EXPECT_EQ(g_JustLoadedMarks, 0);
  EXPECT_EQ(V(4), 1);
}

}  // namespace
}  // namespace narv

// The reload of edited data in a game test-played headless: the author
// changes the common events and the user database while the game runs, the
// reload takes them in, and the play's own state stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/common_event.h"
#include "data/database.h"
#include "data/game_database.h"
#include "fixture/small_game.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/variable_store.h"
#include "map/game_player.h"
#include "map/map_state.h"
#include "save/save_manager.h"
#include "shell/edited_data_reload.h"
#include "shell/shell_test_support.h"
#include "state/game_state.h"
#include "support/test_support.h"

namespace narv {
namespace {

std::string Set(int n, int32_t value) {
  return "cmd 121 " + std::to_string(2'000'000 + n) + " " + std::to_string(value) + " 0 0\n";
}
std::string Add(int n, int32_t value) {
  return "cmd 121 " + std::to_string(2'000'000 + n) + " " + std::to_string(value) + " 0 256\n";
}
int32_t V(int n) { return g_VariableStore.ReadInt(2'000'000 + n); }

// The game's own part: one map, the hero on it, twenty variables, a user
// database of one price and a variable database of one value.
const std::string kGame = R"(
gamedat Data/BasicData/Game.dat <<END
string 0 Reload
setting 15 250
END
)" + fixture::PlainSystemDatabaseText({{0, "row MapData/A.mps | -2 | -2 | 0 | -2\n"},
                                       {7, "row 0 | 20 | 15\n"},
                                       {14, "rows 20\n"}}) +
    R"(database Data/BasicData/CDataBase <<END
type Kept
field int value
row 3
END
tilesets Data/BasicData/TileSetData.dat <<END
set Plain
END
map Data/MapData/A.mps <<END
size 40 30
END
commonfile Data/Extra/more.common <<END
event More
)";

// "Boot" starts by itself while V[5] is 0: it imports a ".common" file and
// calls its event, then waits long before it would set V[6].
std::string Boot() {
  return "event Boot\nstart 1 2\ncondition 2000005 0\n"
         "cmd 300 0 0 : Data/Extra/more.common\n" + Set(5, 1) + "cmd 180 6000\n" + Set(6, 1);
}

std::string UserDb(int price) {
  return "database Data/BasicData/DataBase <<END\ntype Items\nfield int price\nrow " + std::to_string(price) +
         "\nEND\n";
}

// Before the edit: "A" and "Boot". After it: a second "A", and "Tick", a
// parallel event that counts in V[4] and calls "A" by name.
std::string CommonEvents(bool edited) {
  std::string t = "commonevents Data/BasicData/CommonEvent.dat <<END\nevent A\n" + Set(2, 1) + Boot();
  if (edited) t += "event A\n" + Set(2, 2) + "event Tick\nstart 3\n" + Add(4, 1) + "cmd 300 0 0 : A\n";
  return t + "END\n";
}

using EditedDataReloadTest = test::ShellTest;

TEST_F(EditedDataReloadTest, TheEditedFilesAreReadAgainWhileThePlayKeepsItsState) {
  std::string error;
  ASSERT_TRUE(fixture::WriteDescription(std::string(kGame) + Set(7, 5) + "END\n" + UserDb(10) + CommonEvents(false),
                                        game_, &error))
      << error;

  struct Seen {
    size_t events = 0, selfAreas = 0;
    int32_t imported = -1, more = 0, price = 0, displayX = 0, displayY = 0;
    bool bootRuns = false;
  } before, after;
  int32_t heroX = 0, heroY = 0;
  bool reloaded = false;
  eachPass_ = [&](int pass) {
    if (pass != 10) return;
    before.events = g_CommonEvents.size();
    before.selfAreas = g_VariableStore.CommonSelfInts.size();
    before.imported = g_ImportedCommonFiles.count("Data/Extra/more.common") ? g_ImportedCommonFiles.begin()->second : -1;
    before.more = V(7);
    before.price = g_UserDb.GetInt(0, 0, 0);
    before.bootRuns = g_MainInterpreter.Running();
    before.displayX = g_MapState.displayX;
    before.displayY = g_MapState.displayY;

    // The play's own state, which the reload must leave alone.
    g_VariableStore.WriteInt(2'000'001, 77);
    g_VariableDb.SetInt(0, 0, 0, 9);
    heroX = g_Player.X;
    heroY = g_Player.Y;

    // The author saves the edited common events and user database.
    std::string why;
    ASSERT_TRUE(fixture::WriteDescription(UserDb(25) + CommonEvents(true), game_, &why)) << why;
    ReloadEditedData();
    // As the hot key does: the frame loop starts again with the new data.
    g_GameStateBlock.RestartPending = 1;
    reloaded = true;

    after.events = g_CommonEvents.size();
    after.selfAreas = g_VariableStore.CommonSelfInts.size();
    after.imported = static_cast<int32_t>(g_ImportedCommonFiles.size());
    after.price = g_UserDb.GetInt(0, 0, 0);
    after.bootRuns = g_MainInterpreter.Running();
    EXPECT_EQ(g_CommonEventNameIndex["A"], 2) << "the later of two equal names";
    EXPECT_EQ(g_CommonEventNameIndex.count("More"), 0u);
    EXPECT_EQ(g_MapState.parallelCommonEvents.size(), 1u);
    after.displayX = g_MapState.displayX;
    after.displayY = g_MapState.displayY;
    EXPECT_EQ(g_MapState.currentMapId, 0);
    // The added event runs, but the store has no self variables for it
    // until the next title load.
    g_VariableStore.WriteInt(15'000'300, 5);
    EXPECT_EQ(g_VariableStore.ReadInt(15'000'300), 0);
  };
  const auto r = RunGame("Test_Of_Main", 30);
  // The window closed after the last pass: the game ends as a player's does.
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_TRUE(reloaded);

  // Before: the file imported behind the game's two events and called.
  EXPECT_EQ(before.events, 3u);
  EXPECT_EQ(before.imported, 2);
  EXPECT_EQ(before.more, 5);
  EXPECT_EQ(before.selfAreas, 3u);
  EXPECT_EQ(before.price, 10);
  EXPECT_TRUE(before.bootRuns) << "Boot waits when the author reloads";

  // After: exactly the records of the edited file; the imported event and
  // its file are forgotten; the store's areas keep their number.
  EXPECT_EQ(after.events, 4u);
  EXPECT_EQ(after.imported, 0);
  EXPECT_EQ(after.selfAreas, 3u);
  EXPECT_EQ(after.price, 25);
  EXPECT_FALSE(after.bootRuns) << "the run of the main interpreter ended";

  // The new parallel event runs and reaches the later "A" by name.
  EXPECT_GT(V(4), 10);
  EXPECT_EQ(V(2), 2);
  EXPECT_EQ(V(6), 0) << "Boot's run ended, and it does not start again";
  EXPECT_EQ(V(1), 77);
  EXPECT_EQ(g_VariableDb.GetInt(0, 0, 0), 9) << "the variable database is not read again";
  EXPECT_EQ(g_Player.X, heroX);
  EXPECT_EQ(g_Player.Y, heroY);
  // The map is shown at the same scroll position, then and frames later.
  EXPECT_NE(before.displayX, 0) << "the hero stands where the view scrolls";
  EXPECT_EQ(after.displayX, before.displayX);
  EXPECT_EQ(after.displayY, before.displayY);
  EXPECT_EQ(g_MapState.displayX, before.displayX);
  EXPECT_EQ(g_MapState.displayY, before.displayY);

  // Test play tells the author the import is no longer supported.
  const std::string log = test::ReadFile(game_.PathOf("Game_ErrorLog.txt"));
  EXPECT_NE(log.find(".commonファイル読み込み機能は2.00でサポート対象外"), std::string::npos) << log;
}

TEST_F(EditedDataReloadTest, AFileTheReloadCannotReadLeavesTheGameRunning) {
  struct Case {
    const char* what;
    const char* file;    // removed or damaged before the reload
    bool remove;
    const char* message;  // the loader's own box
  };
  const Case cases[] = {
      {"no common events", "Data/BasicData/CommonEvent.dat", true, "コモンイベントデータの読み込みに失敗しました"},
      {"a cut user database", "Data/BasicData/DataBase.dat", false, "DataBase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartCase();
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription(std::string(kGame) + Set(7, 5) + "END\n" + UserDb(10) + CommonEvents(true),
                                          game_, &error))
        << error;
    size_t events = 0;
    bool reloaded = false;
    eachPass_ = [&](int pass) {
      if (pass != 5) return;
      events = g_CommonEvents.size();
      if (c.remove) {
        std::filesystem::remove(game_.PathOf(c.file));
      } else {
        std::filesystem::resize_file(game_.PathOf(c.file), 14);
      }
      ReloadEditedData();
      g_GameStateBlock.RestartPending = 1;
      reloaded = true;
    };
    const int32_t ticks = V(4);
    const auto r = RunGame("Test_Of_Main", 20);
    ASSERT_TRUE(reloaded);
    EXPECT_TRUE(r.exited) << r.stderrText;
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << r.stderrText;
    EXPECT_GT(V(4), ticks + 10) << "the game went on";
    if (c.remove) {
      EXPECT_EQ(g_CommonEvents.size(), events) << "the events read before stay";
      EXPECT_EQ(g_CommonEventNameIndex["A"], 2);
    }
  }
}

TEST_F(EditedDataReloadTest, ASaveLoadedInTestPlayReadsTheCommonEventsAgainAndForgetsTheImports) {
  std::string error;
  ASSERT_TRUE(fixture::WriteDescription(std::string(kGame) + Set(7, 5) + "END\n" + UserDb(10) + CommonEvents(false),
                                        game_, &error))
      << error;
  size_t during = 0, afterLoad = 0;
  bool importsKept = true;
  eachPass_ = [&](int pass) {
    if (pass != 5) return;
    during = g_CommonEvents.size();
    ASSERT_TRUE(fixture::WriteDescription(CommonEvents(true), game_, &error)) << error;
    // What loading a save into the running game does in test play.
    CurrentSaveHost().ReloadCommonEvents();
    afterLoad = g_CommonEvents.size();
    importsKept = !g_ImportedCommonFiles.empty();
  };
  const auto r = RunGame("Test_Of_Main", 8);
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(during, 3u) << "the game's two events and the imported one";
  EXPECT_EQ(afterLoad, 4u);
  EXPECT_FALSE(importsKept);
  EXPECT_EQ(g_CommonEventNameIndex["A"], 2);
}

}  // namespace
}  // namespace narv

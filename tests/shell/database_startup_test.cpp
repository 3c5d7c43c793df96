// A loose-file game starts with its basic data, common events and three
// databases, and its values answer through the variable IDs.
#include <gtest/gtest.h>

#include "data/basic_data.h"
#include "data/common_event.h"
#include "data/database.h"
#include "interpreter/variable_store.h"
#include "picture/state/game_state.h"
#include "platform/testing.h"
#include "shell/shell_test_support.h"

namespace narv {
namespace {

class DatabaseStartUpTest : public test::ShellTest {};

constexpr const char* kGame = R"(
gamedat Data/BasicData/Game.dat <<END
string 0 Loose Game
END
commonevents Data/BasicData/CommonEvent.dat <<END
event First
cmd 180 1
event Second
cmd 180 2
END
database Data/BasicData/SysDataBase <<END
scramble 3 141 59
type Unused
type BGM
field string file
field int volume 100
rows 2
type BGS
field string file
type SE
field string file
rows 4
type Unused
type Unused
type Unused
type Start position
field int map
field int x
field int y
row 3 | 4 | 6
type Unused
type Unused
type Unused
type Unused
type Unused
type Unused
type Normal variables
field int value
rows 50
type Spare 1
type Spare 2
type Spare 3
type Spare 4
type Spare 5
type Spare 6
type Spare 7
type Spare 8
type Spare 9
field int value
rows 3
END
database Data/BasicData/DataBase <<END
type Monsters
field string name
field int strength 10
data Slime
data Bat
row Slime | 3
row Bat | 5
END
database Data/BasicData/CDataBase <<END
encoding jpn_jpn.932
type Party
field int level 1
field string title
row 7 | 勇者
END
)";

TEST_F(DatabaseStartUpTest, ALooseGameLoadsEveryDataFileAndAnswersThroughVariableIds) {
  std::string error;
  ASSERT_TRUE(fixture::WriteDescription(kGame, game_, &error)) << error;
  struct Seen {
    std::string title;
    size_t commonEvents = 0;
    int32_t transferMap = -1, transferX = -1, transferY = -1;
    std::vector<int32_t> ints;
    std::vector<std::string> strings;
    size_t normalVariables = 0, spare9 = 0;
    int soundRows = 0;
  } seen;
  duringPlay_ = [&] {
    seen.title = g_BasicData.strings.at(0);
    seen.commonEvents = g_CommonEvents.size();
    seen.transferMap = g_GameStateBlock.TransferMapId;
    seen.transferX = g_GameStateBlock.TransferX;
    seen.transferY = g_GameStateBlock.TransferY;
    VariableStore& s = g_VariableStore;
    seen.ints = {s.ReadInt(1'307'000'000), s.ReadInt(1'307'000'001), s.ReadInt(1'307'000'002),
                 s.ReadInt(1'000'000'101), s.ReadInt(1'100'000'000)};
    seen.strings = {s.ReadString(1'000'000'100), s.ReadString(1'100'000'001)};
    seen.normalVariables = s.VariableSets.at(0).size();
    seen.spare9 = s.VariableSets.at(9).size();
    seen.soundRows = g_SystemDb.GetRowCount(1);
  };
  const RunResult r = RunGame("", 2);
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << r.stderrText;
  EXPECT_EQ(seen.title, "Loose Game");
  EXPECT_EQ(seen.commonEvents, 2u);
  EXPECT_EQ(seen.transferMap, 3) << "the start position is system database type 7, data 0";
  EXPECT_EQ(seen.transferX, 8) << "in half tiles";
  EXPECT_EQ(seen.transferY, 12);
  EXPECT_EQ(seen.ints, (std::vector<int32_t>{3, 4, 6, 5, 7}));
  EXPECT_EQ(seen.strings, (std::vector<std::string>{"Bat", "勇者"}));
  EXPECT_EQ(seen.normalVariables, 50u);
  EXPECT_EQ(seen.spare9, 3u);
  EXPECT_EQ(seen.soundRows, 12) << "ten spare rows for sounds played by name";
}

}  // namespace
}  // namespace narv

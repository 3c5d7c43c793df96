// A loose-file game starts with its basic data, common events and three
// databases, and its values answer through the variable IDs.
#include <gtest/gtest.h>

#include <string>

#include "data/basic_data.h"
#include "data/common_event.h"
#include "data/database.h"
#include "fixture/small_game.h"
#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "platform/testing.h"
#include "shell/shell_test_support.h"

namespace narv {
namespace {

class DatabaseStartUpTest : public test::ShellTest {};

// In type 0, Start.mps follows three plain rows and so becomes map 3, the number type 7 gives as
// the start map in 3 | 4 | 6. Types 1, 14 and 23 get 2, 50 and 3 rows, so a mix-up of these tables
// shows in the first test. The map's events are written 7 before 4, which lets the second test
// check their order.
const std::string kGame = R"(
gamedat Data/BasicData/Game.dat <<END
string 0 Loose Game
END
commonevents Data/BasicData/CommonEvent.dat <<END
event First
cmd 180 1
event Second
cmd 180 2
END
)" + fixture::PlainSystemDatabaseText({{0, "rows 3\nrow MapData/Start.mps | -2 | -2 | 1 | -2\n"},
                                       {1, "field int volume 100\nrows 2\n"},
                                       {3, "rows 4\n"},
                                       {7, "row 3 | 4 | 6\n"},
                                       {14, "rows 50\n"},
                                       {23, "field int value\nrows 3\n"}},
                                      "scramble 3 141 59\n") +
    R"(map Data/MapData/Start.mps <<END
name Start
tileset 1
size 4 3
fill 0 9
tile 2 1 2 200000
event 7 2 1 sign
graphic sign.png
event 4 1 1 door
trigger 1
END
tilesets Data/BasicData/TileSetData.dat <<END
set Plain
set Town
image 0 town.png
image 1 water.png
tags 0 1 2
attributes 0 0x200 15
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
  // The callback copies values out while the game runs, and the checks follow once RunGame has
  // returned. Defaults such as -1 differ from the wanted values, so a callback that did not run
  // fails the test.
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
    seen.transferMap = g_GameStateBlock.transfer.mapId;
    seen.transferX = g_GameStateBlock.transfer.x;
    seen.transferY = g_GameStateBlock.transfer.y;
    VariableStore& s = g_VariableStore;
    // An ID is a database prefix, then two digits of type, four of data and two of field.
    // 1'307'000'002 is system type 7, data 0, field 2, which holds 6; 1'000'000'101 is type 0,
    // data 1, field 1, the strength 5 of Bat.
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
  // Set 0 takes its size from the rows of system type 14, and set 9 from those of type 23.
  EXPECT_EQ(seen.normalVariables, 50u);
  EXPECT_EQ(seen.spare9, 3u);
  EXPECT_EQ(seen.soundRows, 12) << "ten spare rows for sounds played by name";
}

TEST_F(DatabaseStartUpTest, ALooseGameGoesToItsStartMapWithItsLayersEventsAndTileSet) {
  std::string error;
  ASSERT_TRUE(fixture::WriteDescription(kGame, game_, &error)) << error;
  struct Seen {
    int32_t mapId = -1;
    std::string name, baseImage, firstAutotile;
    int32_t width = 0, height = 0;
    int32_t ground = 0, top = 0;
    std::vector<int32_t> eventIds, attributes;
    std::string firstEventGraphic;
    int32_t firstEventX = 0, secondTrigger = -1;
    uint8_t loopX = 0;
  } seen;
  duringPlay_ = [&] {
    const MapState& m = g_MapState;
    seen.mapId = m.currentMapId;
    seen.name = m.map.info.name;
    seen.width = m.Width();
    seen.height = m.Height();
    // The indices are layer, x, y. In this 4 x 3 map [3][2] is the last cell, which keeps the fill
    // value 9.
    seen.ground = m.map.layers[0][3][2];
    seen.top = m.map.layers[2][1][2];
    seen.baseImage = m.baseTileImageName;
    seen.firstAutotile = m.autotileImageNames[0];
    seen.attributes = m.tileAttributes;
    for (const Game_Event& e : m.events) seen.eventIds.push_back(e.Id);
    // The list is in ID order, so index 1 is event 7, the first one written in the description,
    // and index 0 is event 4. With another count nothing is indexed and the defaults fail the
    // checks below.
    if (m.events.size() == 2) {
      seen.firstEventGraphic = m.events[1].ChipFileName;
      seen.firstEventX = m.events[1].X;
      seen.secondTrigger = m.events[0].Trigger;
    }
    seen.loopX = m.loopX;
  };
  const RunResult r = RunGame("", 2);
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << r.stderrText;
  EXPECT_EQ(seen.mapId, 3);
  EXPECT_EQ(seen.name, "Start");
  EXPECT_EQ(seen.width, 4);
  EXPECT_EQ(seen.height, 3);
  EXPECT_EQ(seen.ground, 9);
  EXPECT_EQ(seen.top, 200000);
  // Tile sets count from 0, so the map's tileset 1 is Town.
  EXPECT_EQ(seen.baseImage, "town.png");
  EXPECT_EQ(seen.firstAutotile, "water.png");
  ASSERT_GE(seen.attributes.size(), 3u);
  EXPECT_EQ(seen.attributes[1], 0x200);
  EXPECT_EQ(seen.eventIds, (std::vector<int32_t>{4, 7}));
  EXPECT_EQ(seen.firstEventGraphic, "sign.png");
  EXPECT_EQ(seen.firstEventX, 4) << "in half tiles";
  EXPECT_EQ(seen.secondTrigger, 1);
  // The looping comes from the map's row in system type 0; the map description sets none.
  EXPECT_EQ(seen.loopX, 1);
}

}  // namespace
}  // namespace narv

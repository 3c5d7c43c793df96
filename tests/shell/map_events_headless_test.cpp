// Map events in a game run headless from its folder: page choice, the start
// triggers, parallel pages, transfers and erased events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/small_game.h"
#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "platform/testing.h"
#include "shell/shell_test_support.h"

namespace narv {
namespace {

// An attribute table of free tiles: the map's empty cells can be walked on.
std::string Zeros() {
  std::string z;
  for (int i = 0; i < 40; ++i) z += "0 ";
  return z;
}

class MapEventsHeadlessTest : public test::ShellTest {
 protected:
  // A game whose maps 0 and 1 are `map0` and `map1` (map directives'
  // bodies); the hero starts on map 0 at tile (2, 2).
  void WriteGame(const std::string& map0, const std::string& map1) {
    const std::string game = R"(
gamedat Data/BasicData/Game.dat <<END
string 0 Events
setting 15 250
END
)" + fixture::PlainSystemDatabaseText({{0, "row MapData/A.mps | -2 | -2 | 0 | -2\n"
                                           "row MapData/B.mps | -2 | -2 | 0 | -2\n"},
                                       {7, "row 0 | 2 | 2\n"},
                                       {14, "rows 20\n"}}) +
    R"(tilesets Data/BasicData/TileSetData.dat <<END
set Plain
attributes )" + Zeros() + R"(
END
map Data/MapData/A.mps <<END
size 10 8
)" + map0 + R"(
END
map Data/MapData/B.mps <<END
size 10 8
)" + map1 + R"(
END
)";
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription(game, game_, &error)) << error;
  }
  static int32_t V(int n) { return g_VariableStore.ReadInt(2'000'000 + n); }
  static const Game_Event* Event(int32_t id) {
    const int i = g_MapState.map.FindEventIndex(id);
    return i < 0 ? nullptr : &g_MapState.events[static_cast<size_t>(i)];
  }
};

// "121 VAR A 0 OPTION": VAR := A (assign 0) or VAR += A (assign 1).
std::string Set(int n, int32_t value) { return "cmd 121 " + std::to_string(2'000'000 + n) + " " + std::to_string(value) + " 0 0\n"; }
std::string Add(int n, int32_t value) {
  return "cmd 121 " + std::to_string(2'000'000 + n) + " " + std::to_string(value) + " 0 256\n";
}

TEST_F(MapEventsHeadlessTest, AParallelPageRunsEveryFrameAndPagesFollowTheVariable) {
  // Event 1 shows page 1 while variable 1 is 1..4 and page 2 from 5 on.
  WriteGame("event 1 4 4 board\n"
            "graphic board.png\n"
            "page\n"
            "condition 0 1 2000001 1\n"
            "graphic one.png\n"
            "page\n"
            "condition 0 1 2000001 5\n"
            "graphic five.png\n"
            "event 2 5 5 counter\n"
            "trigger 2\n" +
                Add(1, 1),
            "");
  struct Seen {
    int32_t count, page;
    std::string graphic;
  };
  std::vector<Seen> seen;
  eachPass_ = [&](int) {
    if (const Game_Event* e = Event(1)) seen.push_back({V(1), e->ActivePage, e->ChipFileName});
  };
  const RunResult r = RunGame("", 8);
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << r.stderrText;
  ASSERT_GE(seen.size(), 7u);
  for (size_t i = 1; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].count, seen[i - 1].count + 1) << "the parallel page ran once in every frame";
    const int32_t want = seen[i].count >= 5 ? 2 : seen[i].count >= 1 ? 1 : 0;
    EXPECT_EQ(seen[i].page, want) << "the page follows the write in the same frame";
    EXPECT_EQ(seen[i].graphic, want == 2 ? "five.png" : want == 1 ? "one.png" : "board.png");
  }
}

TEST_F(MapEventsHeadlessTest, EveryStartTriggerStartsItsEvent) {
  // The hero starts on tile (2, 2) facing down and steps by half tiles.
  // Around it: an auto-start event, an event-touch event without graphic
  // under it, a confirm-key event half a tile below it (placed half a tile
  // higher than its tile), a hero-touch event a tile to its right, and an
  // event-touch event far away.
  WriteGame("event 1 6 6 auto\n"
            "condition 0 2 2000003 0\n"
            "trigger 1\n" +
                Set(3, 1) +
                "event 2 2 2 under the hero\n"
                "trigger 4\n" +
                Set(4, 1) +
                "event 3 7 7 touch far away\n"
                "trigger 4\n" +
                Set(5, 1) +
                "event 4 2 3 confirm key\n"
                "graphic npc.png\n"
                "route 0 3 3 3 67 2\n" +
                Set(6, 1) +
                "event 5 3 2 hero touch\n"
                "graphic door.png\n"
                "trigger 3\n" +
                Set(9, 1),
            "");
  constexpr int kConfirmKey = 0x2C, kRightKey = 0xCD;
  std::vector<int32_t> before;  // variables 3-9 before any key
  int32_t confirm = 0, touch = 0, underHero = 0, far = 0, autoStart = 0;
  eachPass_ = [&](int pass) {
    if (pass == 5) before = {V(3), V(4), V(5), V(6), V(9)};
    if (pass == 6) PlatformTest_KeyDown(kConfirmKey);
    if (pass == 8) PlatformTest_KeyUp(kConfirmKey);
    if (pass == 12) PlatformTest_KeyDown(kRightKey);
    autoStart = V(3);
    underHero = V(4);
    far = V(5);
    confirm = V(6);
    touch = V(9);
  };
  const RunResult r = RunGame("", 60);
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << r.stderrText;
  EXPECT_EQ(before, (std::vector<int32_t>{1, 1, 0, 0, 0})) << "the keys have started nothing yet";
  EXPECT_EQ(autoStart, 1);
  EXPECT_EQ(underHero, 1);
  EXPECT_EQ(far, 0);
  EXPECT_EQ(confirm, 1) << "the confirm key on the event in front of the hero";
  EXPECT_EQ(touch, 1) << "walking into the hero-touch event";
}

TEST_F(MapEventsHeadlessTest, ATransferMovesToTheOtherMapByTheNextFrameAndAnErasedEventStaysErased) {
  // Map 0: event 1 erases itself while variable 2 is 0; event 2 counts the
  // frames and, once they reach 10 on the first visit, transfers to map 1.
  // Map 1: its event notes the visit and transfers back.
  WriteGame("event 1 3 3 vanishing\n"
            "graphic ghost.png\n"
            "condition 0 2 2000002 0\n"
            "trigger 1\n"
            "cmd 173 -1 0\n"
            "page\n"
            "graphic ghost.png\n"
            "condition 0 1 2000002 1\n"
            "event 2 4 4 counter\n"
            "trigger 2\n" +
                Add(1, 1) +
                "page\n"
                "condition 0 1 2000001 10\n"
                "condition 1 2 2000002 0\n"
                "trigger 1\n" +
                Set(7, 1) + "cmd 130 -1 3 4 1\n" + Set(8, 1),
            "event 1 2 2 back\n"
            "trigger 1\n" +
                Set(2, 1) + "cmd 130 -1 1 1 0\n");
  struct Seen {
    int32_t map;
    int32_t beforeTransfer, afterTransfer, visited;
    bool erased;  // event 1 of map 0
    int32_t page;
    int32_t heroX, heroY;
  };
  std::vector<Seen> seen;
  eachPass_ = [&](int) {
    const Game_Event* e = Event(1);
    seen.push_back({g_MapState.currentMapId, V(7), V(8), V(2), e != nullptr && e->Erased != 0,
                    e != nullptr ? e->ActivePage : -9, g_Player.X, g_Player.Y});
  };
  const RunResult r = RunGame("", 30);
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << r.stderrText;
  ASSERT_GE(seen.size(), 25u);

  // Before the transfer, event 1 stays erased through every page refresh.
  size_t transfer = 0;
  while (transfer < seen.size() && seen[transfer].beforeTransfer == 0) ++transfer;
  ASSERT_LT(transfer, seen.size());
  for (size_t i = 2; i < transfer; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].map, 0);
    EXPECT_TRUE(seen[i].erased);
    EXPECT_EQ(seen[i].page, -1);
  }
  // The frame that ran the command ends on map 1; the event goes on with its
  // next command one frame later.
  EXPECT_EQ(seen[transfer].map, 1);
  EXPECT_EQ(seen[transfer].heroX, 6) << "tile (3, 4) in half tiles";
  EXPECT_EQ(seen[transfer].heroY, 8);
  EXPECT_EQ(seen[transfer].afterTransfer, 0);
  EXPECT_EQ(seen[transfer + 1].afterTransfer, 1);

  // Back on map 0 the event is there again, on the page of the visit.
  size_t back = transfer + 1;
  while (back < seen.size() && !(seen[back].map == 0 && seen[back].visited == 1)) ++back;
  ASSERT_LT(back, seen.size());
  EXPECT_FALSE(seen[back].erased);
  EXPECT_EQ(seen[back].page, 1);
  EXPECT_FALSE(seen.back().erased);
}

// The frame that carries out a transfer to another map also gives the new
// map's events their first update: a parallel page there has run once by
// the end of that frame, and the frame after it twice.
TEST_F(MapEventsHeadlessTest, TheNewMapsParallelPageRunsInTheTransferFrame) {
  WriteGame("event 1 4 4 door\n"
            "trigger 1\n"
            "cmd 130 -1 3 4 1\n",
            "event 1 5 5 counter\n"
            "trigger 2\n" +
                Add(1, 1));
  struct Seen {
    int32_t map, count;
  };
  std::vector<Seen> seen;
  eachPass_ = [&](int) { seen.push_back({g_MapState.currentMapId, V(1)}); };
  const RunResult r = RunGame("", 12);
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << r.stderrText;
  size_t arrival = 0;
  while (arrival < seen.size() && seen[arrival].map != 1) ++arrival;
  ASSERT_LT(arrival + 1, seen.size());
  EXPECT_EQ(seen[arrival].count, 1) << "the page ran in the frame of the transfer";
  EXPECT_EQ(seen[arrival + 1].count, 2);
}

}  // namespace
}  // namespace narv

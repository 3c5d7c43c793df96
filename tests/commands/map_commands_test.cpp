// The transfer, erase-event, scroll-screen and set-move-route commands on a
// small map with one event.
#include <gtest/gtest.h>

#include "data/basic_data.h"
#include "data/database.h"
#include "data/tile_set.h"
#include "fixture/common_event_writer.h"
#include "commands/command_fixture.h"
#include "commands/families.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "map/move_route.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// The event's id, not its place in the list: the map's single event sits at index 0, which keeps
// lookups by id apart from lookups by index.
constexpr int32_t kEvent = 3;

// The map's hooks, with no event refresh asked for.
class QuietMapHooks : public commands::MapHooks {
 public:
  void MarkEventRefresh() override {}
};

// Puts a 30 by 20 map with one event and the hero into the global state and takes it down
// afterwards. The fixtures further down build on it and replace only what they need.
class MapCommandTest : public test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    commands::RegisterMapCommands();
    commands::ConnectMapHooks();
    // Installed after ConnectMapHooks, so that the quiet hooks are the last ones set.
    SetInterpreterMapHost(&mapHooks_);
    g_BasicData = BasicDataRecord();
    g_BasicData.optionBytes.assign(40, 0);
    g_BasicData.optionBytes[kOptionTileSize] = 32;
    g_BasicData.optionBytes[kOptionMoveDirections] = 4;
    g_BasicData.settings.assign(20, 0);
    // This setting is the version number the commands branch on. Tests below write 229 or 230 here
    // to reach both sides of a change in behaviour.
    g_BasicData.settings[15] = 250;
    ResetMapGlobals();
    g_GameStateBlock = GameStateBlock();
    g_GameStateBlock.RunState = 1;
    g_SystemState = SystemState();
    g_MainInterpreter = EventInterpreter();
    SetMapHost(nullptr);
    g_RunSettings = RunSettings();  // 32-pixel tiles
    MapSize(30, 20);
    g_MapState.currentMapId = 1;
    g_MapState.tileAttributes.assign(kAutotileSlots + 2, 0);
    g_MapState.tileAttributes[kAutotileSlots + 1] = kTileWall;
    MapEvent def;
    def.id = kEvent;
    def.x = 5;
    def.y = 5;
    def.pages.resize(1);
    def.pages[0].graphicFile = "npc.png";
    def.pages[0].commands.resize(2);
    g_MapState.map.events = {def};
    // The live event is built from the same definition as the map's own list. Its first argument
    // is the map id and has to agree with currentMapId above.
    g_MapState.events.emplace_back(1, def);
    // Positions count half tiles, so (40, 30) is tile (20, 15).
    g_Player.X = 40;
    g_Player.Y = 30;
  }
  // Everything SetUp changed is global, so it is put back before the base fixture's own teardown;
  // otherwise the next test would start on this map.
  void TearDown() override {
    ResetMapGlobals();
    SetMapHost(nullptr);
    g_RunSettings = RunSettings();
    g_GameStateBlock = GameStateBlock();
    g_SystemState = SystemState();
    g_MainInterpreter = EventInterpreter();
    g_BasicData = BasicDataRecord();
    CommandTest::TearDown();
  }
  // Layers are addressed as layer, then x, then y, so each column takes h cells.
  static void MapSize(int w, int h) {
    g_MapState.map.info.width = w;
    g_MapState.map.info.height = h;
    g_MapState.map.ResetLayers(w, h);
    for (auto& column : g_MapState.map.layers[0]) column.assign(static_cast<size_t>(h), 0);
  }
  // A reference into the live event list. It must be fetched again once that list is cleared or
  // refilled, as the erase test and PageCallTest do.
  static Game_Event& Event() { return g_MapState.events[0]; }
  // Runs `lines` as the page of map event 3 on the main interpreter.
  void RunAsEvent(const std::string& lines, int frames = 10) {
    main_.mapEventId = kEvent;
    main_.selfMapId = 1;
    AddCommonEvent(0, lines);
    main_.isMain = 1;
    // Common event 0 only serves to turn the text into commands. They are started as the
    // interpreter's own list, with the map event's ids beside them, so that a reference of -1
    // means event 3.
    main_.StartOwnCommands(g_CommonEvents[0].commands);
    // Set once more after the start, so the run carries the event's ids whatever the start did to
    // them.
    main_.mapEventId = kEvent;
    main_.selfMapId = 1;
    // Stops early when the run ends. A small `frames` lets a test look at the state right after
    // the first frame.
    for (int f = 0; f < frames && main_.Running(); ++f) Frame(main_);
  }

  QuietMapHooks mapHooks_;
};

// Covers who is moved and when: the hero's move is only noted in the transfer block, while an
// event is put in its new place by the command itself.
TEST_F(MapCommandTest, TransfersRecordTheHerosTargetAndPlaceOthersAtOnce) {
  struct Case {
    const char* what;
    std::string line;
    int32_t var1;
    uint8_t pending;
    int32_t map, x, y;
    int32_t eventX, eventY;
  };
  // Tile (3, 4) is recorded as half tiles (6, 8); a trailing 1 says the numbers already are half
  // tiles, so 7 and 9 stay. The hero is -1 when written in the line and -2 when it comes from a
  // variable, and in the second case map 5 is ignored in favour of the current map 1.
  const Case cases[] = {
      {"the hero to map 5, tile (3, 4)", "130 -1 3 4 5", 0, 1, 5, 6, 8, 10, 10},
      {"half tiles", "130 -1 7 9 5 1", 0, 1, 5, 7, 9, 10, 10},
      {"the hero named by a variable stays on this map", "130 2000001 3 4 5", -2, 1, 1, 6, 8, 10, 10},
      {"an event named by a variable is placed at once", "130 2000001 2 2 5", kEvent, 0, 0, 0, 0, 4, 4},
      {"a reference of -1000 or less names nobody", "130 2000001 2 2 5", -1000, 0, 0, 0, 0, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A transfer left pending by the case before would make the next command wait, so the block
    // starts empty each time.
    g_GameStateBlock = GameStateBlock();
    g_GameStateBlock.RunState = 1;
    Event().SetPosition(5, 5, 0);
    SetV(1, c.var1);
    RunCommon(c.line);
    EXPECT_EQ(g_GameStateBlock.transfer.pending, c.pending);
    EXPECT_EQ(g_GameStateBlock.transfer.mapId, c.map);
    EXPECT_EQ(g_GameStateBlock.transfer.x, c.x);
    EXPECT_EQ(g_GameStateBlock.transfer.y, c.y);
    EXPECT_EQ(Event().X, c.eventX);
    EXPECT_EQ(Event().Y, c.eventY);
  }
}

// While a transfer is pending the second command holds the event: map 5 stays recorded and V[0]
// stays 0 over five frames. Clearing the flag by hand stands in for the map change, after which
// map 7 is recorded.
TEST_F(MapCommandTest, ASecondTransferWaitsAndLeavesTheFirstAlone) {
  AddCommonEvent(0, "130 -1 3 4 5\n130 -1 9 9 7\n" + test::VarOp(test::Var(0), 1, 0, 0, 0));
  main_.isMain = 1;
  main_.StartCommonEvent(0);
  for (int f = 0; f < 5; ++f) Frame(main_);
  EXPECT_EQ(g_GameStateBlock.transfer.mapId, 5);
  EXPECT_EQ(V(0), 0) << "the second transfer is tried again every frame";
  g_GameStateBlock.transfer.pending = 0;  // carried out
  Frame(main_);
  Frame(main_);
  EXPECT_EQ(g_GameStateBlock.transfer.mapId, 7);
}

TEST_F(MapCommandTest, ARegisteredPositionReadsItsCellsThroughVariables) {
  DbTable t;
  t.slots = {1000, 1001, 1002};
  t.rows.assign(3, DbRow{{0, 0, 0}, {}});
  // Row 2 of system table 7 holds map, x and y. The map is 4, x names V[3] = 11 and becomes 22
  // half tiles, and y = 6 becomes 12.
  t.rows[2].ints = {4, 2'000'003, 6};
  // The tables are only ever enlarged here, so entries that are already there stay as they are.
  if (g_SystemDb.tables.size() < 8) g_SystemDb.tables.resize(8);
  if (g_SystemDb.types.size() < 8) g_SystemDb.types.resize(8);
  g_SystemDb.tables[7] = t;
  SetV(3, 11);
  RunCommon("130 -10001 2 0 0");
  EXPECT_EQ(g_GameStateBlock.transfer.mapId, 4);
  EXPECT_EQ(g_GameStateBlock.transfer.x, 22);
  EXPECT_EQ(g_GameStateBlock.transfer.y, 12);
}

// The command starts the fade and gives up the rest of the frame, so the next line runs one frame
// later, long before the 30 frames are over.
TEST_F(MapCommandTest, EraseStartsAFadeAndGoesOnInTheNextFrame) {
  AddCommonEvent(0, "173 3 30\n" + test::VarOp(test::Var(0), 1, 0, 0, 0));
  main_.isMain = 1;
  main_.StartCommonEvent(0);
  main_.commonEventId = 0;
  Frame(main_);
  EXPECT_EQ(Event().EraseFrames, 30);
  EXPECT_EQ(Event().EraseFramesLeft, 30);
  EXPECT_EQ(Event().Opacity, 255) << "the fade starts from the current opacity";
  EXPECT_EQ(V(0), 0);
  Frame(main_);
  EXPECT_EQ(V(0), 1);

  // An id the map lacks erases nothing; the command is still done.
  RunCommon("173 99 0\n" + test::VarOp(test::Var(1), 1, 0, 0, 0));
  EXPECT_EQ(V(1), 1);
  EXPECT_TRUE(reports_.empty());
}

// A first argument of -1 erases the running event itself, which also ends its run, so the line
// behind the command is not reached.
TEST_F(MapCommandTest, AnEventErasingItselfEndsAtOnce) {
  // Starts below full opacity, so the drop to 0 cannot be mistaken for a starting value.
  Event().Opacity = 200;
  RunAsEvent("173 -1 -5\n" + test::VarOp(test::Var(0), 1, 0, 0, 0), 1);
  EXPECT_EQ(Event().Opacity, 0) << "a negative length is a fade of 0 frames";
  EXPECT_EQ(Event().EraseFrames, 0);
  EXPECT_FALSE(main_.Running() && main_.mapEventId == kEvent);
  EXPECT_EQ(V(0), 0) << "the event ended";

  // A run that outlived its map only ends.
  ResetMapGlobals();
  MapSize(30, 20);
  MapEvent def;
  def.id = kEvent;
  def.pages.resize(1);
  g_MapState.map.events = {def};
  g_MapState.events.emplace_back(2, def);
  g_MapState.currentMapId = 2;
  main_ = EventInterpreter();
  AddCommonEvent(0, "173 -1 10");
  main_.isMain = 1;
  main_.StartOwnCommands(g_CommonEvents[0].commands);
  main_.mapEventId = kEvent;
  // The run belongs to map 1 while the live map is 2. That map also has an event 3, and it must
  // not be erased in place of the one that is gone.
  main_.selfMapId = 1;
  Frame(main_);
  // The value -1 stands for no erase under way, so the namesake was left alone.
  EXPECT_EQ(Event().EraseFrames, -1);
  EXPECT_FALSE(main_.Running());
}

// A single report over several frames shows that the command counts as done and is not tried
// again.
TEST_F(MapCommandTest, ACommonEventCannotEraseItselfAndGoesOnAfterOneReport) {
  RunCommon("173 -1 10\n" + test::VarOp(test::Var(0), 1, 0, 0, 0), 0, 5);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].message.find("コモンイベントを一時消去することはできません"), std::string::npos);
  EXPECT_EQ(V(0), 1);
}

// Lengths are kept in quarter pixels and directions as on a number pad: 6 right, 8 up, 2 down. The
// lowest hex digit of the first argument picks the mode: 0 scroll, 1 back to the hero, 2 lock, 3
// unlock.
TEST_F(MapCommandTest, ScrollScreenModes) {
  struct Case {
    const char* what;
    std::string line;
    bool loops;
    int32_t leftX, leftY, dirX, dirY;
    int32_t lock;
  };
  g_Player.X = 40;  // tile 20
  g_Player.Y = 30;
  // Two tiles are 2 * 32 * 4 = 256; ten pixels are 10 * 4 = 40. Back to the hero aims at the
  // middle of tile 20: 20.5 * 32 - 320 = 336 pixels, or 1344 quarters, which is the looping case.
  // A map that does not loop stops at its edge, 960 - 640 = 320 pixels, or 1280 quarters.
  const Case cases[] = {
      {"two tiles right, one up", "281 48 2 -1", false, 256, 128, 6, 8, 0},
      {"ten pixels", "281 560 10 0", false, 40, 0, 6, 8, 0},
      {"back to the hero, held inside the map", "281 49", false, (30 * 32 - 640) * 4, (20 * 32 - 480) * 4, 6, 2, 0},
      {"back to the hero on a looping map", "281 49", true, (41 * 32 - 640) * 2, (31 * 32 - 480) * 2, 6, 2, 0},
      {"lock", "281 2", false, 0, 0, 0, 0, 1},
      {"an unknown mode leaves the lock alone", "281 2\n281 5", false, 0, 0, 0, 0, 1},
      {"unlock", "281 2\n281 3", false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_MapState.loopX = g_MapState.loopY = c.loops;
    // A scroll and a lock left over from the case before would hide a command that does nothing.
    g_MapState.scrollLeftX = g_MapState.scrollLeftY = g_MapState.scrollDirX = g_MapState.scrollDirY = 0;
    g_SystemState.mapView.scrollLocked = 0;
    RunCommon(c.line);
    EXPECT_EQ(g_MapState.scrollLeftX, c.leftX);
    EXPECT_EQ(g_MapState.scrollLeftY, c.leftY);
    EXPECT_EQ(g_MapState.scrollDirX, c.dirX);
    EXPECT_EQ(g_MapState.scrollDirY, c.dirY);
    EXPECT_EQ(g_SystemState.mapView.scrollLocked, c.lock);
  }
}

// The value 304 is 0x130: the scroll by tiles from the table above plus 0x100, which makes the
// event wait for the end of the scroll.
TEST_F(MapCommandTest, AScrollWithWaitHoldsTheEventUntilItEnds) {
  AddCommonEvent(0, "281 304 2 0\n" + test::VarOp(test::Var(0), 1, 0, 0, 0) + "\n281 304 0 0\n" +
                        test::VarOp(test::Var(1), 1, 0, 0, 0));
  main_.isMain = 1;
  main_.StartCommonEvent(0);
  Frame(main_);
  EXPECT_EQ(V(0), 0);
  int frames = 0;
  // The counter goes up only while the scroll remains, since the left side is checked first. It
  // therefore ends as the number of map updates, and the limit of 100 keeps a stuck scroll from
  // hanging the test.
  while (g_MapState.ScrollRemains() && frames++ < 100) {
    g_MapState.Update();
    Frame(main_);
  }
  // Two tiles are 256 quarter pixels and each update takes off 16, which makes 16 updates.
  EXPECT_EQ(frames, 256 / 16);
  Frame(main_);
  EXPECT_EQ(V(0), 1);
  EXPECT_EQ(V(1), 1) << "a scroll of length 0 ends at once";
}

// ---- Calls and reservations of map-event pages ------------------------------------

// Event 3 with two pages: page 0 adds 1 to V[0] and sets the event's self
// variable 0, page 1, the active one, adds 10.
// The current map is the live map's.
class LiveMapId : public InterpreterGameHost {
 public:
  int32_t CurrentMapId() override { return g_MapState.currentMapId; }
};

// Works with two pages that add different amounts, so V[0] alone tells which page ran: 1 for page
// 0, 10 for page 1.
class PageCallTest : public MapCommandTest {
 protected:
  void SetUp() override {
    MapCommandTest::SetUp();
    MapEvent def;
    def.id = kEvent;
    def.pages.resize(2);
    def.pages[0].commands = fixture::CommandsFromLines(test::VarOp(test::Var(0), 1, 0, 1, 0) + "\n" +
                                                       test::VarOp(1'100'000, 5, 0, 0, 0) + "\n-1");
    def.pages[1].commands = fixture::CommandsFromLines(test::VarOp(test::Var(0), 10, 0, 1, 0) + "\n-1");
    // Both the map's definition and the live event are replaced: a page called by number and the
    // active page may come from different places.
    g_MapState.map.events = {def};
    g_MapState.events.clear();
    g_MapState.events.emplace_back(1, def);
    // Cases that ask for the active page with -1 expect page 1, so the tests below would mean
    // nothing if page 0 had been chosen.
    ASSERT_EQ(Event().ActivePage, 1);
    SetInterpreterGameHost(&gameHost_);
    // Missing events are reported in test play only, and several cases below wait for such a
    // report.
    testPlay_ = 1;
  }

  LiveMapId gameHost_;
};

TEST_F(PageCallTest, ACalledPageRunsAsAChildOfItsCaller) {
  struct Case {
    const char* what;
    std::string call;
    bool asEvent;
    int32_t added;
    bool reported;
  };
  // A page of -1 means the active one and an event of -1 the running one, which is why that case
  // has to run as a map event. 2000002 is read through V[2] = 0 and so names page 0.
  const Case cases[] = {
      {"page 0 of event 3", "210 3 0", false, 1, false},
      {"the active page of event 3", "210 3 -1", false, 10, false},
      {"the active page of the running event", "210 -1 -1", true, 10, false},
      {"the page number through a variable", "210 3 2000002", false, 1, false},
      {"a page past the last", "210 3 2", false, 0, true},
      {"an event the map lacks", "210 8 0", false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports_.clear();
    // V[0] is added to by the pages, so a sum from an earlier case would carry over without a new
    // store.
    g_VariableStore = VariableStore();
    SetV(2, 0);
    const std::string lines = c.call + "\n" + test::VarOp(test::Var(1), 1, 0, 0, 0);
    if (c.asEvent) {
      RunAsEvent(lines);
    } else {
      RunCommon(lines);
    }
    EXPECT_FALSE(main_.Running());
    EXPECT_EQ(V(0), c.added);
    EXPECT_EQ(V(1), 1) << "the caller goes on after its child";
    ASSERT_EQ(reports_.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_NE(reports_[0].location.find("呼び出そうとしました"), std::string::npos);
    }
  }
  // The child ran as event 3 on the current map: its self variable is the
  // event's own.
  reports_.clear();
  RunCommon("210 3 0");
  // Outside a run there is no current event map, so the map for this read is given by hand. Self
  // variable 0 of event 3 is 1,000,000 + 3 * 10 + 0, and page 0 set it to 5.
  g_VariableStore.SelfMapOverride = 1;
  EXPECT_EQ(g_VariableStore.ReadInt(1'000'030), 5);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PageCallTest, AnEmptyActivePageRunsAsItsEnd) {
  // Not even an end line is left in the list. The call must still finish and let the caller go on.
  Event().Commands.clear();
  RunCommon("210 3 -1\n" + test::VarOp(test::Var(1), 1, 0, 0, 0));
  EXPECT_EQ(V(0), 0);
  EXPECT_EQ(V(1), 1);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PageCallTest, APageCallingItselfStopsAtTheCallDepthLimit) {
  // The active page is taken from the live event's Commands, so changing these is enough; the
  // map's definition keeps its old pages.
  Event().Commands = fixture::CommandsFromLines(test::VarOp(test::Var(0), 1, 0, 1, 0) + "\n210 -1 -1\n-1");
  RunAsEvent("210 -1 -1", 3);
  EXPECT_FALSE(main_.Running());
  // The starting run has depth 0 and its callees 1 to 501. Each adds 1 before it calls, and the
  // call made at depth 501 is the one refused.
  EXPECT_EQ(V(0), 501) << "the callees at depths 1 to 501 ran";
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].message.find("500階層"), std::string::npos) << reports_[0].message;
}

// A reservation checks that the named page exists but then starts the active page: naming page 0
// still adds 10, while page 2 of two adds nothing.
TEST_F(PageCallTest, AReservationStartsTheActivePageOnceTheRunningEventEnds) {
  struct Case {
    const char* what;
    std::string line;
    int32_t eraseFrames;
    bool commands;
    int32_t added;
  };
  const Case cases[] = {
      {"page 0 named: the active page runs", "211 3 0", -1, true, 10},
      {"the last page", "211 3 1", -1, true, 10},
      {"a page past the last", "211 3 2", -1, true, 0},
      {"an event fading out", "211 3 0", 20, true, 0},
      {"an event without an active page", "211 3 0", -1, false, 0},
      {"an event the map lacks", "211 8 0", -1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases change the fade counter and the command list of the live event, so it is built anew
    // each time.
    Event() = Game_Event(1, g_MapState.map.events[0]);
    Event().EraseFrames = c.eraseFrames;
    if (!c.commands) Event().Commands.clear();
    SetV(0, 0);
    // Copies V[0] into V[1] behind the reservation. A reserved page that had cut in at once would
    // leave 10 there in the first two cases.
    RunCommon(c.line + "\n" + test::VarOp(test::Var(1), test::Var(0), 0, 0, 0));
    EXPECT_EQ(V(1), 0) << "the reserved event waits for the running one";
    // The main interpreter is idle now and gets three frames to pick up the reserved event and
    // finish it.
    for (int f = 0; f < 3; ++f) Frame(main_);
    EXPECT_EQ(V(0), c.added);
    EXPECT_FALSE(main_.Running());
  }
}

// ---- Moves during events, tiles and the shake ----------------------------------------

TEST_F(MapCommandTest, MovesDuringEventsAreSwitchedOnAndOff) {
  const struct {
    const char* lines;
    uint8_t before, after;
  } cases[] = {{"230", 0, 1}, {"231", 1, 0}, {"230\n231", 0, 0}, {"231\n230", 0, 1}};
  for (const auto& c : cases) {
    g_SystemState.party.movesDuringEvents = c.before;
    RunCommon(c.lines);
    EXPECT_EQ(g_SystemState.party.movesDuringEvents, c.after) << c.lines;
  }
}

// The first number is turned into a place in the attribute table before the second is stored
// there. How depends on whether it is literal, on the version, on the text encoding and on how
// tiles are drawn.
TEST_F(MapCommandTest, TheChipSettingWritesOneAttributeWordOrResetsTheTable) {
  struct Case {
    const char* what;
    std::string line;
    int32_t variable;
    int version, utf8, imageMode;
    int index;  // the entry that takes 99; -1 none
  };
  // Literal 3 is entry 3, literal 8 is the first base-image tile at 32, and -11 is autotile entry
  // 8. From a variable the number already is an index: 20 stays 20, but before version 230 or
  // without UTF-8 it becomes 20 + 16 = 36, while 10, below 16, stays.
  const Case cases[] = {
      {"a literal autotile chip", "240 3 99", 0, 250, 1, 0, 3},
      {"a literal base-image chip", "240 8 99", 0, 250, 1, 0, 32},
      {"a literal chip of the later autotiles", "240 -11 99", 0, 250, 1, 0, 8},
      {"a chip read from a variable is a tile index", "240 2000001 99", 20, 250, 1, 0, 20},
      {"before version 230 such a chip skips 16 slots", "240 2000001 99", 20, 229, 1, 0, 36},
      {"so it does in a game not in UTF-8", "240 2000001 99", 20, 250, 0, 0, 36},
      {"below 16 it stays", "240 2000001 99", 10, 229, 1, 0, 10},
      {"tiles drawn from images count one further", "240 3 99", 0, 250, 1, 1, 4},
      {"outside the table nothing changes", "240 2000001 99", 64, 250, 1, 0, -1},
      {"a negative index changes nothing", "240 2000001 99", -2, 250, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With 64 entries the valid indexes are 0 to 63, so 64 is the first one outside.
    g_MapState.tileAttributes.assign(64, 0);
    g_BasicData.settings[15] = static_cast<int16_t>(c.version);
    g_BasicData.textIsUtf8 = c.utf8;
    g_SystemState.mapView.tileImageMode = c.imageMode;
    g_GameStateBlock.tileRefresh = 0;
    SetV(1, c.variable);
    RunCommon(c.line);
    // Comparing the whole table also catches a write that lands in a second place.
    std::vector<int32_t> want(64, 0);
    if (c.index >= 0) want[static_cast<size_t>(c.index)] = 99;
    EXPECT_EQ(g_MapState.tileAttributes, want);
    // The redraw is asked for even in the cases where the index lies outside the table.
    EXPECT_EQ(g_GameStateBlock.tileRefresh, 1);
  }
  g_MapState.loadedTileAttributes = {1, 2, 3};
  // -1000000 copies the loaded table back as a whole: afterwards the table has 3 entries again,
  // not 64 with the first three restored.
  RunCommon("240 3 99\n240 -1000000 0");
  EXPECT_EQ(g_MapState.tileAttributes, (std::vector<int32_t>{1, 2, 3})) << "back to the table the tile set brought";
}

TEST_F(MapCommandTest, ChangingTheTileSetCopiesItsImagesTagsAndAttributes) {
  // Set 0 keeps its default contents and set 1 becomes the cave, so 2 is the first number without
  // a set.
  g_MapState.tileSets.sets.resize(2);
  TileSet& cave = g_MapState.tileSets.sets[1];
  cave.name = "cave";
  cave.imageFiles[0] = "cave.png";
  // Image 0 is the base image and the autotile images follow it, so image 1 turns up as
  // autotileImageNames[0].
  cave.imageFiles[1] = "water.png";
  cave.attributes.assign(40, 7);
  cave.tags.assign(40, 2);
  const struct {
    const char* what;
    std::string lines;
    int32_t variable;
    bool changed;
  } cases[] = {
      {"tile set 1", "241 1", 0, true},
      {"named by a variable", "241 2000001", 1, true},
      {"a set the game lacks", "241 2", 0, false},
      {"a negative number", "241 -1", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Goes back to set 0, so a refused change can be told from one left over from the case before.
    g_MapState.UseTileSet(g_MapState.tileSets.sets[0]);
    g_GameStateBlock.tileRefresh = 0;
    SetV(1, c.variable);
    RunCommon(c.lines);
    EXPECT_EQ(g_MapState.tileSet.name, c.changed ? "cave" : g_MapState.tileSets.sets[0].name);
    EXPECT_EQ(g_MapState.baseTileImageName, c.changed ? "cave.png" : "");
    EXPECT_EQ(g_MapState.autotileImageNames[0], c.changed ? "water.png" : "");
    // Set 0 has 32 entries and the cave 40, so the table sizes show which set is in use.
    EXPECT_EQ(g_MapState.tileAttributes.size(), c.changed ? 40u : 32u);
    EXPECT_EQ(g_MapState.tileTags.size(), c.changed ? 40u : 32u);
    EXPECT_EQ(g_GameStateBlock.tileRefresh, c.changed ? 1 : 0);
  }
  // The chip setting's reset goes back to the new set's table.
  RunCommon("241 1\n240 3 99\n240 -1000000 0");
  EXPECT_EQ(g_MapState.tileAttributes, cave.attributes);
}

// The lowest hex digit gives the strength and the next one the speed, both as powers of two; the
// third picks vertical, horizontal or stop.
TEST_F(MapCommandTest, ShakeScreenStartsAndStopsTheShakes) {
  struct Case {
    const char* what;
    std::string lines;
    int32_t ampX, speedX, framesX, ampY, speedY, framesY;
  };
  // 35 is 0x23: strength 2^3 = 8 and speed 2^2 = 4. The frame count is stored one higher, so 10
  // becomes 11 and V[1] = 4 becomes 5. Stopping clears the frame counts alone; strength, speed and
  // direction keep their last values.
  const Case cases[] = {
      {"vertical: strength 2^3, speed 2^2, 10 frames", "280 35 10", 0, 0, 0, 8, 4, 11},
      {"horizontal, its length from a variable", "280 " + std::to_string(0x100 | 0x12) + " 2000001", 4, 2, 5, 0, 0, 0},
      {"both, then stopped", "280 35 10\n280 256 5\n280 512", 1, 1, 0, 8, 4, 0},
      {"an unknown mode does nothing", "280 768 5", 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapState& m = g_MapState;
    m.shakeAmplitudeX = m.shakeSpeedX = m.shakeFramesX = m.shakeDirX = 0;
    m.shakeAmplitudeY = m.shakeSpeedY = m.shakeFramesY = m.shakeDirY = 0;
    SetV(1, 4);
    RunCommon(c.lines);
    EXPECT_EQ(m.shakeAmplitudeX, c.ampX);
    EXPECT_EQ(m.shakeSpeedX, c.speedX);
    EXPECT_EQ(m.shakeFramesX, c.framesX);
    EXPECT_EQ(m.shakeDirX, c.ampX ? 1 : 0);
    EXPECT_EQ(m.shakeAmplitudeY, c.ampY);
    EXPECT_EQ(m.shakeSpeedY, c.speedY);
    EXPECT_EQ(m.shakeFramesY, c.framesY);
    EXPECT_EQ(m.shakeDirY, c.ampY ? 1 : 0);
  }
}

// ---- Set move route ----------------------------------------------------------

struct Move {
  uint8_t code;
  std::vector<int32_t> args;
};

// Hands a route to a character as the command does. The text lines cannot carry the moves, so the
// route is attached to the parsed command before it runs.
class SetMoveRouteTest : public MapCommandTest {
 protected:
  // The set-move-route command on `target` with these moves and route flags.
  void Give(int32_t target, const std::vector<Move>& moves, uint8_t flags = 0) {
    AddCommonEvent(0, "201 " + std::to_string(target));
    MoveRoute r;
    r.routeFlags = flags;
    for (const Move& m : moves) r.commands.push_back(MoveCommand{m.code, m.args, ""});
    // Attached before the start, and in place of whatever the parsed line brought, so the command
    // holds exactly one route.
    g_CommonEvents[0].commands[0].moveRoutes.clear();
    g_CommonEvents[0].commands[0].moveRoutes.push_back(std::move(r));
    main_.isMain = 1;
    main_.StartCommonEvent(0);
    // One frame both gives the route and takes its first step, which is what the tests look at.
    Frame(main_);
  }
};

// Checks for each group of codes whether it lets the route run on in the same step, ends the step,
// or holds the route in place.
TEST_F(SetMoveRouteTest, EveryGroupOfRouteCodesRunsAsTheTableSays) {
  struct Case {
    const char* what;
    std::vector<Move> moves;
    uint8_t flags;
    int16_t facing;      // before the route
    int16_t index;       // next command after the first route step
    uint8_t active;      // the forced route still runs
    int check;           // which field to look at
    int32_t want;
  };
  enum { kDirection, kSpeed, kY, kOpacity, kRouteWait, kJump, kPattern, kVariable, kStepSize, kThrough };
  // In the second case code 38 is instant, the turn 9 ends the step, and index 2 points at the
  // turn 10 still to come. A route that has ended shows index 0 and inactive. A step blocked by
  // the map's edge stays at index 0 and is tried again, unless the skip flag moves it on to 1.
  const Case cases[] = {
      {"instants only: the route ends in the same frame", {{29, {5}}, {32, {}}, {38, {}}, {48, {}}}, 0, 2, 0, 0, kSpeed, 5},
      {"instants run on into the first turn, which ends the frame", {{38, {}}, {9, {}}, {10, {}}}, 0, 2, 2, 1, kDirection, 4},
      {"a turn toward a diagonal with a four-direction chip", {{12, {}}, {8, {}}}, 0, 6, 1, 1, kDirection, 4},
      {"a free step advances", {{0, {}}, {0, {}}}, 0, 2, 1, 1, kY, 1},
      {"a blocked step holds the route", {{3, {}}}, 0, 2, 0, 1, kDirection, 8},
      {"with the skip flag it goes on", {{3, {}}, {9, {}}}, kRouteSkipBlocked, 2, 1, 1, kY, 0},
      {"a jump advances", {{21, {0, 1}}, {0, {}}}, 0, 2, 1, 1, kJump, 1},
      {"a wait stops the instant run", {{47, {6}}, {38, {}}}, 0, 2, 1, 1, kRouteWait, 6},
      {"opacity is held in 0..255", {{45, {300}}}, 0, 2, 0, 0, kOpacity, 255},
      {"a rest pattern", {{57, {}}}, 0, 2, 0, 0, kPattern, 4},
      {"a variable written by the route", {{28, {2'000'005, 7}}}, 0, 2, 0, 0, kVariable, 7},
      {"a variable added to", {{28, {2'000'005, 7}}, {55, {2'000'005, 5}}}, 0, 2, 0, 0, kVariable, 12},
      {"step size two", {{49, {}}}, 0, 2, 0, 0, kStepSize, 2},
      {"codes without effect are instant", {{42, {}}, {99, {}}, {38, {}}}, 0, 2, 0, 0, kThrough, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game_Event& e = Event();
    // A new event drops the route, speed and opacity that the case before has set.
    e = Game_Event(1, g_MapState.map.events[0]);
    e.Direction = c.facing;
    e.SetPosition(5, 0, 0);  // the map's edge above it
    g_VariableStore.WriteInt(2'000'005, 0);
    Give(kEvent, c.moves, c.flags);
    EXPECT_EQ(e.RouteIndex, c.index);
    EXPECT_EQ(e.ForcedRouteActive, c.active);
    int32_t got = 0;
    switch (c.check) {
      case kDirection: got = e.Direction; break;
      case kSpeed: got = e.Speed; break;
      case kY: got = e.Y; break;
      case kOpacity: got = e.Opacity; break;
      case kRouteWait: got = e.RouteWait; break;
      // The exact number of jump frames does not matter here, so it is reduced to 0 or 1.
      case kJump: got = e.JumpFramesLeft > 0; break;
      case kPattern: got = e.BasePattern; break;
      case kVariable: got = V(5); break;
      case kStepSize: got = e.StepSize; break;
      case kThrough: got = e.Through; break;
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(SetMoveRouteTest, AForcedRouteEndsIntoThePageRouteAndReleasesAWaitingEvent) {
  Game_Event& e = Event();
  // A page route of three commands with the second one next. The forced route has two, so the
  // sizes tell them apart when the page route comes back.
  e.Route.commands = {MoveCommand{0, {}, ""}, MoveCommand{0, {}, ""}, MoveCommand{0, {}, ""}};
  e.RouteIndex = 1;
  Give(kEvent, {{8, {}}, {11, {}}}, kRouteWaitForEnd);
  // The first turn is already done in the frame that gives the route; the second waits for the
  // map's next update.
  EXPECT_EQ(e.Direction, 2);
  EXPECT_EQ(e.SavedRouteIndex, 1);
  EXPECT_EQ(main_.routeWaitCharacter, kEvent) << "the command waits for the route";
  Frame(main_);
  EXPECT_TRUE(main_.Running());
  // The map update moves the route on, and the frame after it lets the interpreter notice that the
  // route is over.
  for (int f = 0; f < 3; ++f) {
    g_MapState.Update();
    Frame(main_);
  }
  EXPECT_EQ(e.Direction, 8);
  EXPECT_EQ(e.ForcedRouteActive, 0);
  EXPECT_EQ(e.Route.commands.size(), 3u) << "the page route is back";
  EXPECT_EQ(e.RouteIndex, 1) << "where it stood";
  EXPECT_TRUE(e.SavedRoute.commands.empty());
  EXPECT_FALSE(main_.Running());
}

TEST_F(SetMoveRouteTest, AnIndexPastTheEndCountsAsTheEnd) {
  Game_Event& e = Event();
  e.ForcedRouteActive = 1;
  e.Route.commands.resize(2);
  // Past the two commands of the route; the step must end the route without reading a command
  // there.
  e.RouteIndex = 7;
  StepForcedRoute(e);
  EXPECT_EQ(e.ForcedRouteActive, 0);
}

// From 230 on V[4] is read as the command gives the route, so the wait is 3. In 229 it is read
// when the route gets there, and by then V[4] is 9.
TEST_F(SetMoveRouteTest, OperandsAreReadWhenTheRouteIsGivenFromVersion230On) {
  for (const int version : {229, 230}) {
    SCOPED_TRACE(version);
    g_BasicData.settings[15] = static_cast<int16_t>(version);
    Game_Event& e = Event();
    e = Game_Event(1, g_MapState.map.events[0]);
    SetV(4, 3);
    // The leading wait keeps the route from reaching its second command before V[4] is changed.
    Give(kEvent, {{47, {1}}, {47, {2'000'004}}});
    SetV(4, 9);
    for (int f = 0; f < 10 && e.RouteIndex < 2; ++f) g_MapState.Update();
    EXPECT_EQ(e.RouteWait, version >= 230 ? 3 : 9);
  }
}

TEST_F(SetMoveRouteTest, AHerosRouteHasNoSelfVariables) {
  // In this version operands are read while the hero steps. The hero has no self variables to read
  // from, so the operand is reported and taken as 0.
  g_BasicData.settings[15] = 229;
  g_Player.IsHero = 1;
  g_Player.SetPosition(20, 15, 0);  // standing, so the route's first step runs at once
  Give(-2, {{47, {1'100'001}}});
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].message.find("セルフ変数を利用できません"), std::string::npos);
  EXPECT_EQ(g_Player.RouteWait, 0) << "read as 0";
}

}  // namespace
}  // namespace narv

namespace narv {
namespace {

TEST_F(SetMoveRouteTest, TheHeroAndTheFollowersTakeRoutesToo) {
  g_Player = Game_Player();
  g_Player.SetPosition(20, 15, 0);
  // The turn uses up the first step, so the walking step is still ahead and the route stays
  // active.
  Give(-2, {{10, {}}, {0, {}}});
  EXPECT_EQ(g_Player.Direction, 6);
  EXPECT_EQ(g_Player.ForcedRouteActive, 1);
  // A route of one turn also ends its step there. That the route is over is found at the
  // follower's next update, not in the frame that gave it.
  Give(-4, {{9, {}}});  // follower 2
  EXPECT_EQ(g_Player.Followers[1].Direction, 4);
  EXPECT_EQ(g_Player.Followers[0].Direction, 2);
  EXPECT_EQ(g_Player.Followers[1].ForcedRouteActive, 1);
  g_Player.UpdateFollowers();
  EXPECT_EQ(g_Player.Followers[1].ForcedRouteActive, 0) << "the follower's update ran the route to its end";
}

}  // namespace
}  // namespace narv

namespace narv {
namespace {

// ---- Map chip overwrite ------------------------------------------------------

constexpr int32_t kPlainTile = 7;  // a base-image tile no autotile matches

// Fills the second layer with a plain tile and lets the command draw over it, so changed cells and
// untouched ones are easy to tell apart.
class MapChipsTest : public MapCommandTest {
 protected:
  void SetUp() override {
    MapCommandTest::SetUp();
    MapSize(10, 8);
    g_MapState.tileAttributes.assign(kAutotileSlots + 32, 0);
    // The 8 is the map height given to MapSize above; the two have to change together.
    for (auto& column : g_MapState.map.layers[1]) column.assign(8, kPlainTile);
  }
  // There is no range check, so x and y must lie on the map.
  static int32_t Cell(int x, int y) { return g_MapState.map.layers[1][static_cast<size_t>(x)][static_cast<size_t>(y)]; }
  // The leading 2 picks layers[1], the layer that Cell reads. Then follow the corner, the size and
  // the chip.
  static std::string Chips(int x, int y, int w, int h, int32_t chip) {
    return "242 2 " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
           std::to_string(h) + " " + std::to_string(chip);
  }
};

// The nine flags go row by row with the cell itself in the middle. Each quarter gives a digit: 0
// no side neighbour alike, 1 the vertical one, 2 the horizontal one, 3 both without the corner, 4
// all three. The digits stand for top left, top right, bottom left, bottom right.
TEST_F(MapChipsTest, ComputeAutotileShapeReadsEachQuarterFromItsThreeNeighbours) {
  struct Case {
    const char* what;
    std::array<bool, 9> same;
    int32_t shape;
  };
  const Case cases[] = {
      {"alone", {false, false, false, false, true, false, false, false, false}, 0},
      {"surrounded", {true, true, true, true, true, true, true, true, true}, 4444},
      {"surrounded but for the corners", {false, true, false, true, true, true, false, true, false}, 3333},
      {"a vertical strip", {false, true, false, false, true, false, false, true, false}, 1111},
      {"a horizontal strip", {false, false, false, true, true, true, false, false, false}, 2222},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ComputeAutotileShape(c.same), c.shape);
  }
}

TEST_F(MapChipsTest, AnAutotileFillIsReshapedOnItsBorder) {
  // A cell's value is the autotile number times 100,000 plus the shape. The top-left cell has
  // neighbours to the right and below: 0 top left, 2 top right, 1 bottom left, 4 bottom right, so
  // 500,214.
  RunCommon(Chips(3, 2, 3, 3, 4));  // autotile slot 4: autotile 5
  EXPECT_EQ(Cell(4, 3), 504'444) << "the centre keeps every quarter inside";
  EXPECT_EQ(Cell(3, 2), 500'214) << "top-left corner";
  EXPECT_EQ(Cell(4, 2), 502'244) << "top edge";
  EXPECT_EQ(Cell(5, 4), 504'120) << "bottom-right corner";
  EXPECT_EQ(Cell(2, 2), kPlainTile) << "the ring's plain tiles stay";
  EXPECT_EQ(Cell(6, 5), kPlainTile);

  RunCommon(Chips(6, 3, 1, 1, 2));  // a single autotile 3 beside the block
  EXPECT_EQ(Cell(6, 3), 300'000) << "a lone cell of another autotile";
  // The cell is at the right edge of the block: both left quarters are inside (4) and both right
  // ones join up and down only (1), which reads 4141.
  EXPECT_EQ(Cell(5, 3), 504'141) << "its neighbour stays open to the right: autotile 3 is not autotile 5";
}

TEST_F(MapChipsTest, TheMapEdgeCountsAsTheSameAutotile) {
  RunCommon(Chips(0, 0, 1, 1, 2));
  // Cells outside the map count as alike, so the top-left quarter is 4, the top right joins upward
  // (1), the bottom left joins to the left (2) and the bottom right is open (0).
  EXPECT_EQ(Cell(0, 0), 304'120);
}

// The second fill does not cover the first cell but must reshape it. Both right quarters of (2, 2)
// turn to 2, giving 0202, and its partner gets the mirror image 2020.
TEST_F(MapChipsTest, JoiningWaterReshapesTheNeighbours) {
  RunCommon(Chips(2, 2, 1, 1, 3));
  RunCommon(Chips(3, 2, 1, 1, 3));
  EXPECT_EQ(Cell(2, 2), 400'202) << "the first cell now joins to the right";
  EXPECT_EQ(Cell(3, 2), 402'020);
}

TEST_F(MapChipsTest, RectanglesAreCutAtTheMapAndOutsideCornersDoNothing) {
  // On a 10 by 8 map the 5 by 5 rectangle from (8, 6) is cut down to 2 by 2, so (9, 7) is the last
  // cell written.
  RunCommon(Chips(8, 6, 5, 5, 10));  // base chip 10: tile index 34, value 2
  EXPECT_EQ(Cell(8, 6), 2);
  EXPECT_EQ(Cell(9, 7), 2);
  // A corner outside the map drops the whole command; it is not cut to the part that would fit.
  // The same goes for a layer that does not exist.
  RunCommon(Chips(10, 0, 1, 1, 10));
  RunCommon(Chips(0, -1, 1, 1, 10));
  RunCommon("242 4 0 0 1 1 10");
  SetV(1, 400);  // a variable holding an index past the table
  RunCommon("242 2 0 0 1 1 2000001");
  EXPECT_EQ(Cell(0, 0), kPlainTile);
  EXPECT_EQ(g_MapState.map.layers[0][0][0], 0);
}

TEST_F(MapChipsTest, AutotileOneAroundTheRectangleKeepsItsValue) {
  // Reshaped, this cell would become 100,000, since none of its neighbours is alike. The odd shape
  // 0123 shows that it was left alone.
  g_MapState.map.layers[1][4][4] = 100'123;
  RunCommon(Chips(4, 3, 1, 1, 2));
  EXPECT_EQ(Cell(4, 4), 100'123);
}

TEST_F(MapChipsTest, AChipFromAVariableIsATileIndex) {
  SetV(1, 40);  // tile index 40: base tile 8
  RunCommon("242 2 1 1 1 1 2000001");
  EXPECT_EQ(Cell(1, 1), 8);
  // Index 16 becomes 32, the first base-image tile, whose cell value is 0.
  g_BasicData.textIsUtf8 = 0;  // narrow numbering: 16 and above move up by 16
  SetV(1, 16);
  RunCommon("242 2 1 1 1 1 2000001");
  EXPECT_EQ(Cell(1, 1), 0);
  EXPECT_EQ(g_GameStateBlock.tileRefresh, 0);
  // Only when tiles are drawn from images does the overwrite ask for a redraw.
  g_SystemState.mapView.tileImageMode = 1;
  RunCommon("242 2 1 1 1 1 2000001");
  EXPECT_EQ(g_GameStateBlock.tileRefresh, 1);
}

// The command as stored, built argument by argument.
TEST_F(MapChipsTest, ReadsItsSixArgumentsAsStored) {
  AddCommonEvent(0, "");
  EventCommand c;
  // After the code come layer, x, y, width, height and chip. Here x is read from V[2] = 5, so the
  // two cells written are (5, 1) and (6, 1).
  c.arguments = {242, 2, 2'000'002, 1, 2, 1, 2};
  g_CommonEvents[0].commands.insert(g_CommonEvents[0].commands.begin(), c);
  SetV(2, 5);
  RunAdded(0);
  EXPECT_EQ(Cell(5, 1), 300'202);
  EXPECT_EQ(Cell(6, 1), 302'020);
  EXPECT_EQ(Cell(7, 1), kPlainTile);
}

// ---- Party -------------------------------------------------------------------

class PartyTest : public MapCommandTest {
 protected:
  void SetUp() override {
    MapCommandTest::SetUp();
    g_Player = Game_Player();
  }
  static void Party(std::vector<std::string> names) {
    // Short lists are padded with empty names, so places a test leaves out are emptied as well.
    names.resize(6);
    g_Player.SetGraphic(names[0]);
    for (size_t k = 0; k < 5; ++k) g_Player.Followers[k].SetGraphic(names[k + 1]);
  }
  static std::vector<std::string> Party() {
    std::vector<std::string> names{g_Player.ChipFileName};
    for (const Game_Character& f : g_Player.Followers) names.push_back(f.ChipFileName);
    return names;
  }
  static std::string Op(int operation, int place, const std::string& name = "") {
    return "270 " + std::to_string(operation) + " " + std::to_string(place) + (name.empty() ? "" : " : " + name);
  }
  // A low digit of 4 marks the operations on the whole party, with the operation in the next
  // digit: Wide(2) gives "270 36 0".
  static std::string Wide(int operation) { return "270 " + std::to_string(4 | (operation << 4)) + " 0"; }
};

TEST_F(PartyTest, MembersAreSetInsertedRemovedAndCompacted) {
  struct Case {
    const char* what;
    std::vector<std::string> before;
    std::string line;
    std::vector<std::string> after;
  };
  // Emptying a place or removing by name leaves a gap; the others do not move up. Closing gaps is
  // an operation of its own, Wide(0). An insert shifts the later places back and drops the sixth
  // name.
  const Case cases[] = {
      {"insert at place 2", {"A", "B", "C", "", "", ""}, Op(1, 2, "G"), {"A", "G", "B", "C", "", ""}},
      {"insert pushes place 6 out", {"A", "B", "C", "D", "E", "F"}, Op(1, 1, "G"), {"G", "A", "B", "C", "D", "E"}},
      {"set place 4", {"A", "", "", "", "", ""}, Op(2, 4, "G"), {"A", "", "", "G", "", ""}},
      {"empty place 1", {"A", "B", "", "", "", ""}, Op(0, 1), {"", "B", "", "", "", ""}},
      {"remove by name, the hero too", {"A", "B", "A", "", "A", ""}, Op(3, 0, "A"), {"", "B", "", "", "", ""}},
      {"compact", {"A", "", "B", "", "", "C"}, Wide(0), {"A", "B", "C", "", "", ""}},
      {"empty all", {"A", "B", "", "", "", "C"}, Wide(1), {"", "", "", "", "", ""}},
      {"an unknown operation", {"A", "B", "", "", "", ""}, Op(7, 1, "G"), {"A", "B", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Party(c.before);
    RunCommon(c.line);
    EXPECT_EQ(Party(), c.after);
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PartyTest, APlaceOutsideOneToSixIsReportedAndChangesNothing) {
  Party({"A", "B"});
  // Set so that a change to the followers shows even though the command itself is refused.
  g_SystemState.party.partyShadowNumber = 4;
  RunCommon(Op(2, 0, "G"));
  RunCommon(Op(2, 7, "G"));
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_NE(reports_[0].message.find("「0」人目以下"), std::string::npos);
  EXPECT_NE(reports_[0].location.find("「1」人目以上"), std::string::npos);
  EXPECT_NE(reports_[1].message.find("「7」人目以上"), std::string::npos);
  EXPECT_EQ(Party(), (std::vector<std::string>{"A", "B", "", "", "", ""}));
  EXPECT_EQ(g_Player.Followers[2].ExtraBytes[0], 4) << "the followers took the party's shadow first";
  EXPECT_EQ(g_Player.Followers[2].LoadedShadowNumber, -1);
}

TEST_F(PartyTest, NamesFoldTheirBackslashesAndMayComeFromVariables) {
  RunCommon(Op(2, 1, "\\\\x"));
  EXPECT_EQ(g_Player.ChipFileName, "\\x");
  // Three backslashes in a row fold into one, just like two.
  RunCommon(Op(2, 1, "\\\\\\x"));
  EXPECT_EQ(g_Player.ChipFileName, "\\x");
  // The bytes 1, 2, 1 stand for a backslash in a stored string. The literal is split because a "b"
  // right after \x01 would be read as another hex digit.
  g_VariableStore.WriteString(3'000'002, nullptr, std::string("a\x01\x02\x01" "b.png"));
  // 258 is 0x102: operation 2, set a place, with 0x100 saying that the name comes from a variable.
  RunCommon("270 258 2 3000002");  // set place 2 from string variable 2
  EXPECT_EQ(g_Player.Followers[0].ChipFileName, "a\\b.png");
  SetV(4, 3'000'002);  // a number variable holding the string variable's ID
  RunCommon("270 258 3 2000004");
  EXPECT_EQ(g_Player.Followers[1].ChipFileName, "a\\b.png");
}

TEST_F(PartyTest, PartyWideSwitches) {
  Party({"A", "B", "C"});
  g_Player.SetPosition(4, 4, 0);
  // Set apart from the hero first, so that gathering has something to move.
  g_Player.Followers[2].SetPosition(9, 9, 0);
  RunCommon(Wide(2));
  EXPECT_EQ(g_Player.Followers[2].X, g_Player.X) << "gathered on the hero";
  EXPECT_EQ(g_Player.StepTrail.size(), 100u);

  RunCommon(Wide(3));
  EXPECT_EQ(g_Player.FollowInStep, 1);
  // A direction is put in, so that switching the mode off can be seen to clear it too.
  g_Player.InStepDirection = 6;
  RunCommon(Wide(4));
  EXPECT_EQ(g_Player.FollowInStep, 0);
  EXPECT_EQ(g_Player.InStepDirection, 0);

  RunCommon(Wide(5));
  EXPECT_EQ(g_Player.Opacity, 0);
  EXPECT_EQ(g_Player.Followers[4].Opacity, 0);
  RunCommon(Wide(6));
  EXPECT_EQ(g_Player.Followers[4].Opacity, 255);

  // Switched off before on, so both changes are seen whatever the starting value was.
  RunCommon(Wide(10));
  EXPECT_EQ(g_SystemState.party.followersCopyHero, 0);
  RunCommon(Wide(9));
  EXPECT_EQ(g_SystemState.party.followersCopyHero, 1);

  RunCommon(Wide(7));
  EXPECT_EQ(g_SystemState.party.rememberedPartyGraphics, (std::vector<std::string>{"A", "B", "C", "", "", ""}));
  Party({"X"});
  // Cut to two names after three were remembered: restoring then brings back A and B but not C,
  // and X is replaced.
  g_SystemState.party.rememberedPartyGraphics.resize(2);
  RunCommon(Wide(8));
  EXPECT_EQ(Party(), (std::vector<std::string>{"A", "B", "", "", "", ""})) << "places the list lacks are emptied";
}

// The command as stored, built argument by argument.
TEST_F(PartyTest, ReadsItsArgumentsAsStored) {
  AddCommonEvent(0, "");
  EventCommand c;
  // Operation 1 inserts at a place read from V[5] = 2, so G.png goes between A and B.
  c.arguments = {270, 1, 2'000'005};
  c.texts.push_back("G.png");
  g_CommonEvents[0].commands.insert(g_CommonEvents[0].commands.begin(), c);
  Party({"A", "B"});
  SetV(5, 2);
  RunAdded(0);
  EXPECT_EQ(Party(), (std::vector<std::string>{"A", "G.png", "B", "", "", ""}));
}

}  // namespace
}  // namespace narv

// The variable+ operation command (124) over a small map with one event:
// its operators, destinations and the queries of each mode.
#include <gtest/gtest.h>

#include <string>

#include "commands/command_fixture.h"
#include "commands/event_commands.h"
#include "commands/families.h"
#include "data/basic_data.h"
#include "data/tile_set.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "pictures/picture_list.h"
#include "state/game_state.h"
#include "state/input_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// The event with ID 3 sits at index 0 of g_MapState.events, so a query that answered with the
// index instead of the ID would fail.
constexpr int32_t kEvent = 3;
// SetUp does not clear this counter, so a test that reads it sets it to 0 just before the command
// it measures.
int g_RefreshRequests = 0;
constexpr int kModeCharacter = 1, kModePosition = 2, kModeOther = 3, kModePicture = 4;

// "124 DEST OPTION A B" with the option word from its parts.
std::string Plus(int32_t dest, int mode, int op, int32_t a, int32_t b, int32_t flags = 0, int query = 0) {
  // The operator takes bits 8 to 11, the mode bits 12 to 15 and the query bits 16 and up, with
  // flags below bit 8. Only position mode uses the query part here, because a and b are then the
  // coordinates. Character mode passes reference and field in a and b, other mode the query in a,
  // and picture mode the number and property.
  const int32_t option = flags | (op << 8) | (mode << 12) | (query << 16);
  return "124 " + std::to_string(dest) + " " + std::to_string(option) + " " + std::to_string(a) + " " +
         std::to_string(b);
}

// The map's hooks, its refreshes counted, and no page is chosen again
// behind the test's back.
class CountedMapHooks : public commands::MapHooks {
 public:
  void MarkEventRefresh() override { ++g_RefreshRequests; }
  // CharacterFields sets ActivePage to -1 by hand and then runs commands, and a pass that chose
  // pages here could overwrite it.
  void RefreshEventsIfPending() override {}
};

// Builds a 20 x 15 map with the hero and one event from freshly reset globals, so each test
// changes just the state its query reads. Most tests go through Query, which runs one command line
// and returns what variable 0 holds afterwards.
class VariablePlusTest : public test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    commands::RegisterMapCommands();
    commands::ConnectMapHooks();
    // Comes after ConnectMapHooks so that the counting host is the one in place when the commands
    // run.
    SetInterpreterMapHost(&mapHooks_);
    g_BasicData = BasicDataRecord();
    g_BasicData.optionBytes.assign(40, 0);
    g_BasicData.optionBytes[kOptionTileSize] = 32;
    g_BasicData.settings.assign(20, 0);
    // This setting decides what an event without an active page answers for its trigger: 250 gives
    // -1 and 220 gives the stored trigger, as CharacterFields shows.
    g_BasicData.settings[15] = 250;
    // Selects the wide tile numbering, in which base tile n has index n + 32. With 0 the same tile
    // has index n + 16.
    g_BasicData.textIsUtf8 = 1;
    ResetMapGlobals();
    g_GameStateBlock = GameStateBlock();
    g_GameStateBlock.RunState = 1;
    g_SystemState = SystemState();
    g_MainInterpreter = EventInterpreter();
    g_RunSettings = RunSettings();
    g_Input = InputState();
    g_PictureList = PictureList();
    ResetCommandGlobals();
    // Has to follow ResetMapGlobals, which would otherwise clear the size and layers again.
    MapSize(20, 15);
    g_MapState.currentMapId = 1;
    g_MapState.tileAttributes.assign(kAutotileSlots + 40, 0);
    g_MapState.tileTags.assign(kAutotileSlots + 40, 0);
    MapEvent def;
    def.id = kEvent;
    def.x = 5;
    def.y = 6;
    def.pages.resize(1);
    def.pages[0].graphicFile = "npc.png";
    def.pages[0].trigger = 3;
    // The last two bytes are the touch width and height that character fields 14 and 15 return.
    def.pages[0].extraBytes = {0, 4, 2};
    def.pages[0].commands.resize(2);
    g_MapState.map.events = {def};
    g_MapState.events.emplace_back(1, def);
    // Characters are placed in half tiles, so (8, 10) is tile (4, 5), next to but not on the event
    // at tile (5, 6).
    g_Player.X = 8;
    g_Player.Y = 10;
  }
  void TearDown() override {
    // These globals outlive the fixture, so anything left in them would leak into the next test.
    ResetMapGlobals();
    g_RunSettings = RunSettings();
    g_GameStateBlock = GameStateBlock();
    g_SystemState = SystemState();
    g_MainInterpreter = EventInterpreter();
    g_BasicData = BasicDataRecord();
    g_Input = InputState();
    g_PictureList = PictureList();
    CommandTest::TearDown();
  }
  static void MapSize(int w, int h) {
    g_MapState.map.info.width = w;
    g_MapState.map.info.height = h;
    g_MapState.map.ResetLayers(w, h);  // every cell autotile 1, index 0
  }
  // The reference points into a vector, so it must not be kept across adding or removing events.
  static Game_Event& Event() { return g_MapState.events[0]; }
  // The value the command stores into variable 0, which holds `before`.
  int32_t Query(const std::string& line, int32_t before = 0) {
    // A start value such as 77 lets a caller tell a stored 0 or -1 from a command that left the
    // variable alone.
    SetV(0, before);
    RunCommon(line);
    return V(0);
  }

  CountedMapHooks mapHooks_;
};

TEST_F(VariablePlusTest, OperatorsCombineClampAndLimitTheResult) {
  struct Case {
    const char* what;
    int op;
    int32_t d, v, flags, stored;
  };
  // d is the destination's old value and v the query's answer. Without the flag, results are held
  // within two billion either way: 1.5 + 1.5 billion becomes 2 billion. Flag 1 tightens this to
  // six digits. 100,000 x 100,000 is 10 billion, which would wrap in 32 bits before the limit
  // could apply, hence the 64-bit product.
  const Case cases[] = {
      {"assign", 0, 5, 7, 0, 7},
      {"add, held at two billion", 1, 1'500'000'000, 1'500'000'000, 0, 2'000'000'000},
      {"add, six digits", 1, 1'500'000'000, 1'500'000'000, 1, 999'999},
      {"subtract, held at minus two billion", 2, -1'500'000'000, 1'500'000'000, 0, -2'000'000'000},
      {"multiply in 64 bits", 3, 100'000, 100'000, 0, 2'000'000'000},
      {"divide toward zero", 4, -7, 2, 0, -3},
      {"divide by zero keeps the value", 4, 7, 0, 0, 7},
      {"remainder takes the dividend's sign", 5, -7, 2, 0, -1},
      {"remainder by zero is zero", 5, 7, 0, 0, 0},
      {"larger", 6, 3, 9, 0, 9},
      {"smaller", 7, 3, 9, 0, 3},
      {"absolute value of the query", 8, 3, -12, 0, 12},
      {"operator 9 stores nothing", 9, 3, 9, 0, 3},
      {"six digits for every operator", 0, 0, -5'000'000, 1, -999'999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mouse X position serves as a freely chosen query answer, negative and very large values
    // included.
    g_Input.mouseX = c.v;  // mode 3, query 20
    EXPECT_EQ(Query(Plus(test::Var(0), kModeOther, c.op, 20, 0, c.flags), c.d), c.stored);
  }
}

TEST_F(VariablePlusTest, TheDestinationMayBeNamedByAVariable) {
  g_Input.mouseX = 42;
  // Here a small number is accepted as a variable's index, while the plain variable operation
  // refuses a held value of 12 as a destination.
  SetV(1, 5);  // a plain number names normal variable 5
  SetV(5, 1);
  RunCommon(Plus(test::Var(1), kModeOther, 1, 20, 0, 1 << 4));
  EXPECT_EQ(V(5), 43) << "the destination's own value is what the operator combines";
  EXPECT_EQ(V(1), 5);
  SetV(1, test::Var(7));  // a variable ID names itself
  RunCommon(Plus(test::Var(1), kModeOther, 0, 20, 0, 1 << 4));
  EXPECT_EQ(V(7), 42);
}

TEST_F(VariablePlusTest, AnUnknownModeStoresNothingAndAQueryRaisesThePageRefresh) {
  // The runner asks for one refresh of its own before the commands run.
  g_RefreshRequests = 0;
  EXPECT_EQ(Query(Plus(test::Var(0), 5, 0, 0, 0), 11), 11);
  // An unknown mode asks for no refresh itself, so this count is the runner's share and serves as
  // the baseline for the next command.
  const int runnerOnly = g_RefreshRequests;
  g_RefreshRequests = 0;
  // Operator 9 stores nothing, yet the extra request is still expected, so moving the refresh
  // behind the operator check would break this.
  Query(Plus(test::Var(0), kModeOther, 9, 15, 0), 11);
  EXPECT_EQ(g_RefreshRequests, runnerOnly + 1) << "the refresh comes before the operator is looked at";
}

// The command as the editor stores it, built argument by argument.
TEST_F(VariablePlusTest, ReadsItsArgumentsAsStored) {
  AddCommonEvent(0, "");
  EventCommand c;
  // Argument 0 is the command number. The option word is 256 + 8,192 + 65,536 + 32 = 74,016: add,
  // position mode, query 1, precise coordinates.
  c.arguments = {124, test::Var(4), (1 << 8) | (kModePosition << 12) | (1 << 16) | (1 << 5), 10, 12};
  // Put in front of whatever AddCommonEvent left in the list for the empty text, so it is the
  // first command to run.
  g_CommonEvents[0].commands.insert(g_CommonEvents[0].commands.begin(), c);
  Event().X = 10;
  Event().Y = 12;
  SetV(4, 100);
  RunAdded(0);
  EXPECT_EQ(V(4), 100 + kEvent) << "query 1 at the precise position (10, 12), added";
}

TEST_F(VariablePlusTest, CharacterFields) {
  MapSize(20, 15);
  // The map is 40 half tiles wide, so half tile -1 wraps to 39. The tile field halves first, and
  // -1 / 2 is 0 in C++, so it answers 0. Rounding down would give tile -1, which wraps to 19.
  g_Player.X = -1;
  g_Player.Y = 3;
  g_Player.Direction = 4;
  g_Player.Height = 6;
  Event().SetPosition(5, 6, 0);
  struct Case {
    const char* what;
    int32_t reference, field, stored;
  };
  // References below zero name the party, -2 the hero and -3 the first follower, and positive ones
  // name events by ID. A missing character answers -1, but an unknown field of an existing one
  // answers 0.
  const Case cases[] = {
      {"tile X of half tile -1 wraps from 0", -2, 0, 0},
      {"tile Y", -2, 1, 1},
      {"half-tile X wraps", -2, 2, 39},
      {"height", -2, 4, 6},
      {"direction", -2, 5, 4},
      {"hero id", -2, 10, -2},
      {"first follower id", -3, 10, -3},
      {"the hero has no page", -2, 12, 0},
      {"event page from 1", kEvent, 12, 1},
      {"event trigger", kEvent, 13, 3},
      {"event touch width", kEvent, 14, 4},
      {"event touch height", kEvent, 15, 2},
      {"event id", kEvent, 10, kEvent},
      {"a field beyond the table", kEvent, 23, 0},
      {"nobody there", 99, 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Query(Plus(test::Var(0), kModeCharacter, 0, c.reference, c.field), 77), c.stored);
  }
  // Without an active page the trigger is -1 in newer data, the stored one
  // before it.
  Event().ActivePage = -1;
  EXPECT_EQ(Query(Plus(test::Var(0), kModeCharacter, 0, kEvent, 13)), -1);
  EXPECT_EQ(Query(Plus(test::Var(0), kModeCharacter, 0, kEvent, 12)), 0);
  g_BasicData.settings[15] = 220;
  EXPECT_EQ(Query(Plus(test::Var(0), kModeCharacter, 0, kEvent, 13)), 3);
}

TEST_F(VariablePlusTest, PositionQueriesReadTilesTagsAndEvents) {
  auto& layers = g_MapState.map.layers;
  // Cells are addressed as layer, x, y. A base tile adds 32 to its number, so 5 becomes 37 and 20
  // becomes 52. An autotile value carries its number in the hundred thousands, so 200,214 is
  // autotile 2, index 1.
  layers[0][2][3] = 5;  // base tile 5: attribute index 37
  layers[1][2][3] = 200'214;  // autotile 2: attribute index 1
  layers[2][4][4] = 20;     // index 52
  g_MapState.tileTags[37] = 7;
  g_MapState.tileTags[1] = 3;
  // The raw bits are 0x3D0, but query 17 packs them closer together and returns 1 + 6 + 24 = 31.
  g_MapState.tileAttributes[37] = 0x10 | 0x300 | 0xC0;
  struct Case {
    const char* what;
    int query;
    int32_t x, y, flags, stored;
  };
  // Tile (2, 3) has index 1 on layer 1 above 37 on layer 0, so query 4 answers 1 and query 5
  // answers 37. The precise tag query at half tile (4, 6) looks at the same tile and meets tag 3
  // on layer 1 before tag 7 on layer 0.
  const Case cases[] = {
      {"layered index: the top non-zero layer", 4, 2, 3, 0, 1},
      {"layer 0 index", 5, 2, 3, 0, 37},
      {"layer 2 index", 7, 4, 4, 0, 52},
      {"layer 0 tag, the larger of the lower half cells", 8, 2, 3, 0, 7},
      {"layer 1 tag", 9, 2, 3, 0, 3},
      {"precise tag: the first non-zero of the layers from the top", 0, 4, 6, 1 << 5, 3},
      {"attribute flags of layer 0", 17, 2, 3, 0, 1 | 6 | 24},
      {"attribute flags beyond the list", 19, 4, 4, 0, -1},
      {"event at tile (5, 6)", 1, 5, 6, 0, kEvent},
      {"no event here", 1, 6, 6, 0, -1},
  };
  Event().SetPosition(5, 6, 0);
  // Shortens the list so that index 52 lies past its end while 37 is still inside. A query past
  // the end answers -1 and must not read the list.
  g_MapState.tileAttributes.resize(45);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Query(Plus(test::Var(0), kModePosition, 0, c.x, c.y, c.flags, c.query), 77), c.stored);
  }

  // An event fading out after an erase is not there.
  Event().EraseFrames = Event().EraseFramesLeft = 10;
  EXPECT_EQ(Query(Plus(test::Var(0), kModePosition, 0, 5, 6, 0, 1)), -1);

  // Narrow autotile numbering: indexes 16-31 name nothing, the rest move down.
  g_BasicData.textIsUtf8 = 0;
  // Sixteen fewer autotile slots come before the base tiles, so index 37 becomes 37 - 16 = 21.
  EXPECT_EQ(Query(Plus(test::Var(0), kModePosition, 0, 2, 3, 0, 5)), 21);
  layers[0][2][3] = 1'700'000;  // autotile 17: index 16
  EXPECT_EQ(Query(Plus(test::Var(0), kModePosition, 0, 2, 3, 0, 5)), -1);
}

TEST_F(VariablePlusTest, ABlockedPositionFollowsTheCollisionOption) {
  // Base tile 1 gives index 1 + 32 = 33, the entry marked as a wall on the next line. It blocks
  // tile (3, 3), and the checks at (3, 2) look at the tile just above it.
  g_MapState.map.layers[0][3][3] = 1;  // index 33, a wall
  g_MapState.tileAttributes[33] = kTileWall;
  EXPECT_EQ(Query(Plus(test::Var(0), kModePosition, 0, 3, 3, 0, 2)), 1);
  EXPECT_EQ(Query(Plus(test::Var(0), kModePosition, 0, 3, 2, 0, 2)), 0);
  g_BasicData.optionBytes[kOptionCollision] = 1;  // the upper half of the tile counts too
  EXPECT_EQ(Query(Plus(test::Var(0), kModePosition, 0, 3, 3, 0, 2)), 1);
  EXPECT_EQ(Query(Plus(test::Var(0), kModePosition, 0, 3, 2, 0, 2)), 0);
  // The event now stands on the tile that was free a moment ago, so queries 2 and 3 differ there
  // by the event alone.
  Event().SetPosition(3, 2, 0);
  EXPECT_EQ(Query(Plus(test::Var(0), kModePosition, 0, 3, 2, 0, 2)), 0) << "query 2 ignores events";
  EXPECT_EQ(Query(Plus(test::Var(0), kModePosition, 0, 3, 2, 0, 3)), 1) << "query 3 counts a solid event";
  // The map and the event stay as they were, and the option alone turns query 2 at (3, 2) from 0
  // to 1.
  g_BasicData.optionBytes[kOptionCollision] = 2;
  EXPECT_EQ(Query(Plus(test::Var(0), kModePosition, 0, 3, 2, 0, 2)), 1);
}

TEST_F(VariablePlusTest, AnOutsidePositionIsReportedOnceInTestPlay) {
  testPlay_ = 1;
  // Tiles run from 0 to 19 across, so X 20 is the first column outside the map.
  Query(Plus(test::Var(0), kModePosition, 0, 20, 3, 0, 5));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].message.find("【変数操作+】"), std::string::npos);
  EXPECT_NE(reports_[0].location.find("X 20 Y 3"), std::string::npos);
  // The location names both the asked position and the map size. The size has two spaces before Y
  // and the position one, so the two searches cannot match the same text.
  EXPECT_NE(reports_[0].location.find("X 20  Y 15"), std::string::npos);
  Query(Plus(test::Var(0), kModePosition, 0, -1, 3, 0, 5));
  EXPECT_EQ(reports_.size(), 1u) << "once per run";
  // Allows a report again. Without it the next check would pass even if (39, 29) were treated as
  // outside, since the one report is already used up.
  ResetCommandGlobals();
  // In half tiles the last valid cell is (20 x 2 - 1, 15 x 2 - 1) = (39, 29).
  Query(Plus(test::Var(0), kModePosition, 0, 39, 29, 1 << 5, 5));
  EXPECT_EQ(reports_.size(), 1u) << "precise positions reach twice as far";
}

TEST_F(VariablePlusTest, OtherQueries) {
  // The left button is both pressed and held, and pressed wins with 2. A button that is merely
  // held answers 1, and an idle one 0.
  g_Input.mouseLeftPressed = g_Input.mouseLeftHeld = 1;
  g_Input.mouseRightHeld = 1;
  g_Input.mouseWheel = -3;
  g_BasicData.optionBytes[kOptionLocaleRow] = 3;
  g_MapState.map.info.tileSetIndex = 4;
  struct Case {
    const char* what;
    int32_t query, stored;
  };
  // What an absent thing answers depends on the query: -1 for a missing BGM row, map event or
  // running interpreter, but 0 for a position, a length or a query beyond the table.
  const Case cases[] = {
      {"current map", 0, 1},       {"no BGM row", 1, -1},        {"no BGM position", 3, 0},
      {"no BGS length", 6, 0},     {"left button pressed", 7, 2}, {"right button held", 8, 1},
      {"middle button", 9, 0},     {"wheel", 10, -3},             {"map width", 15, 20},
      {"map height", 16, 15},      {"this common event", 17, 0},  {"map event of a common event", 14, -1},
      {"idle main interpreter", 18, -1}, {"font language of setting 3", 24, 5}, {"tile set", 25, 4},
      {"event count", 26, 1},      {"beyond the table", 27, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Query(Plus(test::Var(0), kModeOther, 0, c.query, 0), 77), c.stored);
  }
  // From here on the map query must answer 9 although currentMapId is still 1, because the pending
  // target takes precedence.
  g_GameStateBlock.transfer.pending = 1;
  g_GameStateBlock.transfer.mapId = 9;
  EXPECT_EQ(Query(Plus(test::Var(0), kModeOther, 0, 0, 0)), 9) << "a pending transfer's target";
  g_BasicData.optionBytes[kOptionLocaleRow] = 0;
  EXPECT_EQ(Query(Plus(test::Var(0), kModeOther, 0, 24, 0)), 1);
}

// The setting is a byte: from 128 on it counts on past 127, and its last
// two digits index the language table.
TEST_F(VariablePlusTest, FontLanguageTakesTheSettingsLastTwoDigits) {
  struct Case {
    int setting, stored;
  };
  const Case cases[] = {{0, 1},   {3, 5},   {10, 5},  {11, 0},  {100, 1},
                        {127, 0}, {128, 0}, {200, 1}, {203, 5}, {210, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("setting " + std::to_string(c.setting));
    // The cast stores 203 as -53, and the query has to read it back as 203, whose last two digits
    // 03 select the same entry as setting 3. Taking the remainder of -53 would miss the table.
    g_BasicData.optionBytes[kOptionLocaleRow] = static_cast<int8_t>(c.setting);
    EXPECT_EQ(Query(Plus(test::Var(0), kModeOther, 0, 24, 0), 77), c.stored);
  }
}

TEST_F(VariablePlusTest, TheMainInterpretersDeepestEventAndLine) {
  AddCommonEvent(0, "");
  AddCommonEvent(6, "");
  g_MainInterpreter.mapEventId = kEvent;
  g_MainInterpreter.StartOwnCommands(g_CommonEvents[0].commands);
  // Set by hand after the start, so the line query has a value of its own to find.
  g_MainInterpreter.line = 4;
  EXPECT_EQ(Query(Plus(test::Var(0), kModeOther, 0, 18, 0)), kEvent);
  EXPECT_EQ(Query(Plus(test::Var(0), kModeOther, 0, 19, 0)), 4);
  // Once a child exists, both queries describe the child instead of its parent. A common event is
  // reported as 500,000 plus its ID, which keeps it apart from map event IDs, so event 6 gives
  // 500,006 and the line is 2 rather than 4.
  EventInterpreter& child = g_MainInterpreter.AddChild();
  child.StartCommonEvent(6);
  child.commonEventId = 6;
  child.line = 2;
  EXPECT_EQ(Query(Plus(test::Var(0), kModeOther, 0, 18, 0)), 500'006);
  EXPECT_EQ(Query(Plus(test::Var(0), kModeOther, 0, 19, 0)), 2);
}

TEST_F(VariablePlusTest, PicturePropertiesOfShownAndMissingPictures) {
  PictureRecord r;
  r.Number = 5;
  // X moves from 0 to 100 over 10 frames with 5 left, so the current position is 50, not the
  // target. Y starts where it ends and reads 40 at any point of the move.
  r.X = 100;
  r.XStart = 0;
  r.MoveFrames = 10;
  r.MoveFramesLeft = 5;
  r.Y = 40;
  r.YStart = 40;
  g_PictureList.Records.push_back(r);
  EXPECT_EQ(Query(Plus(test::Var(0), kModePicture, 0, 5, 0)), 50) << "halfway through its move";
  EXPECT_EQ(Query(Plus(test::Var(0), kModePicture, 0, 5, 1)), 40);
  EXPECT_EQ(Query(Plus(test::Var(0), kModePicture, 0, 5, 9)), 1);
  EXPECT_EQ(Query(Plus(test::Var(0), kModePicture, 0, 4, 9)), 0) << "a picture not shown is not visible";
  EXPECT_EQ(Query(Plus(test::Var(0), kModePicture, 0, 4, 0)), -1);
  EXPECT_EQ(Query(Plus(test::Var(0), kModePicture, 0, 6, 2)), -1);
  // An unknown property of a shown picture answers -1, unlike an unknown character field or an
  // unknown query of mode 3, which answer 0.
  EXPECT_EQ(Query(Plus(test::Var(0), kModePicture, 0, 5, 23)), -1);
  SetV(9, 5);
  EXPECT_EQ(Query(Plus(test::Var(0), kModePicture, 0, test::Var(9), 0)), 50) << "the number may come from a variable";
}

}  // namespace
}  // namespace narv

/*
 * Drives a hero with fake input through walking, camera scrolling, event starts and saving, and
 * checks the fields that result. Walk presses a direction for one frame and then runs frames until
 * the glide ends, so its callers read settled positions; tests that call Update directly choose
 * the input half (keys), the motion half or both. Player, map, input and interpreter are globals,
 * which SetUp and TearDown rebuild around each test. Positions count half tiles, while drawing and
 * view positions count quarter pixels: a half tile of 16 pixels is 64 units, so half tile 11 draws
 * at 704.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/basic_data.h"
#include "data/data_file.h"
#include "fixture/character_save_writer.h"
#include "interpreter/event_interpreter.h"
#include "map/game_player.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "state/input_state.h"
#include "state/run_settings.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

constexpr int32_t kEmpty = 100'000;  // no tile in this layer
constexpr int32_t kFloor = 0, kWall = 1, kCounter = 2;

// A 40 x 30 map of floor (a 640 x 480 screen of 32-pixel tiles shows 20 x
// 15 of it) and a hero driven by a fake input.
class HeroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_RunSettings = RunSettings();  // a 640 x 480 screen of 32-pixel tiles
    g_BasicData = BasicDataRecord();
    // Eight-way walking by half tiles is the baseline; a test that wants another mode sets it and
    // then calls Place, which builds a new hero.
    Option(kOptionMoveDirections, 8);
    Option(kOptionWholeTileSteps, 0);
    g_SystemState = SystemState();
    g_MainInterpreter = EventInterpreter();
    g_MapState = MapState();
    g_MapState.currentMapId = 1;
    Size(40, 30);
    // A plain tile value looks up its attribute word past the autotile slots, so a cell holding
    // kWall (1) uses entry kAutotileSlots + 1. Floor keeps the word 0 and can be walked on.
    g_MapState.tileAttributes.assign(kAutotileSlots + 4, 0);
    g_MapState.tileAttributes[kAutotileSlots + kWall] = kTileWall;
    g_MapState.tileAttributes[kAutotileSlots + kCounter] = kTileCounter;
    g_Input = InputState();
    g_Input.direction8 = g_Input.direction4 = 0;
    g_Input.buttonPressed = {};
    g_Player = Game_Player();
  }
  void TearDown() override {
    g_Input = InputState();
    // The event fakes are locals of the test bodies and are gone by now, so the pointer registered
    // for them is dropped before the next test.
    SetHeroEventStarts(nullptr);
    g_RunSettings = RunSettings();
    g_MapState = MapState();
    g_Player = Game_Player();
  }
  void Option(size_t i, int v) {
    // Options are addressed by byte index, so the table grows until index i exists; bytes added on
    // the way are 0.
    if (g_BasicData.optionBytes.size() <= i) g_BasicData.optionBytes.resize(i + 1);
    g_BasicData.optionBytes[i] = static_cast<int8_t>(v);
  }
  // Rebuilds the map as floor on the bottom layer with two empty layers above it. This wipes tiles
  // set by Put, so Put has to come after Size.
  void Size(int w, int h) {
    MapState& m = g_MapState;
    m.map.info.width = w;
    m.map.info.height = h;
    m.map.ResetLayers(w, h);
    for (int l = 0; l < 3; ++l) {
      for (auto& column : m.map.layers[static_cast<size_t>(l)]) column.assign(static_cast<size_t>(h), l ? kEmpty : kFloor);
    }
  }
  // Takes whole tiles, unlike the hero's position: tile 5 covers half tiles 10 and 11.
  void Put(int tx, int ty, int32_t value) {
    g_MapState.map.layers[0][static_cast<size_t>(tx)][static_cast<size_t>(ty)] = value;
  }
  // Places the hero (half tiles) standing and rebuilt with the options set.
  void Place(int x, int y) {
    g_Player = Game_Player();
    g_Player.SetPosition(x, y, 1);
  }
  // Presses the direction for one frame, then lets the hero arrive.
  void Walk(int direction8, int direction4 = 0) {
    // Directions are laid out like a numeric keypad: 2 is down, 4 left, 6 right, 8 up, and the odd
    // numbers are the diagonals between them.
    g_Input.direction8 = direction8;
    g_Input.direction4 = direction4;
    g_Player.Update({.keys = true, .motion = true});
    // The keys are released before the loop because its frames still run the input half, where a
    // held direction would begin another step on arrival.
    g_Input.direction8 = g_Input.direction4 = 0;
    // The limit of 200 frames lets a hero that never arrives fail an expectation instead of
    // hanging the test.
    for (int i = 0; i < 200 && g_Player.IsMoving(); ++i) g_Player.Update({.keys = true, .motion = true});
  }
};

TEST_F(HeroTest, WalksByTheDirectionModeAndItsPermissions) {
  struct Case {
    const char* what;
    int mode;
    // Mode 8 listens to direction8 and mode 4 to direction4; some cases set both, or only the
    // wrong one, to show which is read.
    int direction8, direction4;
    bool allowDown, allowLeft;
    int wallTx, wallTy;  // -1: none
    int startX, startY, endX, endY;
  };
  // The hero is two half tiles wide. From X 10 a step right would cover 11 and 12, and a wall on
  // tile 6 covers 12 and 13, so the step is refused. In the same way 78 is the last column of a
  // map of 80 half tiles. In the slide case both the step down and the step right are free of the
  // wall, and the vertical one is expected.
  const Case cases[] = {
      {"eight-way straight step right", 8, 6, 0, true, true, -1, -1, 10, 10, 11, 10},
      {"eight-way diagonal down-left", 8, 1, 0, true, true, -1, -1, 10, 10, 9, 11},
      {"down-left with left forbidden steps down only", 8, 1, 0, true, false, -1, -1, 10, 10, 10, 11},
      {"down-left with both forbidden stays", 8, 1, 0, false, false, -1, -1, 10, 10, 10, 10},
      {"eight-way ignores the four-way direction", 8, 0, 6, true, true, -1, -1, 10, 10, 10, 10},
      {"four-way steps by the four-way direction", 4, 1, 4, true, true, -1, -1, 10, 10, 9, 10},
      {"another mode does not walk", 0, 6, 6, true, true, -1, -1, 10, 10, 10, 10},
      {"a wall stops the step", 8, 6, 0, true, true, 6, 5, 10, 10, 10, 10},
      {"a diagonal into a wall slides along it", 8, 3, 0, true, true, 6, 6, 10, 10, 10, 11},
      {"the map's right edge stops the hero", 8, 6, 0, true, true, -1, -1, 78, 10, 78, 10},
      {"the map's top edge stops the hero", 8, 8, 0, true, true, -1, -1, 10, 0, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Laying the map out again removes the wall of the previous case.
    Size(40, 30);
    if (c.wallTx >= 0) Put(c.wallTx, c.wallTy, kWall);
    Option(kOptionMoveDirections, c.mode);
    Place(c.startX, c.startY);
    // Entry 4 of heroEnabled permits walking down and entry 5 walking left. A diagonal needs both
    // of its halves; with one forbidden the other is still taken.
    g_Input.heroEnabled[4] = c.allowDown;
    g_Input.heroEnabled[5] = c.allowLeft;
    Walk(c.direction8, c.direction4);
    EXPECT_EQ(g_Player.X, c.endX);
    EXPECT_EQ(g_Player.Y, c.endY);
    EXPECT_FALSE(g_Player.IsMoving());
    // All permissions are given back, since the input state outlives the case.
    g_Input.heroEnabled.fill(1);
  }
}

TEST_F(HeroTest, WholeTileStepsMoveTwoHalfTiles) {
  Option(kOptionWholeTileSteps, 1);
  Place(10, 10);
  Walk(2);
  EXPECT_EQ(g_Player.Y, 12);
  // Row 12 in half tiles is tile 6, 192 pixels down, which is 768 quarter pixels. The drawn
  // position has caught up because Walk waits for the arrival.
  EXPECT_EQ(g_Player.DrawY, 2 * 32 * 12);
}

TEST_F(HeroTest, KeysWaitWhileAnEventRunsButAStepInProgressFinishes) {
  Place(10, 10);
  // The key stays down for the whole test, so a missing step is due to the running event and not
  // to a released key.
  g_Input.direction8 = 6;
  g_Player.Update({.keys = true, .motion = true});
  // X takes the destination as soon as the step begins, while DrawX glides after it over the
  // following frames.
  ASSERT_EQ(g_Player.X, 11);
  ASSERT_TRUE(g_Player.IsMoving());
  g_MainInterpreter.StartOwnCommands(EventCommandList(1));  // an event runs from now on
  // Forty frames are more than one step needs, so a second step would show up if the running event
  // did not hold the keys back.
  for (int i = 0; i < 40; ++i) g_Player.Update({.keys = true, .motion = true});
  EXPECT_EQ(g_Player.X, 11) << "no new step while the event runs";
  EXPECT_FALSE(g_Player.IsMoving()) << "the step already under way was finished";
  EXPECT_EQ(g_Player.DrawX, 2 * 32 * 11);

  // The input half alone moves nothing while a step is shown.
  g_MainInterpreter = EventInterpreter();
  // With the event gone the held key begins the step to 12 in this call. The next call finds that
  // step still under way and begins no other, so X stays at 12.
  g_Player.Update({.keys = true});
  const int32_t drawX = g_Player.DrawX;
  g_Player.Update({.keys = true});
  EXPECT_EQ(g_Player.X, 12);
  EXPECT_EQ(g_Player.DrawX, drawX) << "only the update half glides";
}

// The keys are held back by an open window, or by an active transition that waits or still
// captures. The wait and capture flags count for nothing unless a transition is active, as the
// last case shows with both set.
TEST_F(HeroTest, WindowsAndWaitingTransitionsKeepTheKeysIdle) {
  struct Case {
    const char* what;
    bool window, transition, wait, capture;
    bool walks;
  };
  const Case cases[] = {
      {"nothing on screen", false, false, false, false, true},
      {"an open window", true, false, false, false, false},
      {"a transition that waits", false, true, true, false, false},
      {"a transition still capturing its screen", false, true, false, true, false},
      {"a transition that neither waits nor captures", false, true, false, false, true},
      {"a waiting flag without a transition", false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_GameStateBlock = GameStateBlock();
    g_GameStateBlock.message.WindowOpen = c.window;
    g_GameStateBlock.transition.TransitionActive = c.transition;
    g_GameStateBlock.transition.TransitionWait = c.wait;
    g_GameStateBlock.transition.TransitionCapturePending = c.capture;
    Place(10, 10);
    Walk(2);
    EXPECT_EQ(g_Player.Y, c.walks ? 11 : 10);
  }
  g_GameStateBlock = GameStateBlock();
}

TEST_F(HeroTest, TheCameraKeepsTheHeroCentredUntilTheMapEnds) {
  // The hero's screen point: ((640 - 32) / 2, (480 - 32) / 2) = (304, 224).
  Place(2, 2);
  // The hero needs 76 steps to reach column 78 and 56 to reach row 58; the remaining presses push
  // against the corner and must change nothing.
  for (int i = 0; i < 100; ++i) Walk(3);
  EXPECT_EQ(g_Player.X, 78);
  EXPECT_EQ(g_Player.Y, 58);
  EXPECT_EQ(g_MapState.displayX, 4 * (40 * 32 - 640)) << "clamped at the right edge";
  EXPECT_EQ(g_MapState.displayY, 4 * (30 * 32 - 480)) << "clamped at the bottom edge";

  // Past the hero's point the view moves with each step the hero takes.
  Place(30, 20);
  // The hero stands at pixel 480 across and 320 down, already past the point (304, 224), so with
  // the view at 0 it is off centre and each step right or down scrolls by that step alone: two
  // steps right give 2 * 64 = 128.
  g_MapState.displayX = g_MapState.displayY = 0;
  Walk(6);
  Walk(6);
  Walk(2);
  EXPECT_EQ(g_MapState.displayX, 4 * 32);
  EXPECT_EQ(g_MapState.displayY, 4 * 16);
  // The hero is drawn at pixel 464 of the screen after this step, still right of 304, so the view
  // has no reason to follow.
  Walk(4);
  EXPECT_EQ(g_MapState.displayX, 4 * 32) << "stepping back toward the point leaves the view";
  for (int i = 0; i < 100; ++i) Walk(7);
  EXPECT_EQ(g_Player.X, 0);
  EXPECT_EQ(g_MapState.displayX, 0) << "clamped at the left edge";
  EXPECT_EQ(g_MapState.displayY, 0) << "clamped at the top edge";

  g_SystemState.mapView.scrollLocked = 1;
  // At pixel 640, with the view 100 pixels in, the hero is far enough right that a step would
  // scroll an unlocked view.
  Place(40, 30);
  g_MapState.displayX = 400;
  Walk(6);
  EXPECT_EQ(g_MapState.displayX, 400) << "a locked view stays";
}

TEST_F(HeroTest, TheHeroWrapsWithTheViewOnALoopingMap) {
  g_MapState.loopX = 1;
  Size(20, 30);
  // The width of the looping map in view units, 2560.
  const int32_t span = 4 * 20 * 32;
  Place(0, 10);
  g_MapState.displayX = -4 * 304;  // the hero centred
  // The hero's left edge is at 304, and the point returned here is 16 pixels further, the middle
  // of the tile.
  ASSERT_EQ(g_Player.ScreenX(true), 320);
  Walk(4);
  EXPECT_EQ(g_Player.X, 39) << "stepped left past the edge and wrapped";
  EXPECT_EQ(g_Player.DrawX, 2 * 32 * 39);
  // The step moves the view from -1216 to -1280, and the wrap adds 2560, giving 1280. DrawX is
  // 2496, so the difference is 1216, or 4 * 304. Reducing by the span accepts a view that is a
  // whole number of map widths away.
  EXPECT_EQ(((g_Player.DrawX - g_MapState.displayX) % span + span) % span, 4 * 304)
      << "the view moved with the hero by a half tile and then by the map's width";
  EXPECT_EQ(g_Player.ScreenX(true), 320) << "the hero stays where it was on screen";
  Walk(6);
  Walk(6);
  EXPECT_EQ(g_Player.X, 1) << "and back across the edge";
  EXPECT_EQ(g_Player.ScreenX(true), 320);

  // With the view locked the hero wraps alone.
  g_SystemState.mapView.scrollLocked = 1;
  Place(0, 10);
  g_MapState.displayX = 0;
  Walk(4);
  EXPECT_EQ(g_Player.X, 39);
  EXPECT_EQ(g_MapState.displayX, 0);
}

// Map events for the start scans, kept in the test.
class FakeEvents : public HeroEventStarts {
 public:
  struct Event {
    HeroStartTarget target;
    // Whether the hero may stand on the event's cell; this decides which scan is allowed to start
    // it.
    bool shares = false;
    int starts = 0;
  };
  // Public so that a test can swap the list while the registered pointer stays the same; a new
  // list also sets the start counts back to 0.
  std::vector<Event> events;
  size_t EventCount() const override { return events.size(); }
  HeroStartTarget Target(size_t i) const override { return events[i].target; }
  bool CanHeroShareCell(size_t i) const override { return events[i].shares; }
  void Start(size_t i) override { ++events[i].starts; }
};

TEST_F(HeroTest, StartScansFindTheEventsTheirTriggersAllow) {
  FakeEvents fake;
  SetHeroEventStarts(&fake);
  struct Case {
    const char* what;
    HeroStartTarget target;
    bool shares;
    int direction;  // facing, and the step or confirm
    bool confirm;
    int starts;
  };
  // The hero stands at half tile (10, 10); a step of one half tile.
  const Case cases[] = {
      {"touch event on the step's destination", {3, 11, 10}, false, 6, false, 1},
      {"touch event two half tiles away is still in reach", {3, 12, 10}, false, 6, false, 1},
      {"touch event three half tiles away is not", {3, 13, 10}, false, 6, false, 0},
      {"touch event the hero may walk onto is not started by the step", {3, 11, 10}, true, 6, false, 0},
      {"a jumping touch event is not started", {3, 11, 10, 0, 0, false, 5}, false, 6, false, 0},
      {"confirm event in front", {0, 10, 11}, false, 2, true, 1},
      {"confirm event behind the hero", {0, 10, 8}, false, 2, true, 0},
      {"confirm event in front that the hero may share is not spoken to", {0, 10, 11}, true, 2, true, 0},
      {"confirm event under the hero", {0, 10, 10}, true, 2, true, 1},
      {"an auto-start event is no confirm event", {1, 10, 11}, false, 2, true, 0},
      {"a wider touch range reaches further", {0, 10, 13, 0, 2}, false, 2, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Place builds a new hero, so the facing has to be set after it.
    Place(10, 10);
    g_Player.Direction = static_cast<int16_t>(c.direction);
    fake.events = {{c.target, c.shares, 0}};
    if (c.confirm) {
      g_Input.buttonPressed[0] = 1;
      // Only the input half runs in both branches: the confirm key and the beginning of a step
      // start events there, before any gliding.
      g_Player.Update({.keys = true});
      g_Input.buttonPressed[0] = 0;
    } else {
      g_Input.direction8 = c.direction;
      g_Player.Update({.keys = true});
      g_Input.direction8 = 0;
    }
    EXPECT_EQ(fake.events[0].starts, c.starts);
  }
}

// The first number of a target is its trigger: 3 starts once when the hero arrives, 4 starts on
// each frame the hero stands within reach.
TEST_F(HeroTest, TouchStartsOnArrivalOnceAndEventTouchWhileStanding) {
  FakeEvents fake;
  SetHeroEventStarts(&fake);
  // The hero may stand on both events: only the tile scans start them.
  fake.events = {{{3, 11, 10}, true, 0}};
  Place(10, 10);
  g_Input.direction8 = 6;
  g_Player.Update({.keys = true});  // steps onto half tile 11
  g_Input.direction8 = 0;
  // Only the motion half runs, and 20 frames cover the glide. The step did not start the event,
  // because the hero may share its cell, so the one start counted here comes from the arrival.
  for (int i = 0; i < 20; ++i) g_Player.Update({.motion = true});
  EXPECT_EQ(fake.events[0].starts, 1) << "started once when the hero arrived within reach";
  for (int i = 0; i < 5; ++i) g_Player.Update({.motion = true});
  EXPECT_EQ(fake.events[0].starts, 1) << "not again while the hero stands";

  // The hero rests on half tile 11, one away from this event, and the three frames below give
  // three starts.
  fake.events = {{{4, 12, 10}, true, 0}};
  for (int i = 0; i < 3; ++i) g_Player.Update({.motion = true});
  EXPECT_EQ(fake.events[0].starts, 3) << "an event-touch event under a standing hero starts every frame";

  g_MainInterpreter.StartOwnCommands(EventCommandList(1));
  g_Player.Update({.motion = true});
  EXPECT_EQ(fake.events[0].starts, 3) << "nothing starts while an event runs";
}

TEST_F(HeroTest, TheConfirmKeyReachesAcrossACounter) {
  FakeEvents fake;
  SetHeroEventStarts(&fake);
  // Tile (5, 4) covers half rows 8 and 9, directly above the hero at row 10, and the event at row
  // 7 lies just past it.
  Put(5, 4, kCounter);  // the counter tile the hero faces
  fake.events = {{{0, 10, 7}, false, 0}};
  Place(10, 10);
  g_Player.Direction = 8;
  g_Input.buttonPressed[0] = 1;
  g_Player.Update({.keys = true});
  EXPECT_EQ(fake.events[0].starts, 1) << "the clerk one tile beyond the counter";
}

TEST_F(HeroTest, TheHeroPartOfASaveReadsBackWhole) {
  Place(12, 14);
  g_Player.FollowInStep = 1;
  g_Player.StepRecorded = 1;
  g_Player.StepTrail = {6, 6, 2};
  g_Player.PixelTrailX = {3, -1};
  g_Player.PixelTrailY = {0, 4};
  // A follower in the middle of the list gets a value of its own, so a record read into the wrong
  // place is noticed.
  g_Player.Followers[2].X = 7;
  SaveWriter out;
  g_Player.WriteSave(out);
  const std::vector<uint8_t> saved = out.TakeBytes();

  struct Case {
    const char* what;
    int16_t version;
    size_t cut;  // bytes dropped from the end
    bool ok;
    bool pixelTrail;
  };
  const Case cases[] = {
      {"current format", 140, 0, true, true},
      {"a save cut short", 140, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveReader in(saved.data(), saved.size() - c.cut);
    in.SetFormatVersion(c.version);
    Game_Player read;
    EXPECT_EQ(read.ReadSave(in), c.ok);
    // After a refused read the contents are not checked; a caller can rely on the result alone.
    if (!c.ok) continue;
    EXPECT_EQ(in.Position(), in.Size()) << "every byte read";
    EXPECT_EQ(read.X, 12);
    EXPECT_EQ(read.Y, 14);
    EXPECT_EQ(read.FollowInStep, 1);
    EXPECT_EQ(read.StepTrail, (std::vector<int32_t>{6, 6, 2}));
    ASSERT_EQ(read.Followers.size(), 5u);
    EXPECT_EQ(read.Followers[2].X, 7);
    EXPECT_TRUE(read.Followers[4].IsFollower) << "the followers keep what the constructor gave them";
    EXPECT_EQ(read.PixelTrailX, c.pixelTrail ? (std::vector<int32_t>{3, -1}) : std::vector<int32_t>{});
  }

  // A save of format 137, written in that version's own form, restores the
  // trail but has no pixel trail.
  {
    fixture::CharacterSavePart part;
    part.version = 137;
    // The hero's record has id -2 and the followers' records run from -3 to -7.
    part.id = -2;
    part.x = 6;
    part.y = 8;
    std::vector<uint8_t> bytes = fixture::EncodeCharacterSave(part);
    const auto put32 = [&bytes](int32_t v) { test::PutLe32(bytes, static_cast<uint32_t>(v)); };
    put32(5);
    for (int i = 0; i < 5; ++i) {
      part.id = -3 - i;
      part.x = i;
      const std::vector<uint8_t> f = fixture::EncodeCharacterSave(part);
      bytes.insert(bytes.end(), f.begin(), f.end());
    }
    bytes.push_back(0);  // FollowInStep
    bytes.push_back(1);  // StepRecorded
    put32(2);
    put32(4);
    put32(8);
    SaveReader in(bytes);
    in.SetFormatVersion(137);
    Game_Player old;
    // A value set beforehand tells a trail left alone from one that was read as empty or cleared.
    old.PixelTrailX = {9};
    ASSERT_TRUE(old.ReadSave(in));
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ(old.X, 6);
    EXPECT_EQ(old.Followers[3].X, 3);
    EXPECT_EQ(old.StepTrail, (std::vector<int32_t>{4, 8}));
    EXPECT_EQ(old.PixelTrailX, std::vector<int32_t>{9}) << "a version 137 save leaves the pixel trail";
  }

  // A follower count the rest of the save cannot hold is refused before
  // anything is resized.
  g_Player.Followers.clear();
  SaveWriter alone;
  g_Player.WriteSave(alone);
  std::vector<uint8_t> bytes = alone.TakeBytes();
  // With no followers the count is followed by two flag bytes, the step trail (4 for its count, 12
  // for three entries) and the pixel trail (4 and 16 for two X and two Y values). That is 38
  // bytes, so the 4-byte count starts 42 from the end.
  const int countAt = static_cast<int>(bytes.size()) - (1 + 1 + 4 + 12 + 4 + 16) - 4;
  // The count is little-endian, so this sets its highest byte and turns 0 into 2,130,706,432.
  bytes[static_cast<size_t>(countAt) + 3] = 0x7F;
  SaveReader in(bytes);
  Game_Player huge;
  EXPECT_FALSE(huge.ReadSave(in));
  // Five is what the constructor makes, so the refused count did not touch the list.
  EXPECT_EQ(huge.Followers.size(), 5u);
}

}  // namespace
}  // namespace narv

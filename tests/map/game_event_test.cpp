// Map events: the active page, its looks and route, the start triggers, the
// erase fade and the moves by move type.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "data/basic_data.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/variable_store.h"
#include "map/character_test_support.h"
#include "map/game_event.h"
#include "map/map_state.h"
#include "map/move_route.h"
#include "state/game_state.h"

namespace narv {
namespace {

constexpr int32_t kEventId = 3;
constexpr int32_t kOwnSlot0 = 1'100'000;  // the event's own self variable 0 in a condition

class GameEventTest : public test::CharacterMapTest {
 protected:
  void SetUp() override {
    CharacterMapTest::SetUp();
    saved_ = &CurrentVariableServices();
    SetVariableServices(&services_);
    g_VariableStore = VariableStore();
    g_BasicData.optionBytes.assign(40, 0);
    g_BasicData.optionBytes[kOptionTileSize] = 32;
    g_BasicData.optionBytes[kOptionMoveDirections] = 4;
  }
  void TearDown() override {
    SetVariableServices(saved_);
    ResetInterpreterGlobals();
    CharacterMapTest::TearDown();
  }
  static void SetOwn(int32_t value) { g_VariableStore.WriteInt(1'000'000 + 10 * kEventId, value); }

  // A page that holds when the event's self variable 0 equals `value`.
  static EventPage PageWhen(int32_t value, uint8_t trigger = kTriggerConfirm) {
    EventPage p;
    p.conditionFlags[0] = static_cast<uint8_t>(1 | (kConditionEqual << 4));
    p.conditionVariables[0] = kOwnSlot0;
    p.conditionValues[0] = value;
    p.trigger = trigger;
    p.commands.resize(2);
    return p;
  }
  static EventPage Always(uint8_t trigger = kTriggerConfirm) {
    EventPage p;
    p.trigger = trigger;
    p.commands.resize(2);
    return p;
  }
  static MapEvent Def(std::vector<EventPage> pages, int32_t tx = 4, int32_t ty = 4) {
    MapEvent d;
    d.id = kEventId;
    d.x = tx;
    d.y = ty;
    d.pages = std::move(pages);
    return d;
  }
  // The event as the map holds it, so its lookups by id find it.
  Game_Event& Place(MapEvent d) {
    g_MapState.map.events = {d};
    g_MapState.events.clear();
    g_MapState.events.emplace_back(1, d);
    return g_MapState.events.back();
  }

  // Map 1; draws come from `draw` when a test gives one, else there is no
  // generator.
  class Services : public VariableServices {
   public:
    int32_t CurrentMapId() override { return 1; }
    std::optional<int32_t> Random(int32_t, int32_t) override {
      if (!draw) return std::nullopt;
      return draw();
    }
    std::function<int32_t()> draw;
  };
  VariableServices* saved_ = nullptr;
  Services services_;
};

TEST_F(GameEventTest, TheLastPageWhoseConditionsHoldIsActive) {
  struct Case {
    const char* what;
    int32_t own;
    uint8_t erased;
    int32_t page;
  };
  // Page 0 always holds, page 1 when the variable is 1, page 2 when it is 2.
  const Case cases[] = {
      {"pages 0 and 2 hold, 1 does not", 2, 0, 2},
      {"pages 0 and 1 hold", 1, 0, 1},
      {"only page 0", 7, 0, 0},
      {"an erased event has no page", 2, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetOwn(c.own);
    Game_Event& e = Place(Def({Always(), PageWhen(1), PageWhen(2)}));
    if (c.erased) {
      e.Erased = 1;
      e.Refresh(0);
    }
    EXPECT_EQ(e.ActivePage, c.page);
    EXPECT_EQ(e.AppliedPage, c.page);
  }

  // No page holds: nothing shown, through, no commands, never asks to start.
  SetOwn(9);
  EventPage hidden = PageWhen(1, kTriggerAutoStart);
  hidden.graphicFile = "npc.png";
  Game_Event& e = Place(Def({hidden}));
  EXPECT_EQ(e.ActivePage, -1);
  EXPECT_EQ(e.ChipFileName, "");
  EXPECT_EQ(e.Through, 1);
  EXPECT_TRUE(e.Commands.empty());
  e.CheckAutoStart();
  EXPECT_EQ(e.StartRequested, 0);
}

TEST_F(GameEventTest, APageSwitchTakesTheLooksRouteAndCommandsOfThePage) {
  SetOwn(0);
  EventPage walker = PageWhen(1, kTriggerParallel);
  walker.graphicFile = "walker.png";
  walker.direction = 6;
  walker.opacity = 128;
  walker.route.moveType = 2;
  walker.route.moveFrequency = 5;
  walker.route.optionBits = 0x08 | 0x04;  // through, direction fix
  walker.route.commands.resize(3);
  walker.extraBytes = {4, 2, 1};
  walker.commands.resize(5);
  Game_Event& e = Place(Def({Always(kTriggerConfirm), walker}));
  EXPECT_EQ(e.ActivePage, 0);
  EXPECT_EQ(e.X, 8) << "placed at the definition's tile, in half tiles";

  // Mode 1 applies the looks and route of the page that holds now, but the
  // commands and trigger stay those of the active page.
  SetOwn(1);
  e.Refresh(1);
  EXPECT_EQ(e.ActivePage, 0);
  EXPECT_EQ(e.AppliedPage, 1);
  EXPECT_EQ(e.ChipFileName, "walker.png");
  EXPECT_EQ(e.Direction, 6);
  EXPECT_EQ(e.Opacity, 128);
  EXPECT_EQ(e.MoveType, 2);
  EXPECT_EQ(e.Frequency, 5);
  EXPECT_EQ(e.Through, 1);
  EXPECT_EQ(e.DirectionFix, 1);
  EXPECT_EQ(e.Route.commands.size(), 3u);
  EXPECT_EQ(e.ExtraBytes, (std::vector<uint8_t>{4, 2, 1}));
  EXPECT_EQ(e.Trigger, kTriggerConfirm);
  EXPECT_EQ(e.Commands.size(), 2u);
  EXPECT_TRUE(e.Interpreters.empty());

  // Mode 0 switches: the page's trigger, commands and, for a parallel
  // page, one interpreter of its own.
  e.Refresh(0);
  EXPECT_EQ(e.ActivePage, 1);
  EXPECT_EQ(e.Trigger, kTriggerParallel);
  EXPECT_EQ(e.Commands.size(), 5u);
  ASSERT_EQ(e.Interpreters.size(), 1u);
  EXPECT_EQ(e.Interpreters[0].parallelRun, 1);
  EXPECT_EQ(e.RangeX(), 2);
  EXPECT_EQ(e.RangeY(), 1);
}

TEST_F(GameEventTest, AForcedRouteKeepsRunningThroughAPageSwitch) {
  SetOwn(0);
  EventPage second = PageWhen(1);
  second.route.commands.resize(4);
  Game_Event& e = Place(Def({Always(), second}));
  e.ForcedRouteActive = 1;
  e.Route.commands.resize(1);
  SetOwn(1);
  e.Refresh(0);
  EXPECT_EQ(e.Route.commands.size(), 1u) << "the forced route finishes first";
  EXPECT_EQ(e.SavedRoute.commands.size(), 4u);
}

TEST_F(GameEventTest, TheFacingSurvivesARefreshOntoTheSamePage) {
  g_BasicData.settings.assign(20, 0);
  g_BasicData.settings[15] = 317;
  SetOwn(0);
  EventPage first = Always();
  first.direction = 2;
  EventPage second = PageWhen(1);
  second.direction = 8;
  Game_Event& e = Place(Def({first, second}));
  e.Direction = 4;  // turned by the player
  e.Refresh(0);
  EXPECT_EQ(e.Direction, 4) << "the applied page did not change";
  SetOwn(1);
  e.Refresh(0);
  EXPECT_EQ(e.Direction, 8);
}

TEST_F(GameEventTest, AutoStartAndEventTouchPagesAskToStart) {
  struct Case {
    const char* what;
    uint8_t trigger;
    bool commands, graphic, heroOnIt, busy;
    uint8_t requested;
  };
  const Case cases[] = {
      {"auto start", kTriggerAutoStart, true, true, false, false, 1},
      {"auto start, also while an event runs", kTriggerAutoStart, true, true, false, true, 1},
      {"auto start without commands", kTriggerAutoStart, false, true, false, false, 0},
      {"event touch without graphic under the hero", kTriggerEventTouch, true, false, true, false, 1},
      {"the same while an event runs", kTriggerEventTouch, true, false, true, true, 0},
      {"event touch, hero far away", kTriggerEventTouch, true, false, false, false, 0},
      {"a solid event touch does not start by standing", kTriggerEventTouch, true, true, true, false, 0},
      {"confirm key never starts by itself", kTriggerConfirm, true, false, true, false, 0},
      {"parallel never asks", kTriggerParallel, true, false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_MainInterpreter = EventInterpreter();
    if (c.busy) g_MainInterpreter.StartOwnCommands(EventCommandList(2));
    EventPage p = Always(c.trigger);
    if (!c.commands) p.commands.clear();
    if (c.graphic) p.graphicFile = "npc.png";
    g_Player.X = c.heroOnIt ? 8 : 30;
    g_Player.Y = c.heroOnIt ? 8 : 24;
    Game_Event& e = Place(Def({p}));
    e.StartRequested = 0;
    e.CheckAutoStart();
    EXPECT_EQ(e.StartRequested, c.requested);
  }
  g_MainInterpreter = EventInterpreter();
}

TEST_F(GameEventTest, ASolidTouchEventStartsWhenItMovesOrIsBlockedTowardTheHero) {
  EventPage p = Always(kTriggerEventTouch);
  p.graphicFile = "npc.png";
  Game_Event& e = Place(Def({p}));
  e.Through = 0;
  g_Player.X = 8;
  g_Player.Y = 9;  // one half tile below
  e.StepDown(true);
  EXPECT_EQ(e.StartRequested, 1) << "blocked by the hero, it did not move";
  EXPECT_EQ(e.Y, 8);

  e.StartRequested = 0;
  g_Player.X = 30;
  e.StepDown(true);
  EXPECT_EQ(e.StartRequested, 0);
  EXPECT_EQ(e.Y, 9) << "a free step without a touch range checks nothing";
}

// Every move of a page route that is blocked by the hero starts a solid
// event-touch event, whichever compound move took the step; a forced route
// takes the plain character steps, which start nothing.
TEST_F(GameEventTest, APageRouteStepIntoTheHeroStartsAnEventTouchEvent) {
  struct Case {
    const char* what;
    uint8_t code;
    std::vector<int32_t> arguments;
    bool forced;
    uint8_t requested;
  };
  // The event stands on half tile (8, 8) facing up, the hero half a tile
  // below it.
  const Case cases[] = {
      {"step down", 0, {}, false, 1},
      {"step toward the hero", 17, {}, false, 1},
      {"step backward", 20, {}, false, 1},
      {"step toward the hero by reference", 53, {kHeroId}, false, 1},
      {"step toward the hero's tile", 54, {4, 5}, false, 1},
      {"a forced route's step down", 0, {}, true, 0},
      {"a forced route's step toward the hero", 53, {kHeroId}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventPage p = Always(kTriggerEventTouch);
    p.graphicFile = "npc.png";
    p.direction = 8;
    p.route.moveType = 1;
    p.route.moveFrequency = 0;
    p.route.commands = {MoveCommand{c.code, c.arguments, ""}};
    Game_Event& e = Place(Def({p}));
    e.Through = 0;
    g_Player.X = 8;
    g_Player.Y = 9;
    e.StartRequested = 0;
    if (c.forced) {
      MoveRoute forced;
      forced.commands = {MoveCommand{c.code, c.arguments, ""}};
      GiveForcedRoute(e, forced);
    } else {
      e.StepCustomRoute();
    }
    EXPECT_EQ(e.Y, 8) << "the hero blocks the step";
    EXPECT_EQ(e.StartRequested, c.requested);
  }
}

// The steps of a map event reached through its character check the touch
// start like its own.
TEST_F(GameEventTest, AStepAskedOfTheEventAsACharacterChecksTheTouch) {
  EventPage p = Always(kTriggerEventTouch);
  p.graphicFile = "npc.png";
  Game_Event& e = Place(Def({p}));
  e.Through = 0;
  g_Player.X = 8;
  g_Player.Y = 9;
  Game_Character& asCharacter = e;
  asCharacter.StepDown(true);
  EXPECT_EQ(e.StartRequested, 1);
}

TEST_F(GameEventTest, AnEraseFadeRunsDownAndLeavesNoPage) {
  EventPage p = Always();
  p.graphicFile = "npc.png";
  Game_Event& e = Place(Def({p}));
  e.EraseStartOpacity = 255;
  e.EraseFrames = e.EraseFramesLeft = 30;
  for (int i = 0; i < 15; ++i) e.Update();
  EXPECT_EQ(e.Opacity, 127);
  for (int i = 0; i < 15; ++i) e.Update();
  EXPECT_EQ(e.Opacity, 0);
  EXPECT_EQ(e.Erased, 0) << "the update that finds no frames left erases";
  e.Update();
  EXPECT_EQ(e.Erased, 1);
  EXPECT_EQ(e.ActivePage, -1);
  EXPECT_EQ(e.ChipFileName, "");
  e.Refresh(0);
  EXPECT_EQ(e.ActivePage, -1) << "an erased event chooses no page again";

  // With a frame step of 2 an odd length never gives a negative opacity.
  g_RunSettings.frameStep = 2;
  Game_Event& f = Place(Def({p}));
  f.EraseStartOpacity = 200;
  f.EraseFrames = f.EraseFramesLeft = 3;
  f.Update();
  f.Update();
  EXPECT_EQ(f.Opacity, 0);
}

TEST_F(GameEventTest, RandomMovesWaitForTheFrequencyInterval) {
  int32_t draws = 0;
  services_.draw = [&draws] { return ++draws, 0; };  // 0: step down
  EventPage p = Always();
  p.route.moveType = 2;
  p.route.moveFrequency = 3;
  Game_Event& e = Place(Def({p}));
  // The update counts the frame before the interval is compared.
  e.IdleFrames = 179;
  e.Update();
  EXPECT_EQ(e.Y, 8) << "not before the interval of 3 x 3 x 20 frames has passed";
  e.IdleFrames = 180;
  e.Update();
  EXPECT_EQ(e.Y, 9);
  EXPECT_GT(draws, 0);
}

TEST_F(GameEventTest, AnApproachingEventTakesTheShortWayRoundALoopingMap) {
  MapSize(40, 15);
  g_MapState.loopX = 1;
  services_.draw = [] { return 0; };
  EventPage p = Always();
  p.route.moveType = 3;
  p.route.moveFrequency = 1;
  MapEvent d = Def({p}, 1, 4);  // half tile 2
  Game_Event& e = Place(d);
  g_Player.X = 78;
  g_Player.Y = 8;
  e.IdleFrames = 100;
  e.Update();
  EXPECT_EQ(e.X, 1) << "4 half tiles apart across the edge: it steps left";
}

}  // namespace
}  // namespace narv

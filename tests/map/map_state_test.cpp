/*
 * Checks when an event page's conditions hold, what a MapState starts with and keeps through
 * Reset, and how a new SystemState takes its sizes and positions from the run settings. The
 * condition tests build pages with PageWith and evaluate them against the global variable store,
 * under services that report map 0. Their fixture installs those services and a fresh store, then
 * puts the earlier services back. The other two tests have no fixture, so the one that changes the
 * run settings restores them itself.
 */
#include "map/map_state.h"

#include <gtest/gtest.h>

#include "data/common_event.h"
#include "data/database.h"
#include "data/map_data.h"
#include "data/tile_set.h"
#include "fixture/database_writer.h"
#include "fixture/game_folder_writer.h"
#include "fixture/map_writer.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/variable_store.h"
#include "state/game_state.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

// Bit 0 of the flag byte enables the condition and the upper four bits hold the operator: op 2
// gives 1 | 0x20 = 0x21. The other conditions keep their default, disabled state.
EventPage PageWith(int op, int32_t variable, int32_t value) {
  EventPage p;
  p.conditionFlags[0] = static_cast<uint8_t>(1 | (op << 4));
  p.conditionVariables[0] = variable;
  p.conditionValues[0] = value;
  return p;
}

class PageConditionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The earlier services are kept by pointer and restored in TearDown, before services_ is
    // destroyed; otherwise the global would point into a dead fixture.
    saved_ = &CurrentVariableServices();
    SetVariableServices(&services_);
    g_VariableStore = VariableStore();
  }
  void TearDown() override {
    SetVariableServices(saved_);
    ResetInterpreterGlobals();
  }
  // Map 0.
  class Services : public VariableServices {
   public:
    int32_t CurrentMapId() override { return 0; }
  };
  VariableServices* saved_ = nullptr;
  Services services_;
};

TEST_F(PageConditionTest, OperatorsOnLiterals) {
  struct Case {
    int op;
    int32_t variable, value;
    bool holds;
  };
  // Ops 0, 2, 4 and 5 test >, ==, != and <, and ops 1 and 3 accept equal operands. Op 6 wants all
  // bits of the value set: 14 & 12 = 12 holds, but 8 & 12 = 8 fails although it is not zero. Ops 7
  // and 15 do not hold even for equal operands.
  const Case cases[] = {
      {0, 5, 4, true},   {0, 4, 4, false}, {1, 4, 4, true},  {2, 4, 4, true},   {2, 4, 5, false},
      {3, 4, 4, true},   {4, 4, 4, false}, {4, 3, 4, true},  {5, 3, 4, true},   {5, 4, 4, false},
      {6, 14, 12, true}, {6, 8, 12, false}, {7, 1, 1, false}, {15, 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageWith(c.op, c.variable, c.value).CheckConditions(1), c.holds)
        << "op " << c.op << " " << c.variable << " " << c.value;
  }
}

TEST_F(PageConditionTest, ADisabledConditionEndsTheTest) {
  EventPage p = PageWith(2, 1, 2);  // 1 == 2 fails
  // 0x20 keeps operator 2 and clears bit 0, so the failing comparison is never made.
  p.conditionFlags[0] = 0x20;       // but condition 0 is disabled
  EXPECT_TRUE(p.CheckConditions(1)) << "conditions 1-3 are not looked at";
  EXPECT_TRUE(EventPage().CheckConditions(1));
  EventPage q = PageWith(2, 1, 1);
  q.conditionFlags[1] = 0x01;  // 0 > 0 fails
  EXPECT_FALSE(q.CheckConditions(1));
  // Condition 0 holds and condition 1 is now disabled, so the walk stops there with success.
  q.conditionFlags[1] = 0x20;
  q.conditionFlags[2] = 0x21;  // never looked at
  EXPECT_TRUE(q.CheckConditions(1));
}

TEST_F(PageConditionTest, SelfVariablesAreThoseOfTheEvent) {
  // The address is 1,000,000 + 7 x 10 + 3. The argument of CheckConditions supplies the 7 when a
  // condition names a self variable.
  g_VariableStore.WriteInt(1'000'073, 14);  // event 7, slot 3
  // Condition variable 1,050,003 on event 7 reads event 7's slot 3.
  EXPECT_TRUE(PageWith(2, 1'050'003, 14).CheckConditions(7));
  EXPECT_TRUE(PageWith(2, 1'100'003, 14).CheckConditions(7));
  // As a value the same number is read as it stands; 1,100,003 is this event's.
  g_VariableStore.WriteInt(1'050'003, 9);
  EXPECT_TRUE(PageWith(2, 9, 1'050'003).CheckConditions(7));
  // The value 1,100,003 resolves to event 7's slot 3, which holds 14, so 9 does not match it and
  // the 14 on the next line does.
  EXPECT_FALSE(PageWith(2, 9, 1'100'003).CheckConditions(7));
  EXPECT_TRUE(PageWith(2, 14, 1'100'003).CheckConditions(7));
}

TEST(MapStateRecord, ConstructionAndReset) {
  MapState m;
  EXPECT_EQ(m.currentMapId, -1);
  EXPECT_EQ(m.zoom, 100);
  ASSERT_EQ(m.tileSets.sets.size(), 1u);
  // Three sets differ from the single one a new MapState has, so keeping them can be told from
  // rebuilding them.
  m.tileSets.sets.resize(3);
  m.currentMapId = 4;
  m.loopX = 1;
  m.events.resize(2);
  m.zoom = 50;
  m.Reset();
  EXPECT_EQ(m.currentMapId, -1);
  EXPECT_EQ(m.zoom, 100);
  EXPECT_TRUE(m.events.empty());
  EXPECT_EQ(m.tileSets.sets.size(), 3u) << "Reset keeps the tile sets";
  EXPECT_EQ(m.loopX, 1) << "and the loop flags";
}

TEST(SystemStateDefaults, FollowTheScreenAndTileSize) {
  struct Case {
    int screenWidth, screenScale, tileSize, choicePadding;
    int32_t font, ruby;
    int16_t pageCursorX, pageCursorOffsetY, keyInputX, keyInputY;
  };
  // pageCursorX is ten times the tile size: 160, 320, 480. The 800 wide row tells this from half
  // the screen width, which would be 400. The choice padding passes through unchanged, even -999.
  const Case cases[] = {
      {640, 2, 16, 7, 12, 5, 160, 68, 75, 200},  // a 320 x 240 game, doubled
      {640, 1, 32, 14, 22, 10, 320, 137, 150, 400},
      {800, 1, 48, -999, 28, 10, 480, 206, 225, 600},
  };
  for (const Case& c : cases) {
    g_RunSettings.screenWidth = c.screenWidth;
    g_RunSettings.screenScale = c.screenScale;
    g_RunSettings.tileSize = c.tileSize;
    g_RunSettings.choicePadding = c.choicePadding;
    // The state takes its defaults from the run settings while it is constructed, so it must be
    // created after the four assignments.
    const SystemState st;
    EXPECT_EQ(st.defaultFontSize, c.font) << c.screenWidth;
    EXPECT_EQ(st.message.RubyFontSize, c.ruby);
    EXPECT_EQ(st.message.choicePadX, c.choicePadding);
    EXPECT_EQ(st.message.choicePadY, c.choicePadding);
    EXPECT_EQ(st.message.pageCursorX, c.pageCursorX);
    EXPECT_EQ(st.message.pageCursorOffsetY, c.pageCursorOffsetY);
    EXPECT_EQ(st.keyInputTextX, c.keyInputX);
    EXPECT_EQ(st.keyInputTextY, c.keyInputY);
    EXPECT_EQ(st.mapView.fogOpacity, 255);
    EXPECT_EQ(st.party.followerShadowNumbers[4], -1);
  }
  g_RunSettings = RunSettings();
}

}  // namespace
}  // namespace narv

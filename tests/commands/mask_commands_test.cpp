/*
 * Runs command 290 with target 3 and checks what it leaves on the pictures, characters, map view
 * and mask layer. Effect builds the command line, RunCommon executes it, and the tests then read
 * the globals that the command wrote. The fixture refills those globals before each test with the
 * same pictures, followers and map events, so results can be compared as whole lists in a fixed
 * order. Within a test, state carries over from one command to the next, so the order of the calls
 * matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "commands/command_fixture.h"
#include "commands/families.h"
#include "map/map_state.h"
#include "screen/mask_layer.h"
#include "pictures/picture_list.h"
#include "platform/dx.h"
#include "state/game_state.h"

namespace narv {
namespace {

using test::CommandTest;
using test::Var;
using Ops = std::vector<std::array<int32_t, 3>>;

// "290 WORD FRAMES A B P1 P2 P3 : text", as the editor lays the command
// out: target 3 in bits 0-3 of the word, the option in bits 4-11.
std::string Effect(int code, int32_t a, int32_t b, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0,
                   const std::string& text = "") {
  // The word is written in decimal: option 6 gives 3 | (6 << 4) = 99, so the line begins "290 99
  // 0".
  std::string line = "290 " + std::to_string(3 | (code << 4)) + " 0 " + std::to_string(a) + " " +
                     std::to_string(b) + " " + std::to_string(p1) + " " + std::to_string(p2) + " " +
                     std::to_string(p3);
  if (!text.empty()) line += " : " + text;
  return line;
}

class MaskCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ResetGameStateGlobals();
    g_GameStateBlock.RunState = 1;
    ResetPictureListGlobals();
    ResetScreenGlobals();
    ResetMapGlobals();
    commands::ConnectMapHooks();
    commands::RegisterEffectCommands();
    // The numbers differ from the list positions, so a range such as 10..20 passes only if it is
    // matched against picture numbers.
    for (int32_t n : {5, 10, 15, 20, 25}) {
      g_PictureList.Records.emplace_back();
      g_PictureList.Records.back().Number = n;
    }
    // The records were appended directly, so the list's index has to be rebuilt before a command
    // runs.
    g_PictureList.RebuildIndex();
    // Event 3 sits at position 1 and event 8 at position 2, which tells a lookup by id from one by
    // position.
    for (int32_t id : {0, 3, 8}) {
      MapEvent def;
      def.id = id;
      def.pages.resize(1);
      g_MapState.map.events.push_back(def);
      g_MapState.events.emplace_back(1, def);
    }
    g_Player.Followers.resize(2);
  }
  void TearDown() override {
    ResetMapGlobals();
    ResetScreenGlobals();
    ResetPictureListGlobals();
    ResetGameStateGlobals();
    CommandTest::TearDown();
  }
  static std::vector<int32_t> Masked() {
    std::vector<int32_t> out;
    for (const PictureRecord& r : g_PictureList.Records) out.push_back(r.MaskMode);
    return out;
  }
  // The mask flags of the hero, follower 0 and 1, and events 0, 3 and 8.
  static std::vector<int> Through() {
    std::vector<int> out{g_Player.DrawThroughMask};
    for (const Game_Character& f : g_Player.Followers) out.push_back(f.DrawThroughMask);
    for (const Game_Event& e : g_MapState.events) out.push_back(e.DrawThroughMask);
    return out;
  }
};

TEST_F(MaskCommandTest, PicturesEnterAndLeaveTheMaskOverAnOrderedRange) {
  SetV(0, 20);
  RunCommon(Effect(1, Var(0), 10));
  EXPECT_EQ(Masked(), (std::vector<int32_t>{0, 1, 1, 1, 0})) << "20..10 through a variable is 10..20";
  RunCommon(Effect(2, 15, 15));
  EXPECT_EQ(Masked(), (std::vector<int32_t>{0, 1, 0, 1, 0}));

  // Option 0: every picture leaves and every mask image goes.
  RunCommon(Effect(1, -1000000, 1000000));
  g_MaskLayer.DrawMaskImage(0, 0, 0, 0, "none.png");
  ASSERT_EQ(g_MaskLayer.images.size(), 1u);
  RunCommon(Effect(0, 0, 0));
  EXPECT_EQ(Masked(), (std::vector<int32_t>(5, 0)));
  EXPECT_TRUE(g_MaskLayer.images.empty());
  // The list holds this one fill and nothing of the image drawn before it.
  EXPECT_EQ(g_MaskLayer.operations, (Ops{{-9999, -1, 0}}));
}

TEST_F(MaskCommandTest, FillsMakeTheLayerOnFirstUseAndAreRecorded) {
  RunCommon(Effect(4, 0, 0));
  EXPECT_EQ(g_MaskLayer.created, 1);
  EXPECT_EQ(g_MaskLayer.operations, (Ops{{-9999, -1, 1}}));
  EXPECT_EQ(DxFillMaskScreen(1), 0) << "the platform's layer exists";
  RunCommon(Effect(3, 0, 0));
  // A fill replaces the recorded list: the entry with mode 1 is gone, not followed by a second
  // one.
  EXPECT_EQ(g_MaskLayer.operations, (Ops{{-9999, -1, 0}}));
}

TEST_F(MaskCommandTest, AMaskImageTakesItsPlaceThroughVariablesAndItsNameExpanded) {
  SetV(1, 7);
  SetV(2, 40);
  RunCommon(Effect(6, 0, 0, Var(2), 12, 0, "Mask/m\\v[1].png"));
  RunCommon(Effect(5, 0, 0, 3, 4, 7, "Mask/m\\v[1].png"));
  ASSERT_EQ(reports_.size(), 1u) << "one report for the missing file";
  EXPECT_EQ(reports_[0].location, "Mask/m7.png");
  // The first entry is the fill that comes with making the layer, hence the empty name below. Both
  // images are recorded although their file is missing.
  EXPECT_EQ(g_MaskLayer.operations, (Ops{{-9999, -1, 0}, {40, 12, 1}, {3, 4, 0}}))
      << "mode by the option; a centring value other than 1 centres nothing";
  EXPECT_EQ(g_MaskLayer.operationNames, (std::vector<std::string>{"", "Mask/m7.png", "Mask/m7.png"}));
}

TEST_F(MaskCommandTest, CharactersOfAReferenceRangeAndTheTileLayers) {
  struct Case {
    int code;
    int32_t a, b;
    std::vector<int> through;  // hero, followers 0 and 1, events 0, 3, 8
    const char* what;
  };
  // The cases run in order on the same flags. Event 8, set by the third case, is outside -7..3 and
  // so survives the fourth, and is still set in the fifth, whose own range ends at event 0.
  const Case cases[] = {
      {7, -2, -2, {1, 0, 0, 0, 0, 0}, "the hero alone"},
      {7, -3, -4, {1, 1, 1, 0, 0, 0}, "followers -3 and -4"},
      {7, 3, 100, {1, 1, 1, 0, 1, 1}, "map events by id"},
      {8, -7, 3, {0, 0, 0, 0, 0, 1}, "every character up to event 3 leaves"},
      {7, -7, 0, {1, 1, 1, 1, 0, 1}, "-1 in a common event names no event"},
  };
  for (const Case& c : cases) {
    RunCommon(Effect(c.code, c.a, c.b));
    EXPECT_EQ(Through(), c.through) << c.what;
  }

  RunCommon(Effect(9, 0, 0));
  EXPECT_EQ(g_SystemState.mapView.mapMaskSwitch, 1);
  RunCommon(Effect(10, 0, 0));
  EXPECT_EQ(g_SystemState.mapView.mapMaskSwitch, 0);
  RunCommon(Effect(11, 0, 0));
  EXPECT_EQ(Masked(), (std::vector<int32_t>(5, 0)));
  EXPECT_EQ(g_MaskLayer.created, 0) << "unknown options do nothing";
}

}  // namespace
}  // namespace narv

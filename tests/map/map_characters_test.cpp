// The information IDs of the variable store read and write the live map's
// events, the hero and the followers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/event_interpreter.h"
#include "interpreter/variable_store.h"
#include "map/character_test_support.h"
#include "map/map_characters.h"
#include "map/map_state.h"
#include "state/game_state.h"

namespace narv {
namespace {

// An ID is a base plus ten times the entry plus a field. For events the entry is the event id; for
// the party 0 is the hero and 1 the first follower. So 9,100,072 is field 2 of event 7. Fields 0
// and 1 are X and Y in tiles, 2 and 3 the same in half tiles, 5 the shadow number, 6 the direction
// and 9 the chip name.
constexpr int32_t kEventInfo = 9'100'000, kPartyInfo = 9'180'000;

class MapCharactersTest : public test::CharacterMapTest {
 protected:
  void SetUp() override {
    CharacterMapTest::SetUp();
    InstallMapCharacters();
    g_VariableStore = VariableStore();
    // Event 7 listed second, so its lookup goes by id, not by place.
    for (int32_t id : {2, 7}) {
      MapEvent d;
      d.id = id;
      g_MapState.map.events.push_back(d);
      // Event 2 stands at half tile X 8 and event 7 at X 13; the odd value shows the rounding of a
      // read in tiles.
      AddEvent(id, 6 + id, 4, true);
    }
    g_Player.X = 9;
    g_Player.Y = 12;
    g_Player.Direction = 4;
    g_Player.Followers.resize(5);
    // Two followers walk with the hero.
    g_Player.Followers[0].SetGraphic("first.png");
    g_Player.Followers[1].SetGraphic("second.png");
    g_Player.Followers[1].X = 3;
  }
  // Takes things down in the reverse order of SetUp, with the base fixture last.
  void TearDown() override {
    SetVariableCharacters(nullptr);
    ResetInterpreterGlobals();
    CharacterMapTest::TearDown();
  }
  static int32_t Read(int32_t id) { return g_VariableStore.ReadInt(id); }
  static void Write(int32_t id, int32_t value) { g_VariableStore.WriteInt(id, value); }
};

TEST_F(MapCharactersTest, InformationFieldsReadTheLiveCharacters) {
  struct Case {
    const char* what;
    int32_t id;
    int32_t value;
  };
  // Reads in tiles halve and drop the rest: 13 gives 6 and 9 gives 4. A missing event reads 0 but
  // a missing follower -1, so the two ranges cannot share one fallback.
  const Case cases[] = {
      {"event 7, X in tiles", kEventInfo + 70 + 0, 6},
      {"event 7, X in half tiles", kEventInfo + 70 + 2, 13},
      {"event 2, Y in tiles", kEventInfo + 20 + 1, 2},
      {"a missing event reads 0", kEventInfo + 50 + 2, 0},
      {"the hero's X in tiles, truncated", kPartyInfo + 0, 4},
      {"the hero's Y in half tiles", kPartyInfo + 3, 12},
      {"the hero's direction", kPartyInfo + 6, 4},
      {"follower 2 is entry 1", kPartyInfo + 20 + 2, 3},
      {"beyond the followers reads -1", kPartyInfo + 60 + 2, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.id), c.value) << c.what;
  EXPECT_EQ(g_VariableStore.ReadString(kPartyInfo + 9), g_Player.ChipFileName);
  EXPECT_EQ(g_VariableStore.ReadString(kEventInfo + 70 + 9), "npc.png");
  EXPECT_EQ(g_VariableStore.ReadString(kEventInfo + 50 + 9), "<<ERROR>>");
}

// Whether a place answers depends on the length of the list and not on its graphic: a follower
// without a graphic can still be read and written, and a member number past the end gets the error
// values.
TEST_F(MapCharactersTest, EveryPlaceOfTheFollowerListAnswersEmptyOrNot) {
  struct Case {
    const char* what;
    std::vector<std::string> graphics;  // the follower list, one graphic a place
    int member;
    bool answers;
  };
  const Case cases[] = {
      {"every place empty: follower 1 is there", {"", "", "", "", ""}, 1, true},
      {"every place empty: follower 5 is there", {"", "", "", "", ""}, 5, true},
      {"every place empty: the hero is", {"", "", "", "", ""}, 0, true},
      {"an empty place between two members", {"a.png", "", "c.png", "", ""}, 2, true},
      {"an empty place after the last graphic", {"a.png", "", "c.png", "", ""}, 4, true},
      {"six is past the five places", {"a", "b", "c", "d", "e"}, 6, false},
      {"a list cut to three by a save: its last place", {"", "", ""}, 3, true},
      {"a list cut to three by a save: past it", {"", "", ""}, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list is resized in each case, and each place gets a graphic and column, so nothing
    // written by an earlier case is left in it.
    g_Player.Followers.resize(c.graphics.size());
    for (size_t i = 0; i < c.graphics.size(); ++i) {
      g_Player.Followers[i].SetGraphic(c.graphics[i]);
      g_Player.Followers[i].X = 6;
    }
    const int32_t base = kPartyInfo + 10 * c.member;
    if (!c.answers) {
      EXPECT_EQ(Read(base + 0), -1);
      EXPECT_EQ(Read(base + 2), -1);
      EXPECT_EQ(g_VariableStore.ReadString(base + 9), "<<ERROR>>");
      Write(base + 2, 20);  // reaches no one, and breaks nothing
      for (const Game_Character& f : g_Player.Followers) EXPECT_EQ(f.X, 6);
      continue;
    }
    // A reference, so that the checks after the writes see the live character.
    const Game_Character& who = c.member == 0 ? g_Player : g_Player.Followers[static_cast<size_t>(c.member - 1)];
    // A copy, because the write below replaces the name.
    const std::string chip = who.ChipFileName;
    EXPECT_EQ(Read(base + 0), who.X / 2) << "X in tiles";
    EXPECT_EQ(Read(base + 2), who.X);
    EXPECT_EQ(g_VariableStore.ReadString(base + 9), chip);
    Write(base + 2, 20);
    g_VariableStore.WriteString(base + 9, nullptr, "new.png");
    EXPECT_EQ(who.X, 20) << "a write reaches the member";
    EXPECT_EQ(who.ChipFileName, "new.png");
    // Undoes the write that the member 0 case made to the hero.
    g_Player.X = 9;
  }
}

TEST_F(MapCharactersTest, WritesMoveTurnAndReshadowTheCharacters) {
  Write(kEventInfo + 70 + 0, 5);
  // A write in tiles is doubled into half tiles, 5 becoming 10, while the write in half tiles
  // below is stored as given.
  EXPECT_EQ(g_MapState.FindEvent(7)->X, 10);
  Write(kPartyInfo + 3, 7);
  EXPECT_EQ(g_Player.Y, 7);

  // Without diagonal directions 7 folds to 8 for the hero, 2 for an event.
  g_Player.EightDirectionChip = 0;
  g_MapState.FindEvent(7)->EightDirectionChip = 0;
  Write(kPartyInfo + 6, 7);
  EXPECT_EQ(g_Player.Direction, 8);
  Write(kEventInfo + 70 + 6, 7);
  EXPECT_EQ(g_MapState.FindEvent(7)->Direction, 2);

  // The hero keeps the low byte; the system state the 16-bit value.
  Write(kPartyInfo + 5, 300);
  // 300 is 256 + 44, so 44 is left in the low byte.
  EXPECT_EQ(Read(kPartyInfo + 5), 44);
  EXPECT_EQ(g_SystemState.party.partyShadowNumber, 300);
  Write(kPartyInfo + 10 + 5, 9);
  // The system state lists followers from 0, so member 1 is entry 0.
  EXPECT_EQ(g_SystemState.party.followerShadowNumbers[0], 9);

  // A new chip name reloads the sprites' images.
  g_GameStateBlock.eventSpriteReload = 0;
  g_VariableStore.WriteString(kEventInfo + 20 + 9, nullptr, "guard.png");
  EXPECT_EQ(g_MapState.FindEvent(2)->ChipFileName, "guard.png");
  EXPECT_EQ(g_GameStateBlock.eventSpriteReload, 1);

  // Nothing happens to a character that is not there.
  Write(kPartyInfo + 70 + 0, 3);
  Write(kEventInfo + 90 + 0, 3);
  // Writing to a missing event does not create one: the read still gives the fallback.
  EXPECT_EQ(Read(kEventInfo + 90 + 0), 0);
}

}  // namespace
}  // namespace narv

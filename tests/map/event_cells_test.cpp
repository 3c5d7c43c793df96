// The index of map events by cell gives the step checks the same answers as
// the walk over every event, while the events move.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/character_test_support.h"
#include "map/compound_moves.h"

namespace narv {
namespace {

class EventCellsTest : public test::CharacterMapTest {
 protected:
  uint32_t seed_ = 7;
  int32_t Next(int32_t n) {
    seed_ = seed_ * 1'103'515'245u + 12'345u;
    return static_cast<int32_t>((seed_ >> 8) % static_cast<uint32_t>(n));
  }
  // A crowd of events of every kind on a small map, some standing outside
  // it (as a stepping event does on a looping map before it wraps).
  void Crowd(int count) {
    const int32_t w2 = 2 * g_MapState.Width(), h2 = 2 * g_MapState.Height();
    for (int i = 0; i < count; ++i) {
      Game_Event& e = AddEvent(i % 40, Next(w2 + 4) - 2, Next(h2 + 4) - 2, Next(3) != 0);
      e.Through = Next(5) == 0;
      e.HalfTileCollision = Next(3) == 0;
      e.DrawX = 2 * 32 * e.X;
      e.DrawY = 2 * 32 * e.Y;
      g_MapState.map.events.push_back(MapEvent{});
      g_MapState.map.events.back().id = e.Id;
    }
  }
  // Every answer of CanMove for a probe across the map, with the index
  // serving when `indexed`.
  std::vector<bool> Answers(Game_Character& probe, bool indexed) {
    MapState& m = g_MapState;
    if (indexed) {
      m.eventCells.Begin(m.events, m.map.events, 2 * m.Width(), 2 * m.Height());
      EXPECT_TRUE(m.EventCellsServe());
    }
    std::vector<bool> out;
    for (int32_t y = -1; y <= 2 * m.Height(); ++y) {
      for (int32_t x = -1; x <= 2 * m.Width(); ++x) {
        for (const int d : {0, 1, 2, 3, 4, 6, 7, 8, 9}) out.push_back(probe.CanMove(x, y, d));
      }
    }
    m.eventCells.End();
    return out;
  }
};

TEST_F(EventCellsTest, StepChecksAnswerAsTheWalkOverEveryEvent) {
  struct Case {
    const char* what;
    bool loopX, loopY;
    int width, height;
  };
  const Case cases[] = {
      {"a plain map", false, false, 12, 9},
      {"a map that loops both ways", true, true, 12, 9},
      {"a looping map two tiles wide", true, false, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapSize(c.width, c.height);
    g_MapState.loopX = c.loopX;
    g_MapState.loopY = c.loopY;
    g_MapState.events.clear();
    g_MapState.map.events.clear();
    Crowd(60);
    for (const bool party : {false, true}) {
      for (const bool tall : {false, true}) {
        Game_Character probe = At(0, 0);
        probe.Id = 3;  // passes the events that share its id
        probe.IsFollower = party;
        probe.HalfTileCollision = tall;
        probe.SetGraphic("walker.png");
        EXPECT_EQ(Answers(probe, true), Answers(probe, false)) << "party " << party << " tall " << tall;
      }
    }
  }
}

// Events that move while the index serves are found where they are now,
// whichever way they moved.
TEST_F(EventCellsTest, MovesWhileTheIndexServesAreFollowed) {
  MapSize(12, 9);
  Crowd(40);
  MapState& m = g_MapState;
  m.eventCells.Begin(m.events, m.map.events, 2 * m.Width(), 2 * m.Height());
  for (int round = 0; round < 300; ++round) {
    Game_Event& e = m.events[static_cast<size_t>(Next(static_cast<int32_t>(m.events.size())))];
    switch (Next(5)) {
      case 0: CharacterStep(e, 1 + Next(9), true); break;
      case 1: e.SetPosition(Next(2 * m.Width()), Next(2 * m.Height()), 1); break;
      case 2: e.MoveByPixels(Next(40) - 20, Next(40) - 20); break;
      case 3: e.Jump(Next(3) - 1, Next(3) - 1); break;
      default: e.StepRandom(); break;
    }
  }
  ASSERT_TRUE(m.EventCellsServe());
  Game_Character probe = At(0, 0);
  probe.Id = 99;
  probe.SetGraphic("walker.png");
  std::vector<bool> indexed;
  for (int32_t y = 0; y < 2 * m.Height(); ++y) {
    for (int32_t x = 0; x < 2 * m.Width(); ++x) indexed.push_back(probe.CanMove(x, y, 0));
  }
  m.eventCells.End();
  std::vector<bool> walked;
  for (int32_t y = 0; y < 2 * m.Height(); ++y) {
    for (int32_t x = 0; x < 2 * m.Width(); ++x) walked.push_back(probe.CanMove(x, y, 0));
  }
  EXPECT_EQ(indexed, walked);
}

// A list replaced during the walk is no longer served; the checks read the
// list itself. An id shared by two definitions finds the first.
TEST_F(EventCellsTest, AReplacedListIsNotServedAndIdsFindTheFirstDefinition) {
  Crowd(50);
  MapState& m = g_MapState;
  m.eventCells.Begin(m.events, m.map.events, 2 * m.Width(), 2 * m.Height());
  for (const int32_t id : {0, 7, 39, 40, -2}) {
    SCOPED_TRACE(id);
    const int first = m.map.FindEventIndex(id);
    Game_Event* found = m.FindEvent(id);
    EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - m.events.data()), first);
  }
  m.events.emplace_back();
  EXPECT_FALSE(m.EventCellsServe());
  MapState copy = m;
  EXPECT_FALSE(copy.EventCellsServe()) << "a copy builds its own";
  m.eventCells.End();
}

}  // namespace
}  // namespace narv

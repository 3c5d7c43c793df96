// The map's frame with events that walk at random: with 200 events that
// also run a parallel page each (the erase fades, motion, moves, start
// checks and their own interpreters), and with 0 to 1,000 plain walkers on
// a 100 x 100 map, whose cost per event stays flat as the map fills.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>

#include "data/basic_data.h"
#include "fixture/common_event_writer.h"
#include "commands/event_commands.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/variable_store.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace {

uint32_t g_Seed = 12345;

// Map 1 and a fixed sequence of draws.
class BenchServices : public narv::VariableServices {
 public:
  int32_t CurrentMapId() override { return 1; }
  std::optional<int32_t> Random(int32_t, int32_t) override {
    g_Seed = g_Seed * 1'103'515'245u + 12'345u;
    return static_cast<int32_t>((g_Seed >> 1) % 2'000'000'000u) + 1;
  }
};

// `events` walkers on a side x side map; with `parallel` each runs a page
// of its own commands, else each stands on its own spot of a grid three
// tiles apart.
void BuildMap(int events, int side, bool parallel) {
  using namespace narv;
  InstallEventCommands();
  SetMapHost(nullptr);
  g_RunSettings = RunSettings();  // 32-pixel tiles
  g_BasicData = BasicDataRecord();
  g_BasicData.optionBytes.assign(40, 0);
  g_BasicData.optionBytes[kOptionTileSize] = 32;
  g_BasicData.optionBytes[kOptionMoveDirections] = 4;
  g_BasicData.settings.assign(20, 0);
  g_BasicData.settings[15] = 250;
  // The speed tables at their defaults: speed index i moves 2^i quarter
  // pixels a frame (settings 2i + 1 for the party, 2i + 2 for events).
  for (int i = 0; i < 7; ++i) {
    g_BasicData.settings[static_cast<size_t>(2 * i + 1)] = static_cast<int16_t>(1 << i);
    g_BasicData.settings[static_cast<size_t>(2 * i + 2)] = static_cast<int16_t>(1 << i);
  }
  static BenchServices services;
  SetVariableServices(&services);
  ResetMapGlobals();
  g_SystemState = SystemState();
  g_MainInterpreter = EventInterpreter();
  g_VariableStore = VariableStore();
  g_GameStateBlock = GameStateBlock();
  g_GameStateBlock.RunState = 1;
  MapState& m = g_MapState;
  m.currentMapId = 1;
  m.map.info.width = m.map.info.height = side;
  m.map.ResetLayers(side, side);
  for (auto& column : m.map.layers[0]) column.assign(static_cast<size_t>(side), 0);
  m.tileAttributes.assign(kAutotileSlots + 2, 0);
  g_Player.SetPosition(1, 1, 0);

  // Each page counts in its event's own self variable, and waits a frame.
  const EventCommandList commands = fixture::CommandsFromLines("121 1100000 1 0 256\n121 1100001 1100000 2 2\n-1");
  for (int i = 0; i < events; ++i) {
    MapEvent def;
    def.id = i;
    def.x = parallel ? 2 + (i % 25) * 2 : 2 + (i % 32) * 3;
    def.y = parallel ? 2 + (i / 25) * 6 : 2 + (i / 32) * 3;
    EventPage page;
    page.graphicFile = "walker.png";
    page.trigger = parallel ? 2 : 0;
    page.route.moveType = 2;
    page.route.moveFrequency = 0;
    if (parallel) page.commands = commands;
    def.pages = {page};
    m.map.events.push_back(def);
  }
  m.events.clear();
  for (const MapEvent& def : m.map.events) m.events.emplace_back(1, def);
}

void BM_MapUpdateWith200MovingParallelEvents(benchmark::State& state) {
  BuildMap(200, 60, true);
  for (int i = 0; i < 120; ++i) narv::g_MapState.Update();  // every event under way
  for (auto _ : state) {
    narv::g_MapState.Update();
    benchmark::DoNotOptimize(narv::g_MapState.frameCounter);
  }
  state.counters["self0_of_event0"] = narv::g_VariableStore.ReadInt(1'000'000);
}

BENCHMARK(BM_MapUpdateWith200MovingParallelEvents)->Unit(benchmark::kMicrosecond);

// One map update with n events walking at random on a 100 x 100 map. The
// per_event counter is the time of one update divided by the events.
void BM_MapUpdateWithWalkingEvents(benchmark::State& state) {
  const int events = static_cast<int>(state.range(0));
  BuildMap(events, 100, false);
  for (int i = 0; i < 120; ++i) narv::g_MapState.Update();  // every event under way
  for (auto _ : state) {
    narv::g_MapState.Update();
    benchmark::DoNotOptimize(narv::g_MapState.frameCounter);
  }
  if (events > 0) {
    state.counters["per_event"] = benchmark::Counter(
        static_cast<double>(events), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
}

BENCHMARK(BM_MapUpdateWithWalkingEvents)->Arg(0)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

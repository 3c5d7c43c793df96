// The map's frame with 200 events that walk at random and run a parallel
// page each: the erase fades, motion, moves, start checks and their own
// interpreters.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "data/basic_data.h"
#include "fixture/common_event_writer.h"
#include "interpreter/commands/event_commands.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/variable_store.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "picture/state/game_state.h"
#include "picture/state/run_settings.h"

namespace {

constexpr int kEvents = 200;
constexpr int kSide = 60;  // tiles

uint32_t g_Seed = 12345;

void BuildMap() {
  using namespace narv;
  InstallEventCommands();
  g_MapHost = MapHost{};
  g_RunSettings = RunSettings();  // 32-pixel tiles
  g_BasicData = BasicDataRecord();
  g_BasicData.optionBytes.assign(40, 0);
  g_BasicData.optionBytes[kOptionTileSize] = 32;
  g_BasicData.optionBytes[kOptionMoveDirections] = 4;
  g_BasicData.settings.assign(20, 0);
  g_BasicData.settings[15] = 250;
  VariableServices& s = GetVariableServices();
  s.currentMapId = [] { return 1; };
  s.random = [](int32_t, int32_t) {
    g_Seed = g_Seed * 1'103'515'245u + 12'345u;
    return static_cast<int32_t>((g_Seed >> 1) % 2'000'000'000u) + 1;
  };
  ResetMapGlobals();
  g_SystemState = SystemState();
  g_MainInterpreter = EventInterpreter();
  g_VariableStore = VariableStore();
  g_GameStateBlock = GameStateBlock();
  g_GameStateBlock.RunState = 1;
  MapState& m = g_MapState;
  m.currentMapId = 1;
  m.map.info.width = m.map.info.height = kSide;
  m.map.ResetLayers(kSide, kSide);
  for (auto& column : m.map.layers[0]) column.assign(kSide, 0);
  m.tileAttributes.assign(kAutotileSlots + 2, 0);
  g_Player.SetPosition(1, 1, 0);

  // Each page counts in its event's own self variable, and waits a frame.
  const EventCommandList commands = fixture::CommandsFromLines("121 1100000 1 0 256\n121 1100001 1100000 2 2\n-1");
  for (int i = 0; i < kEvents; ++i) {
    MapEvent def;
    def.id = i;
    def.x = 2 + (i % 25) * 2;
    def.y = 2 + (i / 25) * 6;
    EventPage page;
    page.graphicFile = "walker.png";
    page.trigger = 2;
    page.route.moveType = 2;
    page.route.moveFrequency = 0;
    page.commands = commands;
    def.pages = {page};
    m.map.events.push_back(def);
  }
  m.events.clear();
  for (const MapEvent& def : m.map.events) m.events.emplace_back(1, def);
}

void BM_MapUpdateWith200MovingParallelEvents(benchmark::State& state) {
  BuildMap();
  for (int i = 0; i < 120; ++i) narv::g_MapState.Update();  // every event under way
  for (auto _ : state) {
    narv::g_MapState.Update();
    benchmark::DoNotOptimize(narv::g_MapState.frameCounter);
  }
  state.counters["self0_of_event0"] = narv::g_VariableStore.ReadInt(1'000'000);
}

BENCHMARK(BM_MapUpdateWith200MovingParallelEvents)->Unit(benchmark::kMicrosecond);

}  // namespace

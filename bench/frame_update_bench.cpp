// One empty frame's update: every subsystem called once in the frame's
// order, nothing drawn and no pacing. Later subsystems add to this base.
#include <benchmark/benchmark.h>

#include "data/basic_data.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "shell/game_scene.h"
#include "shell/shell_globals.h"

namespace {

void RunUpdates(benchmark::State& state, int dataVersion) {
  narv::ResetAllSubsystems();
  narv::ConnectShellGraphics();
  if (narv::g_BasicData.settings.size() < 16) narv::g_BasicData.settings.resize(16);
  narv::g_BasicData.settings[15] = static_cast<int16_t>(dataVersion);
  narv::g_MapState.currentMapId = 1;
  narv::g_GameStateBlock.RunState = 1;
  narv::GameScene scene;
  scene.drawThisFrame = 0;
  for (auto _ : state) {
    narv::g_GameStateBlock.FrameStartMicros[0] = DxGetTickMicros();
    scene.UpdateFrame();
    benchmark::DoNotOptimize(narv::g_SystemState.frameCounter);
  }
}

void BM_EmptyFrameUpdate(benchmark::State& state) { RunUpdates(state, 231); }
void BM_EmptyFrameUpdateOlderData(benchmark::State& state) { RunUpdates(state, 230); }

BENCHMARK(BM_EmptyFrameUpdate);
BENCHMARK(BM_EmptyFrameUpdateOlderData);

}  // namespace

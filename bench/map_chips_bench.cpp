// One map-chip overwrite of a single water cell in the middle of a 200 x
// 200 map of water, so that every cell of the ring around it is reshaped:
// the goal is 20 µs for one overwrite with its neighbours.
#include <benchmark/benchmark.h>

#include "data/map_data.h"
#include "map/map_state.h"

namespace {

void BM_OverwriteChipAmongWater(benchmark::State& state) {
  narv::MapState m;
  m.currentMapId = 1;
  m.map.info.width = m.map.info.height = 200;
  m.map.ResetLayers(200, 200);
  m.tileAttributes.assign(64, 0);
  for (auto& column : m.map.layers[0]) column.assign(200, 304'444);
  int k = 0;
  for (auto _ : state) {
    // Alternately a plain tile and water again, so every pass reshapes.
    const int64_t chip = (k++ & 1) ? 2 : 40;
    benchmark::DoNotOptimize(m.OverwriteChips(0, 100, 100, 1, 1, chip));
  }
  benchmark::DoNotOptimize(m.map.layers[0][99][99]);
}
BENCHMARK(BM_OverwriteChipAmongWater);

void BM_OverwriteChipRectangle8x8(benchmark::State& state) {
  narv::MapState m;
  m.currentMapId = 1;
  m.map.info.width = m.map.info.height = 200;
  m.map.ResetLayers(200, 200);
  m.tileAttributes.assign(64, 0);
  int k = 0;
  for (auto _ : state) {
    const int64_t chip = (k++ & 1) ? 2 : 3;
    benchmark::DoNotOptimize(m.OverwriteChips(1, 50, 50, 8, 8, chip));
  }
}
BENCHMARK(BM_OverwriteChipRectangle8x8);

}  // namespace

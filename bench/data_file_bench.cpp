// The byte sum and the scrambler run over whole data files and saves of
// several megabytes at every load; a map change reads a whole map file item
// by item.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "data/map_data.h"
#include "data/scrambler.h"
#include "fixture/common_event_writer.h"
#include "fixture/map_writer.h"

namespace {

std::vector<uint8_t> FileBytes(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  return v;
}

void BM_ByteSum(benchmark::State& state) {
  const std::vector<uint8_t> bytes = FileBytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(narv::ByteSum(bytes.data(), 10, bytes.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ByteSum)->Arg(64 << 10)->Arg(8 << 20);

void BM_UnscrambleWithCheck(benchmark::State& state) {
  std::vector<uint8_t> bytes = FileBytes(static_cast<size_t>(state.range(0)));
  const uint8_t seeds[3] = {17, 99, 250};
  uint8_t check = 0;
  for (auto _ : state) {
    narv::ScrambleDataBuffer(bytes.data(), 10, bytes.size(), 3, seeds, -1, &check, nullptr);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UnscrambleWithCheck)->Arg(64 << 10)->Arg(8 << 20);

// A scrambled 200 x 200 map with `range(0)` events of one page of 40
// commands each, loaded from its bytes: the layers, the event fields, the
// command lists with their texts and the closing check.
std::vector<uint8_t> BusyMapFile(int events) {
  narv::fixture::MapFile map;
  map.width = map.height = 200;
  for (int layer = 0; layer < 3; ++layer) map.Fill(layer, 100'000 + layer);
  map.options.scrambled = true;
  map.options.seeds = {17, 99, 250};
  std::string lines;
  for (int i = 0; i < 10; ++i) {
    lines += "101 0 0 : A line of message text, about as long as a window holds\n";
    lines += "121 1000000 0 1 0\n";
    lines += "111 0 1 2 3\n";
    lines += "210 500001 16781346 7 8 : call\n";
  }
  const narv::EventCommandList commands = narv::fixture::CommandsFromLines(lines);
  for (int e = 0; e < events; ++e) {
    narv::fixture::MapEventSpec event;
    event.id = e;
    event.name = "event " + std::to_string(e);
    event.x = e % 200;
    event.y = e / 200;
    event.pages[0].graphicFile = "CharaChip/hero.png";
    event.pages[0].commands = commands;
    map.events.push_back(std::move(event));
  }
  return narv::fixture::EncodeMap(map);
}

void BM_LoadMapFile(benchmark::State& state) {
  const std::vector<uint8_t> bytes = BusyMapFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    narv::MapData map;
    if (!map.LoadBytes(bytes, "Busy.mps")) state.SkipWithError("the map did not load");
    benchmark::DoNotOptimize(map.events.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadMapFile)->Arg(0)->Arg(300);

}  // namespace

// The byte sum and the scrambler run over whole data files and saves of
// several megabytes at every load.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "data/data_file.h"
#include "data/scrambler.h"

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

}  // namespace

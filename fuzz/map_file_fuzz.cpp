// Feeds arbitrary bytes to the map-file reader and walks what it leaves.
// Nothing may crash, read out of bounds, leak or allocate for a size or
// count the input cannot hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "database_fuzz_support.h"
#include "data/map_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  narv::fuzz::PrepareOnce();
  narv::MapData map;
  try {
    map.LoadBytes(std::vector<uint8_t>(data, data + size), "Fuzz.mps");
  } catch (const narv::fuzz::Exited&) {
  }
  int64_t sum = 0;
  for (const auto& layer : map.layers) {
    for (const auto& column : layer) sum += static_cast<int64_t>(column.size());
  }
  for (const narv::MapEvent& e : map.events) {
    for (const narv::EventPage& p : e.pages) sum += static_cast<int64_t>(p.commands.size()) + p.commands.back().Code();
  }
  map.FindEventIndex(static_cast<int32_t>(sum));
  narv::ResetDataStreams();
  return 0;
}

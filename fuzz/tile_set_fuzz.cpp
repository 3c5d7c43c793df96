// Feeds arbitrary bytes to the tile-set reader and walks the tables it
// leaves. Nothing may crash, read out of bounds, leak or allocate for a
// count the input cannot hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "database_fuzz_support.h"
#include "data/tile_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  narv::fuzz::PrepareOnce();
  narv::TileSetList list;
  try {
    list.LoadBytes(std::vector<uint8_t>(data, data + size));
  } catch (const narv::fuzz::Exited&) {
  }
  int64_t sum = 0;
  for (const narv::TileSet& t : list.sets) {
    for (int32_t a : t.attributes) sum += a;
    for (uint8_t g : t.tags) sum += g;
    for (const std::string& name : t.imageFiles) sum += static_cast<int64_t>(name.size());
  }
  narv::ConvertTileChipNumber(static_cast<int>(sum % 64) - 40);
  narv::ResetDataStreams();
  return 0;
}

// Feeds arbitrary bytes to the reader of a database's type definitions
// (".project"), after a small valid value file of either version. Nothing
// may crash, read out of bounds, leak or allocate for a count the input
// cannot hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/scrambler.h"
#include "database_fuzz_support.h"

namespace {
// A plain value file of one type with an int and a string field and one row.
std::vector<uint8_t> Values(uint8_t version) {
  std::vector<uint8_t> v(10, 0);
  const char word[] = "NARV";
  for (int i = 0; i < 4; ++i) v[narv::kDataFileHeader.wordOffsets[static_cast<size_t>(i)]] = static_cast<uint8_t>(word[i]);
  v[narv::kDataFileHeader.typeOffset] = 'M';
  v[narv::kDataFileHeader.utf8Offset] = 'U';
  const uint8_t body[] = {version, 1, 0, 0, 0,  0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 2, 0, 0, 0, 0xE8, 3, 0, 0,
                          0xD0, 7, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 'a', 0, version};
  v.insert(v.end(), body, body + sizeof body);
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  narv::fuzz::PrepareOnce();
  const std::vector<uint8_t> input(data, data + size);
  // The oldest version ends every definition after its description.
  narv::fuzz::LoadAndWalk(Values(size > 0 && (data[0] & 1) ? 0xC0 : 0xC2), input);
  return 0;
}

// Feeds arbitrary bytes to the reader of a database's value file (".dat")
// and, as save data, to the reader of stored tables. Nothing may crash, read
// out of bounds, leak or allocate for a count the input cannot hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "database_fuzz_support.h"

namespace {
// A one-type definition file, so that the values are walked with names.
std::vector<uint8_t> Project() {
  // One type "T" without fields or data, an empty description and empty
  // option, text, list and default counts.
  std::vector<uint8_t> bytes = {1, 0, 0, 0, 2, 0, 0, 0, 'T', 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  bytes.resize(bytes.size() + 20, 0);
  return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  narv::fuzz::PrepareOnce();
  const std::vector<uint8_t> input(data, data + size);
  narv::fuzz::LoadAndWalk(input, Project());

  narv::SaveReader in(input);
  in.SetTextIsUtf8(size > 0 && (data[0] & 1));
  for (int i = 0; i < 8 && !in.Failed(); ++i) {
    narv::DbTable table;
    if (!table.Read(in)) break;
  }
  narv::ResetDataStreams();
  return 0;
}

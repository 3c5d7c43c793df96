// Feeds arbitrary bytes to the LZ and Huffman decoders (the first byte picks
// one). Neither may read beyond its stream nor write beyond its output.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/archive_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool huffman = data[0] & 1;
  const uint8_t* stream = data + 1;
  const size_t n = size - 1;
  const int64_t promised = huffman ? narv::HuffmanDecodedSize(stream, n) : narv::LzDecodedSize(stream, n);
  // Outputs are allocated to the size the stream promises, as the reader
  // does, within a bound; a smaller room must be refused, not overrun.
  if (promised < 0 || promised > (1 << 20)) return 0;
  for (size_t room : {static_cast<size_t>(promised), static_cast<size_t>(promised) / 2}) {
    std::vector<uint8_t> out(room);
    if (huffman) {
      narv::HuffmanDecode(stream, n, out.data(), out.size());
    } else {
      narv::LzDecode(stream, n, out.data(), out.size());
    }
  }
  return 0;
}

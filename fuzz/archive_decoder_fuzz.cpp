// Feeds arbitrary bytes to the LZ and Huffman decoders (the first byte picks
// one). Neither may read beyond its stream nor write beyond its output. An
// LZ head, as long as the rest of the first byte says, writes no more than
// it is asked for and agrees with the whole decode wherever that succeeds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
  std::vector<uint8_t> whole;
  for (size_t room : {static_cast<size_t>(promised), static_cast<size_t>(promised) / 2}) {
    std::vector<uint8_t> out(room);
    if (huffman) {
      narv::HuffmanDecode(stream, n, out.data(), out.size());
    } else if (narv::LzDecode(stream, n, out.data(), out.size()) == promised) {
      whole = out;
    }
  }
  if (huffman) return 0;
  const size_t want = std::min<size_t>(data[0] >> 1, static_cast<size_t>(promised));
  std::vector<uint8_t> head(want);
  const int64_t got = narv::LzDecodeHead(stream, n, head.data(), want);
  if (!whole.empty() && (got != static_cast<int64_t>(want) || !std::equal(head.begin(), head.end(), whole.begin()))) {
    std::abort();
  }
  return 0;
}

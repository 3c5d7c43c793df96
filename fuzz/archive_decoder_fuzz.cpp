// Feeds arbitrary bytes to the LZ and Huffman decoders (the first byte picks
// one). Neither may read beyond its stream nor write beyond its output. A
// head, as long as the rest of the first byte says, writes no more than it
// is asked for and agrees with the whole decode wherever that succeeds; an
// LZ head does so from the start of its stream alone, as the archive reader
// takes it, and a Huffman head from the whole stream.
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
  bool decoded = false;
  for (size_t room : {static_cast<size_t>(promised), static_cast<size_t>(promised) / 2}) {
    std::vector<uint8_t> out(room);
    const int64_t got = huffman ? narv::HuffmanDecode(stream, n, out.data(), out.size())
                                : narv::LzDecode(stream, n, out.data(), out.size());
    if (got == promised && !decoded) {
      whole = out;
      decoded = true;
    }
  }
  const size_t want = std::min<size_t>(data[0] >> 1, static_cast<size_t>(promised));
  // Room for one byte more than asked for, which must stay as it is.
  std::vector<uint8_t> head(want + 1, 0xA5);
  const int64_t got = huffman ? narv::HuffmanDecodeHead(stream, n, head.data(), want)
                              : narv::LzDecodeHeadFromStart(stream, std::min(n, narv::LzHeadInput(want)), n,
                                                            head.data(), want);
  if (head[want] != 0xA5) std::abort();
  if (decoded && (got != static_cast<int64_t>(want) || !std::equal(head.begin(), head.begin() + want, whole.begin()))) {
    std::abort();
  }
  return 0;
}

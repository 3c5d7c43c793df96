#include "data/archive_codec.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace narv {
namespace {

const uint32_t* CrcTable() {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table.data();
}

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ---- Huffman -----------------------------------------------------------------

constexpr int kLeaves = 256;
constexpr int kNodes = 511;
constexpr int kRoot = 510;

// Header fields: most significant bit first, each byte from bit 7 down.
class HeaderBits {
 public:
  HeaderBits(const uint8_t* p, size_t size) : p_(p), size_(size) {}
  bool Take(int count, uint64_t* out) {
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
      if (bit_ >= size_ * 8) return false;
      v = (v << 1) | ((p_[bit_ >> 3] >> (7 - (bit_ & 7))) & 1);
      ++bit_;
    }
    *out = v;
    return true;
  }
  size_t NextByte() const { return (bit_ + 7) >> 3; }

 private:
  const uint8_t* p_;
  size_t size_;
  size_t bit_ = 0;
};

struct HuffmanHeader {
  uint64_t outputSize = 0;
  size_t bodyStart = 0;
  std::array<uint16_t, kLeaves> weights{};
};

bool ReadSizeField(HeaderBits& bits, uint64_t* out) {
  uint64_t count;
  return bits.Take(6, &count) && bits.Take(static_cast<int>(count) + 1, out);
}

bool ReadHuffmanHeader(const uint8_t* stream, size_t size, HuffmanHeader* h, bool weightsToo) {
  HeaderBits bits(stream, size);
  uint64_t bodySize;
  if (!ReadSizeField(bits, &h->outputSize) || !ReadSizeField(bits, &bodySize)) return false;
  if (!weightsToo) return true;
  uint16_t prev = 0;
  for (int i = 0; i < kLeaves; ++i) {
    uint64_t k, sign, magnitude;
    if (!bits.Take(3, &k) || !bits.Take(1, &sign) || !bits.Take(static_cast<int>(k) * 2 + 2, &magnitude)) return false;
    const auto m = static_cast<uint16_t>(magnitude);
    if (i == 0) {
      prev = m;
    } else {
      prev = sign ? static_cast<uint16_t>(prev - m) : static_cast<uint16_t>(prev + m);
    }
    h->weights[i] = prev;
  }
  h->bodyStart = bits.NextByte();
  return h->bodyStart <= size;
}

// Children of the inner nodes 256..510: [node - 256][bit].
using HuffmanTree = std::array<std::array<uint16_t, 2>, kNodes - kLeaves>;

// Each new node joins the two lightest nodes without a parent, the lower
// number first on equal weights; the lightest is the child for bit 0. The
// leaves are taken in that order from a sorted list and the new nodes in
// the order they are made: their weights never fall and their numbers
// rise, so the lighter of the two lists' fronts is the lightest of all.
void BuildTree(const std::array<uint16_t, kLeaves>& weights, HuffmanTree* tree) {
  std::array<uint16_t, kLeaves> leaves;
  for (int i = 0; i < kLeaves; ++i) leaves[i] = static_cast<uint16_t>(i);
  std::stable_sort(leaves.begin(), leaves.end(), [&](uint16_t a, uint16_t b) { return weights[a] < weights[b]; });
  std::array<uint32_t, kNodes> weight;
  for (int i = 0; i < kLeaves; ++i) weight[i] = weights[i];
  int leaf = 0, inner = kLeaves;
  for (int n = kLeaves; n < kNodes; ++n) {
    auto take = [&] {
      // On equal weights the leaf has the lower number.
      if (leaf < kLeaves && (inner == n || weight[leaves[leaf]] <= weight[inner])) return int{leaves[leaf++]};
      return inner++;
    };
    const int a = take();
    const int b = take();
    weight[n] = weight[a] + weight[b];
    (*tree)[n - kLeaves] = {static_cast<uint16_t>(a), static_cast<uint16_t>(b)};
  }
}

// Body bits come from bit 0 up of each byte. Past the body's end the reader
// supplies zero bits and counts them, so a stream that runs short is found
// out after decoding.
class BodyBits {
 public:
  BodyBits(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}
  void Refill() {
    if (end_ - p_ >= 8) {
      uint64_t w;
      std::memcpy(&w, p_, 8);
      buf_ |= w << nbits_;
      p_ += (63 - nbits_) >> 3;
      nbits_ |= 56;
      return;
    }
    while (nbits_ <= 56) {
      if (p_ < end_) {
        buf_ |= uint64_t(*p_++) << nbits_;
      } else {
        padding_ += 8;
      }
      nbits_ += 8;
    }
  }
  uint64_t Peek() const { return buf_; }
  int Available() const { return nbits_; }
  void Skip(int n) {
    buf_ >>= n;
    nbits_ -= n;
  }
  bool RanShort() const { return padding_ > static_cast<uint64_t>(nbits_); }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t buf_ = 0;
  int nbits_ = 0;
  uint64_t padding_ = 0;
};

// Follows the tree from `node` bit by bit down to a leaf: the byte it codes.
inline uint8_t WalkToLeaf(const HuffmanTree& tree, BodyBits& bits, unsigned node) {
  while (node >= kLeaves) {
    if (bits.Available() == 0) bits.Refill();
    node = tree[node - kLeaves][bits.Peek() & 1];
    bits.Skip(1);
  }
  return static_cast<uint8_t>(node);
}

constexpr int kTableBits = 12;
constexpr uint32_t kTableSize = uint32_t{1} << kTableBits;
// Below this the table would cost more to build than it saves.
constexpr size_t kTableMinOutput = 512;

// What the next kTableBits bits say: one or two whole codes (their bytes
// in `bytes`, the first in the low byte, `length` bits together), or, when
// the first code is longer, the inner node those bits reach (count 0, the
// node in `bytes`, `length` kTableBits).
struct TableEntry {
  uint16_t bytes;
  uint8_t length;
  uint8_t count;
};

void BuildTable(const HuffmanTree& tree, TableEntry* table) {
  // The codes of the tree's first kTableBits levels, each filling every
  // entry whose low bits it is.
  struct Pending {
    uint16_t node;
    uint8_t depth;
    uint16_t code;
  };
  Pending stack[kTableBits + 2];
  int top = 0;
  stack[top++] = {static_cast<uint16_t>(kRoot), 0, 0};
  while (top > 0) {
    const Pending p = stack[--top];
    if (p.node < kLeaves || p.depth == kTableBits) {
      const TableEntry e{p.node, p.depth, static_cast<uint8_t>(p.node < kLeaves ? 1 : 0)};
      for (uint32_t v = p.code; v < kTableSize; v += uint32_t{1} << p.depth) table[v] = e;
      continue;
    }
    const auto& children = tree[p.node - kLeaves];
    const auto depth = static_cast<uint8_t>(p.depth + 1);
    stack[top++] = {children[0], depth, p.code};
    stack[top++] = {children[1], depth, static_cast<uint16_t>(p.code | (1u << p.depth))};
  }
  // A second code joins the first where the bits after it hold it whole.
  // The bits after the first code index an entry below this one, which
  // going downwards still holds one code.
  for (uint32_t v = kTableSize; v-- > 0;) {
    TableEntry& e = table[v];
    if (e.count != 1) continue;
    const TableEntry& next = table[v >> e.length];
    if (next.count != 1 || next.length > kTableBits - e.length) continue;
    e.bytes = static_cast<uint16_t>(e.bytes | next.bytes << 8);
    e.length = static_cast<uint8_t>(e.length + next.length);
    e.count = 2;
  }
}

}  // namespace

uint32_t Crc32(const void* bytes, size_t count) {
  const uint32_t* t = CrcTable();
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) c = t[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

ArchiveKey MakeArchiveKey(std::string_view keyString) {
  std::string padded(keyString);
  if (padded.size() < 4) padded.append(kArchiveDefaultKeyString);
  std::vector<uint8_t> even, odd;
  for (size_t i = 0; i < padded.size(); ++i) (i % 2 ? odd : even).push_back(static_cast<uint8_t>(padded[i]));
  const uint32_t c0 = Crc32(even.data(), even.size());
  const uint32_t c1 = Crc32(odd.data(), odd.size());
  return {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c0 >> 16),
          static_cast<uint8_t>(c0 >> 24), static_cast<uint8_t>(c1), static_cast<uint8_t>(c1 >> 8),
          static_cast<uint8_t>(c1 >> 16)};
}

void ArchiveXor(void* buffer, size_t count, uint64_t keyPosition, const ArchiveKey& key) {
  auto* p = static_cast<uint8_t*>(buffer);
  unsigned k = static_cast<unsigned>(keyPosition % 7);
  // 56 bytes hold the key eight times, so whole words line up with it.
  constexpr size_t kSpan = 56;
  if (count >= kSpan * 2) {
    uint8_t pattern[kSpan];
    for (size_t i = 0; i < kSpan; ++i) pattern[i] = key[(k + i) % 7];
    uint64_t words[kSpan / 8];
    std::memcpy(words, pattern, kSpan);
    size_t i = 0;
    for (; i + kSpan <= count; i += kSpan) {
      for (size_t w = 0; w < kSpan / 8; ++w) {
        uint64_t v;
        std::memcpy(&v, p + i + w * 8, 8);
        v ^= words[w];
        std::memcpy(p + i + w * 8, &v, 8);
      }
    }
    p += i;
    count -= i;  // whole spans keep the key position mod 7
  }
  for (size_t i = 0; i < count; ++i) {
    p[i] ^= key[k];
    k = k == 6 ? 0 : k + 1;
  }
}

int64_t LzDecodedSize(const uint8_t* stream, size_t size) {
  if (!stream || size < 9) return -1;
  return ReadU32(stream);
}

namespace {

// Decodes the first `want` bytes of the `total` the stream promises (all of
// them when `want` is `total`): a head stops once it has them, and only a
// whole decode must find the stream ending where its output does.
// Only the first `have` of the stream's `size` bytes are at hand; a whole
// decode needs every byte the stream says it stores.
int64_t LzDecodeUpTo(const uint8_t* stream, size_t have, size_t size, uint8_t* out, size_t want) {
  const size_t total = ReadU32(stream);
  const size_t stored = ReadU32(stream + 4);
  const uint8_t esc = stream[8];
  if (stored < 9 || stored > size || want > total || (want > 0 && !out)) return -1;
  const bool head = want < total;
  if (!head && have < stored) return -1;
  // A token needs at most two bytes of input for each byte it writes, and
  // six for the four a match writes at least: a head of `want` bytes ends
  // within the first LzHeadInput(want) bytes.
  const uint8_t* p = stream + 9;
  const uint8_t* const end = stream + std::min(stored, have);
  size_t o = 0;
  while (p < end) {
    if (head && o >= want) return static_cast<int64_t>(want);
    const auto* hit = static_cast<const uint8_t*>(std::memchr(p, esc, static_cast<size_t>(end - p)));
    const size_t run = static_cast<size_t>((hit ? hit : end) - p);
    if (run > total - o) return -1;
    if (run > 0 && o < want) std::memcpy(out + o, p, std::min(run, want - o));
    o += run;
    p += run;
    if (!hit) break;
    if (head && o >= want) return static_cast<int64_t>(want);
    if (++p >= end) return -1;
    unsigned c = *p++;
    if (c == esc) {
      if (o >= total) return -1;
      out[o++] = esc;
      continue;
    }
    if (c > esc) --c;
    size_t length = c >> 3;
    if (c & 4) {
      if (p >= end) return -1;
      length |= size_t(*p++) << 5;
    }
    length += 4;
    const unsigned distanceBytes = (c & 3) + 1;
    if (distanceBytes > 3 || static_cast<size_t>(end - p) < distanceBytes) return -1;
    size_t distance = 0;
    for (unsigned i = 0; i < distanceBytes; ++i) distance |= size_t(p[i]) << (8 * i);
    p += distanceBytes;
    distance += 1;
    if (distance > o || length > total - o) return -1;
    if (head) length = std::min(length, want - o);
    uint8_t* dst = out + o;
    const uint8_t* src = dst - distance;
    o += length;
    if (distance >= length) {
      std::memcpy(dst, src, length);
    } else if (distance == 1) {
      std::memset(dst, *src, length);
    } else {
      // The copied bytes repeat every `distance` bytes: each pass copies
      // everything written so far from the match's start, doubling it.
      while (length > 0) {
        const size_t chunk = std::min(static_cast<size_t>(dst - src), length);
        std::memcpy(dst, src, chunk);
        dst += chunk;
        length -= chunk;
      }
    }
  }
  if (head) return o >= want ? static_cast<int64_t>(want) : -1;
  return o == total ? static_cast<int64_t>(total) : -1;
}

}  // namespace

int64_t LzDecode(const uint8_t* stream, size_t size, uint8_t* out, size_t outSize) {
  if (!stream || size < 9) return -1;
  const size_t total = ReadU32(stream);
  if (total > outSize) return -1;
  return LzDecodeUpTo(stream, size, size, out, total);
}

int64_t LzDecodeHead(const uint8_t* stream, size_t size, uint8_t* out, size_t n) {
  return LzDecodeHeadFromStart(stream, size, size, out, n);
}

int64_t LzDecodeHeadFromStart(const uint8_t* stream, size_t have, size_t size, uint8_t* out, size_t n) {
  if (!stream || have > size || have < 9) return -1;
  return LzDecodeUpTo(stream, have, size, out, std::min<size_t>(n, ReadU32(stream)));
}

int64_t HuffmanDecodedSize(const uint8_t* stream, size_t size) {
  HuffmanHeader h;
  if (!stream || !ReadHuffmanHeader(stream, size, &h, false) || h.outputSize > uint64_t(INT64_MAX)) return -1;
  return static_cast<int64_t>(h.outputSize);
}

int64_t HuffmanDecodeHead(const uint8_t* stream, size_t size, uint8_t* out, size_t n) {
  HuffmanHeader h;
  if (!stream || !ReadHuffmanHeader(stream, size, &h, true)) return -1;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(n, h.outputSize));
  if (want > 0 && !out) return -1;
  HuffmanTree tree;
  BuildTree(h.weights, &tree);
  BodyBits bits(stream + h.bodyStart, stream + size);
  for (size_t o = 0; o < want; ++o) {
    out[o] = WalkToLeaf(tree, bits, kRoot);
  }
  return bits.RanShort() ? -1 : static_cast<int64_t>(want);
}

int64_t HuffmanDecode(const uint8_t* stream, size_t size, uint8_t* out, size_t outSize) {
  HuffmanHeader h;
  if (!stream || !ReadHuffmanHeader(stream, size, &h, true)) return -1;
  if (h.outputSize > outSize || (h.outputSize > 0 && !out)) return -1;
  const size_t total = static_cast<size_t>(h.outputSize);
  HuffmanTree tree;
  BuildTree(h.weights, &tree);
  BodyBits bits(stream + h.bodyStart, stream + size);
  size_t o = 0;
  // Outputs beyond a few hundred bytes look the next bits up in a table;
  // decoding goes on bit by bit below a node the table leaves inner, and for
  // the last few bytes.
  if (total >= kTableMinOutput) {
    TableEntry table[kTableSize];
    BuildTable(tree, table);
    constexpr uint64_t kMask = kTableSize - 1;
    // A refill leaves at least 56 bits: enough for four look-ups the table
    // answers whole, so those need no check in between; each writes two
    // bytes, of which the second may be overwritten by the next.
    constexpr int kRun = 4;
    static_assert(kRun * kTableBits <= 56);
    while (total - o >= kRun * 2) {
      if (bits.Available() < kRun * kTableBits) bits.Refill();
      TableEntry e;
      int n = 0;
      for (; n < kRun; ++n) {
        e = table[bits.Peek() & kMask];
        if (e.count == 0) break;
        bits.Skip(e.length);
        out[o] = static_cast<uint8_t>(e.bytes);
        out[o + 1] = static_cast<uint8_t>(e.bytes >> 8);
        o += e.count;
      }
      if (n == kRun) continue;
      bits.Skip(e.length);
      out[o++] = WalkToLeaf(tree, bits, e.bytes);
    }
  }
  for (; o < total; ++o) {
    out[o] = WalkToLeaf(tree, bits, kRoot);
  }
  return bits.RanShort() ? -1 : static_cast<int64_t>(total);
}

}  // namespace narv

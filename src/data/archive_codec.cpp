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
// number first on equal weights; the lightest is the child for bit 0.
void BuildTree(const std::array<uint16_t, kLeaves>& weights, HuffmanTree* tree) {
  std::array<uint64_t, kNodes> weight{};
  std::array<bool, kNodes> hasParent{};
  for (int i = 0; i < kLeaves; ++i) weight[i] = weights[i];
  for (int n = kLeaves; n < kNodes; ++n) {
    int a = -1, b = -1;
    for (int i = 0; i < n; ++i) {
      if (hasParent[i]) continue;
      if (a < 0 || weight[i] < weight[a]) {
        b = a;
        a = i;
      } else if (b < 0 || weight[i] < weight[b]) {
        b = i;
      }
    }
    weight[n] = weight[a] + weight[b];
    hasParent[a] = hasParent[b] = true;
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

constexpr int kTableBits = 12;
struct TableEntry {
  uint16_t node;
  uint8_t length;
};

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

int64_t LzDecode(const uint8_t* stream, size_t size, uint8_t* out, size_t outSize) {
  if (!stream || size < 9) return -1;
  const size_t total = ReadU32(stream);
  const size_t stored = ReadU32(stream + 4);
  const uint8_t esc = stream[8];
  if (stored < 9 || stored > size || total > outSize || (total > 0 && !out)) return -1;
  const uint8_t* p = stream + 9;
  const uint8_t* const end = stream + stored;
  size_t o = 0;
  while (p < end) {
    const auto* hit = static_cast<const uint8_t*>(std::memchr(p, esc, static_cast<size_t>(end - p)));
    const size_t run = static_cast<size_t>((hit ? hit : end) - p);
    if (run > total - o) return -1;
    if (run > 0) std::memcpy(out + o, p, run);
    o += run;
    p += run;
    if (!hit) break;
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
  return o == total ? static_cast<int64_t>(total) : -1;
}

int64_t HuffmanDecodedSize(const uint8_t* stream, size_t size) {
  HuffmanHeader h;
  if (!stream || !ReadHuffmanHeader(stream, size, &h, false) || h.outputSize > uint64_t(INT64_MAX)) return -1;
  return static_cast<int64_t>(h.outputSize);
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
  // Long outputs look the next bits up in a table: the deepest node on the
  // way from the root within kTableBits bits; decoding goes on bit by bit
  // below a node the table leaves inner.
  if (total >= 4096) {
    std::vector<TableEntry> table(size_t{1} << kTableBits);
    for (uint32_t v = 0; v < table.size(); ++v) {
      unsigned node = kRoot, length = 0;
      while (node >= kLeaves && length < kTableBits) node = tree[node - kLeaves][(v >> length++) & 1];
      table[v] = {static_cast<uint16_t>(node), static_cast<uint8_t>(length)};
    }
    constexpr uint64_t kMask = (uint64_t{1} << kTableBits) - 1;
    // A refill leaves at least 56 bits: enough for four codes the table
    // answers whole, so those need no check in between.
    constexpr int kRun = 4;
    static_assert(kRun * kTableBits <= 56);
    while (o < total) {
      if (bits.Available() < kRun * kTableBits) bits.Refill();
      if (total - o >= kRun) {
        int n = 0;
        for (; n < kRun; ++n) {
          const TableEntry e = table[bits.Peek() & kMask];
          if (e.node >= kLeaves) break;
          bits.Skip(e.length);
          out[o++] = static_cast<uint8_t>(e.node);
        }
        if (n == kRun) continue;
        if (bits.Available() < kTableBits) bits.Refill();
      }
      const TableEntry e = table[bits.Peek() & kMask];
      bits.Skip(e.length);
      unsigned node = e.node;
      while (node >= kLeaves) {
        if (bits.Available() == 0) bits.Refill();
        node = tree[node - kLeaves][bits.Peek() & 1];
        bits.Skip(1);
      }
      out[o++] = static_cast<uint8_t>(node);
    }
  } else {
    for (; o < total; ++o) {
      unsigned node = kRoot;
      while (node >= kLeaves) {
        if (bits.Available() == 0) bits.Refill();
        node = tree[node - kLeaves][bits.Peek() & 1];
        bits.Skip(1);
      }
      out[o] = static_cast<uint8_t>(node);
    }
  }
  return bits.RanShort() ? -1 : static_cast<int64_t>(total);
}

}  // namespace narv

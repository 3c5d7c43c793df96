#include "data/archive_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <vector>

#include "fixture/archive_writer.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Random(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<uint8_t>(rng() % alphabet);
  return b;
}

// Byte v occurs as often as the v-th Fibonacci number, shuffled: the codes
// run from one bit to over twenty, past what one look-up of the decoder's
// table answers.
Bytes SkewedCounts() {
  Bytes b;
  uint32_t f0 = 1, f1 = 1;
  for (int v = 0; v < 24; ++v) {
    b.insert(b.end(), f0, static_cast<uint8_t>(v));
    const uint32_t next = f0 + f1;
    f0 = f1;
    f1 = next;
  }
  std::shuffle(b.begin(), b.end(), std::mt19937(5));
  return b;
}

TEST(ArchiveCodecTest, Crc32GivesZlibsAnswers) {
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
  for (size_t n : {1, 7, 255, 4096, 100003}) {
    const Bytes b = Random(n, static_cast<uint32_t>(n));
    EXPECT_EQ(Crc32(b.data(), b.size()), crc32(0, b.data(), static_cast<uInt>(b.size()))) << n;
  }
}

TEST(ArchiveCodecTest, KeysComeFromTheCrcsOfEvenAndOddBytes) {
  auto expected = [](const std::string& s) {
    std::string even, odd;
    for (size_t i = 0; i < s.size(); ++i) (i % 2 ? odd : even) += s[i];
    const uint32_t c0 = crc32(0, reinterpret_cast<const Bytef*>(even.data()), static_cast<uInt>(even.size()));
    const uint32_t c1 = crc32(0, reinterpret_cast<const Bytef*>(odd.data()), static_cast<uInt>(odd.size()));
    return ArchiveKey{uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c0 >> 16), uint8_t(c0 >> 24),
                      uint8_t(c1), uint8_t(c1 >> 8), uint8_t(c1 >> 16)};
  };
  EXPECT_EQ(MakeArchiveKey("abc"), expected("abcQPLMTKWZ")) << "3 bytes are padded with the default letters";
  EXPECT_EQ(MakeArchiveKey("abcd"), expected("abcd")) << "4 bytes are not";
  EXPECT_EQ(MakeArchiveKey(""), MakeArchiveKey(kArchiveDefaultKeyString));
  EXPECT_NE(MakeArchiveKey("abcd"), MakeArchiveKey("abce"));
}

TEST(ArchiveCodecTest, XorUsesTheKeyByteOfEachPosition) {
  const ArchiveKey key = {1, 2, 4, 8, 16, 32, 64};
  Bytes b(10, 0);
  ArchiveXor(b.data(), b.size(), 12, key);
  EXPECT_EQ(b, (Bytes{32, 64, 1, 2, 4, 8, 16, 32, 64, 1})) << "key bytes 5, 6, 0, 1, ...";
  // The word-wide path gives the same bytes as the byte loop at every
  // alignment, and coding twice restores the data.
  const Bytes data = Random(1000, 5);
  for (uint64_t pos : {0ull, 3ull, 6ull, 1ull << 40}) {
    Bytes wide = data, narrow = data;
    ArchiveXor(wide.data(), wide.size(), pos, key);
    for (size_t i = 0; i < narrow.size(); i += 10) {
      ArchiveXor(narrow.data() + i, std::min<size_t>(10, narrow.size() - i), pos + i, key);
    }
    EXPECT_EQ(wide, narrow) << pos;
    ArchiveXor(wide.data(), wide.size(), pos, key);
    EXPECT_EQ(wide, data) << pos;
  }
}

Bytes LzStream(uint32_t size, uint8_t esc, const Bytes& body) {
  Bytes s;
  test::PutLe32(s, size);
  test::PutLe32(s, static_cast<uint32_t>(9 + body.size()));
  s.push_back(esc);
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

Bytes DecodeLz(const Bytes& s, size_t room) {
  Bytes out(room, 0xEE);
  const int64_t n = LzDecode(s.data(), s.size(), out.data(), out.size());
  if (n < 0) return {0xDE, 0xAD};
  out.resize(static_cast<size_t>(n));
  return out;
}

TEST(ArchiveCodecTest, LzEscapesAndMatches) {
  EXPECT_EQ(DecodeLz(LzStream(1, 0x7F, {0x7F, 0x7F}), 1), Bytes{0x7F}) << "escape twice: the escape byte";
  // 0x41, then a match of length 6 at distance 1: c = (2 << 3) | 0, below the escape.
  EXPECT_EQ(DecodeLz(LzStream(7, 0x7F, {0x41, 0x7F, 0x10, 0x00}), 7), Bytes(7, 0x41));
  // A code at or above the escape is written one higher.
  EXPECT_EQ(DecodeLz(LzStream(7, 0x05, {0x41, 0x05, 0x11, 0x00}), 7), Bytes(7, 0x41));
  // Bit 2: one more length byte; length ((c >> 3) | (v << 5)) + 4.
  EXPECT_EQ(DecodeLz(LzStream(1 + 4 + 32, 0xFF, {0x41, 0xFF, 0x04, 0x01, 0x00}), 100).size(), 37u);
  // A two-byte distance: the match starts 258 bytes back.
  Bytes body;
  for (int i = 0; i < 258; ++i) body.push_back(static_cast<uint8_t>(i % 200));
  body.insert(body.end(), {0xFF, 0x01, 0x01, 0x01});
  const Bytes out = DecodeLz(LzStream(262, 0xFF, body), 262);
  ASSERT_EQ(out.size(), 262u);
  EXPECT_EQ(Bytes(out.begin() + 258, out.end()), Bytes(out.begin(), out.begin() + 4));
}

TEST(ArchiveCodecTest, DamagedLzStreamsFailWithinTheirBounds) {
  const struct {
    const char* why;
    Bytes stream;
    size_t room;
  } cases[] = {
      {"distance before the start", LzStream(6, 0xFF, {0x41, 0xFF, 0x00, 0x05}), 6},
      {"distance size code 3", LzStream(8, 0xFF, {0x41, 0xFF, 0x03, 0, 0, 0, 0}), 8},
      {"match past the promised size", LzStream(3, 0xFF, {0x41, 0xFF, 0x10, 0x00}), 64},
      {"body ends inside a match", LzStream(7, 0xFF, {0x41, 0xFF}), 7},
      {"body ends before the promised size", LzStream(9, 0xFF, {0x41}), 9},
      {"promised more than the output holds", LzStream(100, 0xFF, {0x41}), 10},
      {"stored size beyond the stream", Bytes{1, 0, 0, 0, 200, 0, 0, 0, 0xFF, 0x41}, 10},
      {"header cut short", Bytes{1, 0, 0, 0, 10}, 10},
  };
  for (const auto& c : cases) {
    Bytes out(c.room + 16, 0xEE);
    EXPECT_EQ(LzDecode(c.stream.data(), c.stream.size(), out.data(), c.room), -1) << c.why;
    for (size_t i = c.room; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << c.why << ": wrote past the output";
  }
}

// A head decodes the bytes asked for and stops: damage after them goes
// unseen, damage before them fails, and nothing is written past them.
TEST(ArchiveCodecTest, AnLzHeadStopsAfterTheBytesAskedFor) {
  // "AB", a match of length 6 at distance 2, then "C" and an escape with
  // nothing after it.
  const Bytes stream = LzStream(10, 0x7F, {0x41, 0x42, 0x7F, 0x10, 0x01, 0x43, 0x7F});
  const struct {
    size_t n;
    int64_t answer;
    const char* want;
  } cases[] = {
      {0, 0, ""},          {1, 1, "A"},          {2, 2, "AB"},         {5, 5, "ABABA"},
      {8, 8, "ABABABAB"},  {9, 9, "ABABABABC"}, {10, -1, nullptr},   {64, -1, nullptr},
  };
  for (const auto& c : cases) {
    Bytes out(c.n + 8, 0xEE);
    EXPECT_EQ(LzDecodeHead(stream.data(), stream.size(), out.data(), c.n), c.answer) << c.n;
    if (c.want) {
      EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(c.n)), c.want) << c.n;
    }
    for (size_t i = c.n; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << c.n << ": wrote past the head";
  }
  EXPECT_EQ(LzDecode(stream.data(), stream.size(), std::vector<uint8_t>(10).data(), 10), -1) << "whole, it fails";
  const Bytes before = LzStream(6, 0xFF, {0x41, 0xFF, 0x00, 0x05});
  Bytes out(6);
  EXPECT_EQ(LzDecodeHead(before.data(), before.size(), out.data(), 3), -1) << "a match before the start";
  const Bytes shortStream = LzStream(3, 0xFF, {0x41, 0x42, 0x43});
  EXPECT_EQ(LzDecodeHead(shortStream.data(), shortStream.size(), out.data(), 6), 3) << "fewer promised than asked";
}

// The LZ stream's first LzHeadInput(n) bytes hold its head of n bytes,
// whatever tokens it is made of; fewer may not, and then the head fails.
TEST(ArchiveCodecTest, AnLzHeadNeedsOnlyTheStartOfItsStream) {
  // Escaped escapes (two bytes for one) and short matches, the costliest
  // tokens a head can meet.
  Bytes tokens;
  for (int i = 0; i < 40; ++i) {
    tokens.insert(tokens.end(), {0x7F, 0x7F});                     // one 0x7F
    if (i % 3 == 0) tokens.insert(tokens.end(), {0x7F, 0x00, 0x00});  // a match of 4 at distance 1
  }
  size_t total = 0;
  for (int i = 0; i < 40; ++i) total += 1 + (i % 3 == 0 ? 4 : 0);
  const Bytes stream = LzStream(static_cast<uint32_t>(total), 0x7F, tokens);
  Bytes whole(total);
  ASSERT_EQ(LzDecode(stream.data(), stream.size(), whole.data(), total), static_cast<int64_t>(total));
  for (const size_t n : {size_t{1}, size_t{4}, size_t{9}, size_t{30}, total}) {
    Bytes out(n + 4, 0xEE);
    const size_t have = std::min(stream.size(), LzHeadInput(n));
    EXPECT_EQ(LzDecodeHeadFromStart(stream.data(), have, stream.size(), out.data(), n), static_cast<int64_t>(n)) << n;
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<long>(n), whole.begin())) << n;
    for (size_t i = n; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << n;
  }
  Bytes out(30);
  EXPECT_EQ(LzDecodeHeadFromStart(stream.data(), 20, stream.size(), out.data(), 30), -1) << "too little of it";
  EXPECT_EQ(LzDecodeHeadFromStart(stream.data(), 20, stream.size(), out.data(), total), -1)
      << "a whole decode needs the whole stream";
  EXPECT_EQ(LzDecodeHeadFromStart(stream.data(), stream.size(), stream.size() - 1, out.data(), 4), -1)
      << "a stored size beyond the stream";
}

TEST(ArchiveCodecTest, EqualWeightsGiveEightBitCodes) {
  // Header: size 256 (c = 8, 9 bits), body size 256 (9 bits); then 256
  // weights: the first 5 (k 1, magnitude 4 bits), the rest +0 (k 0, 2 bits).
  std::vector<bool> bits;
  auto put = [&](uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
  };
  put(8, 6), put(256, 9), put(8, 6), put(256, 9);
  put(1, 3), put(0, 1), put(5, 4);
  for (int i = 1; i < 256; ++i) put(0, 3), put(0, 1), put(0, 2);
  Bytes s((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) s[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  // With equal weights the pairs join in number order, so byte value v has
  // the code of v's bits from the top down; the body bits go from bit 0 up.
  for (int v = 0; v < 256; ++v) {
    uint8_t code = 0;
    for (int b = 0; b < 8; ++b) code |= static_cast<uint8_t>(((v >> (7 - b)) & 1) << b);
    s.push_back(code);
  }
  Bytes out(256);
  ASSERT_EQ(HuffmanDecodedSize(s.data(), s.size()), 256);
  ASSERT_EQ(HuffmanDecode(s.data(), s.size(), out.data(), out.size()), 256);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(out[v], v);
  // A head needs the header and its own codes alone: one byte each here.
  const size_t header = s.size() - 256;
  for (const size_t n : {size_t{0}, size_t{1}, size_t{16}, size_t{256}}) {
    Bytes head(n + 4, 0xEE);
    EXPECT_EQ(HuffmanDecodeHead(s.data(), header + n, head.data(), n), static_cast<int64_t>(n)) << n;
    for (size_t v = 0; v < n; ++v) ASSERT_EQ(head[v], v) << n;
    for (size_t i = n; i < head.size(); ++i) ASSERT_EQ(head[i], 0xEE) << n;
  }
  Bytes head(300, 0xEE);
  EXPECT_EQ(HuffmanDecodeHead(s.data(), s.size(), head.data(), 300), 256) << "no more than it holds";
  EXPECT_EQ(HuffmanDecodeHead(s.data(), header + 15, head.data(), 16), -1) << "its start ends before the head";
  EXPECT_EQ(HuffmanDecodeHead(s.data(), header - 1, head.data(), 1), -1) << "the header cut short";
}

TEST(ArchiveCodecTest, EncodedStreamsDecodeToTheirInput) {
  const Bytes inputs[] = {
      {},
      {0x42},
      Bytes(100000, 0x00),
      Random(50000, 1),
      Random(70001, 2, 3),   // few values: short codes and long matches
      Random(9000, 3, 40),
      SkewedCounts(),
  };
  for (const Bytes& in : inputs) {
    const Bytes lz = fixture::LzEncode(in);
    Bytes out(in.size() + 8, 0xEE);
    ASSERT_EQ(LzDecode(lz.data(), lz.size(), out.data(), in.size()), int64_t(in.size()));
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    const Bytes h = fixture::HuffmanEncode(in);
    ASSERT_EQ(HuffmanDecode(h.data(), h.size(), out.data(), in.size()), int64_t(in.size()));
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    EXPECT_EQ(out[in.size()], 0xEE);
  }
}

TEST(ArchiveCodecTest, DamagedHuffmanStreamsFailWithinTheirBounds) {
  const Bytes in = Random(20000, 9, 17);
  const Bytes h = fixture::HuffmanEncode(in);
  Bytes out(in.size() + 16, 0xEE);
  // Cut anywhere (also inside the header), the stream runs short.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{60}, h.size() / 2, h.size() - 1}) {
    EXPECT_EQ(HuffmanDecode(h.data(), cut, out.data(), in.size()), -1) << cut;
  }
  EXPECT_EQ(HuffmanDecode(h.data(), h.size(), out.data(), in.size() - 1), -1) << "more than the output holds";
  for (size_t i = in.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE);
}

}  // namespace
}  // namespace narv

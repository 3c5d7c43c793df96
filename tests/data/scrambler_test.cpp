/*
 * Pins down the scrambling of data files, the byte sum stored beside it, the random sequence and
 * the test for plain headers. The scrambling cases run ScrambleDataBuffer over a fixed pattern,
 * where a second pass with the same seeds undoes the first. Its sixth argument picks the
 * check-byte work: -1 stores the sum of the plain bytes, 1 compares it after unscrambling, and 0
 * goes with a null check pointer. Header cases look up the same bytes through different layouts.
 */
#include "data/scrambler.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "data/data_file.h"
#include "data/report_fake.h"

namespace narv {
namespace {

using test::DataTest;

std::vector<uint8_t> Pattern(size_t n, uint32_t salt = 7) {
  // Only the low eight bits of each value are kept. With the salt of 7, byte 0 is 119, byte 1 is
  // 250 and byte 8 is 1167 ^ 1 = 1166, cut to 142.
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 131 + salt * 17) ^ (i >> 3));
  return v;
}

TEST(RuntimeRandTest, FollowsTheRunTimeSequenceAndRestartsOnReseed) {
  // The first outputs of the run-time generator after a seed of 1.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  // The second round must give the same ten numbers, which shows that seeding drops whatever state
  // the first round left.
  for (int round = 0; round < 2; ++round) {
    SeedRuntimeRand(1);
    for (int e : expected) EXPECT_EQ(RuntimeRand(), e);
  }
  // The usual step, state times 214013 plus 2531011, gives 2531011 from a state of 0, and that
  // shifted right by 16 is 38.
  SeedRuntimeRand(0);
  EXPECT_EQ(RuntimeRand(), 38) << "a seed of 0 is a seed like any other";
  SeedRuntimeRand(0xFFFFFFFFu);
  for (int i = 0; i < 1000; ++i) {
    const int v = RuntimeRand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}

TEST_F(DataTest, ScramblingIsItsOwnInverseAndUsesAtMostThreeSeeds) {
  struct Case {
    const char* what;
    int seedCount;
    std::vector<uint8_t> seeds;
  } cases[] = {
      {"one seed", 1, {0x5A}},
      {"two seeds", 2, {3, 250}},
      {"three seeds", 3, {1, 2, 3}},
      {"a zero among non-zero seeds still scrambles", 3, {0, 9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t start : {0u, 10u, 20u}) {
      // The buffer grows with start, so 257 bytes are scrambled in each case and the bytes before
      // them can be checked as untouched.
      const std::vector<uint8_t> original = Pattern(start + 257);
      std::vector<uint8_t> bytes = original;
      ScrambleDataBuffer(bytes.data(), start, bytes.size(), c.seedCount, c.seeds.data(), 0, nullptr, nullptr);
      EXPECT_NE(bytes, original);
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<long>(start), original.begin()))
          << "bytes before start are untouched";
      ScrambleDataBuffer(bytes.data(), start, bytes.size(), c.seedCount, c.seeds.data(), 0, nullptr, nullptr);
      EXPECT_EQ(bytes, original);
    }
  }
  const uint8_t four[4] = {11, 22, 33, 44};
  // Differs from the other array in the last byte alone, while both calls below pass a seed count
  // of 4.
  const uint8_t three[4] = {11, 22, 33, 99};
  std::vector<uint8_t> a = Pattern(100), b = Pattern(100);
  ScrambleDataBuffer(a.data(), 0, a.size(), 4, four, 0, nullptr, nullptr);
  ScrambleDataBuffer(b.data(), 0, b.size(), 4, three, 0, nullptr, nullptr);
  EXPECT_EQ(a, b) << "a fourth seed is never used";
}

TEST_F(DataTest, AllZeroSeedsChangeNothingAndCompareNothing) {
  const uint8_t zeros[3] = {0, 0, 0};
  std::vector<uint8_t> bytes = Pattern(64);
  const std::vector<uint8_t> original = bytes;
  // One more than the true sum, so a store by the -1 call would change it and a compare by the
  // other call would find a mismatch.
  uint8_t check = static_cast<uint8_t>(ByteSum(bytes.data(), 0, bytes.size()) + 1);  // wrong on purpose
  const uint8_t before = check;
  ScrambleDataBuffer(bytes.data(), 0, bytes.size(), 3, zeros, 3, &check, "nowhere.dat");
  ScrambleDataBuffer(bytes.data(), 0, bytes.size(), 3, zeros, -1, &check, "nowhere.dat");
  EXPECT_EQ(bytes, original);
  EXPECT_EQ(check, before) << "not even the stored check byte";
  EXPECT_TRUE(test::Reporter().reports.empty());
}

TEST_F(DataTest, TheWriterStoresTheSumOfThePlainBytes) {
  const uint8_t seeds[3] = {7, 8, 9};
  std::vector<uint8_t> bytes = Pattern(300);
  // The sum starts at byte 20, the same start the scrambler gets, so the bytes before it do not
  // count. It is added up in full width and cut to eight bits at the end.
  const uint8_t plainSum = static_cast<uint8_t>(std::accumulate(bytes.begin() + 20, bytes.end(), 0u));
  uint8_t check = 0;
  ScrambleDataBuffer(bytes.data(), 20, bytes.size(), 3, seeds, -1, &check, nullptr);
  EXPECT_EQ(check, plainSum);
  // A reader that unscrambles with the closing compare accepts it.
  EXPECT_NO_THROW(ScrambleDataBuffer(bytes.data(), 20, bytes.size(), 3, seeds, 1, &check, nullptr));
  EXPECT_EQ(ByteSum(bytes.data(), 20, bytes.size()), plainSum);
}

TEST(ByteSumTest, MatchesThePlainSumForEveryLengthAndAlignment) {
  const std::vector<uint8_t> bytes = Pattern(100, 3);
  // Starts 0 to 8 cover each offset within an eight-byte word, and the ends run from an empty
  // range to the whole buffer.
  for (size_t start = 0; start < 9; ++start) {
    for (size_t end = start; end <= bytes.size(); ++end) {
      const unsigned plain = std::accumulate(bytes.begin() + static_cast<long>(start),
                                             bytes.begin() + static_cast<long>(end), 0u);
      ASSERT_EQ(ByteSum(bytes.data(), start, end), static_cast<uint8_t>(plain)) << start << ".." << end;
    }
  }
  // The full sum is 255 * 65536 = 0xFF0000, whose low byte is 0, so the carries must drop out.
  const std::vector<uint8_t> ff(1 << 16, 0xFF);
  EXPECT_EQ(ByteSum(ff.data(), 0, ff.size()), static_cast<uint8_t>(0xFFu * (1u << 16)));
}

TEST(DataFileHeaderTest, PlainOnlyWithTheWordAndTheTypeLetter) {
  // Plain headers written down from the header tables: "N", "A", "R", "V"
  // at 1, 4, 5 and 7 and the type letter at 8 in the ten-byte form; the word
  // at 10 to 13 and "M" at 14 in the twenty-byte form of maps.
  const std::vector<uint8_t> plainM = {0, 'N', 0, 0, 'A', 'R', 0, 'V', 'M', 0};
  const std::vector<uint8_t> plainC = {0, 'N', 0, 0, 'A', 'R', 0, 'V', 'C', 0};
  const std::vector<uint8_t> plainMap = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'N', 'A', 'R', 'V', 'M', 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    const DataFileHeaderLayout* layout;
    const std::vector<uint8_t>* written;
    char asked;
    int spoil;   // offset set to 'X', or -1
    size_t cut;  // bytes removed from the end
    bool plain;
  } cases[] = {
      {"Game.dat", &kBasicDataHeader, &plainM, 'M', -1, 0, true},
      {"common events", &kDataFileHeader, &plainC, 'C', -1, 0, true},
      {"common-event letter where M is expected", &kDataFileHeader, &plainC, 'M', -1, 0, false},
      {"map file", &kMapFileHeader, &plainMap, 'M', -1, 0, true},
      {"map file with the word at the short header's place", &kMapFileHeader, &plainMap, 'M', 10, 0, false},
      {"one letter of the word changed", &kDataFileHeader, &plainM, 'M', 5, 0, false},
      {"first letter changed", &kBasicDataHeader, &plainM, 'M', 1, 0, false},
      {"a header cut short", &kMapFileHeader, &plainMap, 'M', -1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> h = *c.written;
    if (c.spoil >= 0) h[static_cast<size_t>(c.spoil)] = 'X';
    // The cut shortens only the length passed in. The cut map header is 19 bytes long and still
    // has its word and letter, yet it is refused because the full 20 are required.
    EXPECT_EQ(IsPlainDataFileHeader(h.data(), h.size() - c.cut, *c.layout, c.asked), c.plain);
  }
  // Seeds and the UTF-8 letter are read from their offsets in either form.
  std::vector<uint8_t> g(10, 0);
  g[0] = 1, g[8] = 2, g[6] = 3, g[9] = 'U';
  // The seeds come back in the order of offsets 0, 8 and 6, not by rising offset.
  EXPECT_EQ(DataFileSeeds(g.data(), kBasicDataHeader), (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_TRUE(HeaderSaysUtf8(g.data(), kBasicDataHeader));
  EXPECT_FALSE(HeaderSaysUtf8(g.data(), kDataFileHeader)) << "byte 6 holds a seed of Game.dat, not a letter";
}

}  // namespace
}  // namespace narv

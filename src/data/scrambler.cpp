/*
 * Scrambles and sums byte ranges and reads the marker bytes of a header. The scrambler draws its
 * XOR bytes from the one process-wide generator, so each pass replaces that generator's state.
 * Code that needs its own sequence to go on must save the state before and restore it afterwards.
 * The header tests look only at the offsets of the layout they are given.
 */
#include "data/scrambler.h"

namespace narv {
namespace {
uint32_t g_RuntimeRandState = 1;  // the run-time's state before any reseed
}

void SeedRuntimeRand(uint32_t seed) { g_RuntimeRandState = seed; }

int RuntimeRand() {
  // The unsigned product wraps modulo 2^32, which the sequence depends on. From state 1 the new
  // state is 2745024, and its upper half gives 41.
  g_RuntimeRandState = g_RuntimeRandState * 214013u + 2531011u;
  return static_cast<int>((g_RuntimeRandState >> 16) & 0x7FFF);
}

uint32_t RuntimeRandState() { return g_RuntimeRandState; }
void SetRuntimeRandState(uint32_t state) { g_RuntimeRandState = state; }

void ScramblePasses(uint8_t* buffer, size_t start, size_t end, int seedCount, const uint8_t* seeds) {
  for (int k = 0; k < seedCount && k < 3; ++k) {
    // Reseeding makes every pass independent of the range length and of the pass before it.
    SeedRuntimeRand(seeds[k]);
    const size_t stride = static_cast<size_t>(kScramblePasses.strides[k]);
    for (size_t i = start; i < end; i += stride) {
      // The cast keeps bits 3 to 10 of the output: a first output of 41 gives the XOR byte 5.
      buffer[i] ^= static_cast<uint8_t>(RuntimeRand() >> kScramblePasses.shift);
    }
  }
}

uint8_t ByteSum(const uint8_t* buffer, size_t start, size_t end) {
  // Wide additions: the low byte of a sum of 64-bit words is the low byte of
  // the sum of their bytes.
  uint64_t sum = 0;
  size_t i = start;
  for (; i + 8 <= end; i += 8) {
    uint64_t word = 0;
    for (int b = 0; b < 8; ++b) word |= static_cast<uint64_t>(buffer[i + b]) << (8 * b);
    // Add the eight bytes of the word: fold halves together.
    word = (word & 0x00FF00FF00FF00FFull) + ((word >> 8) & 0x00FF00FF00FF00FFull);
    word = (word & 0x0000FFFF0000FFFFull) + ((word >> 16) & 0x0000FFFF0000FFFFull);
    // Eight bytes add up to at most 2040, so no lane of the folding can spill into its neighbour.
    word = (word & 0x00000000FFFFFFFFull) + (word >> 32);
    sum += word;
  }
  for (; i < end; ++i) sum += buffer[i];
  return static_cast<uint8_t>(sum);
}

bool IsPlainDataFileHeader(const uint8_t* header, size_t size, const DataFileHeaderLayout& layout, char typeLetter) {
  // Must come first: the offsets below are read without further checks.
  if (size < layout.size) return false;
  static constexpr char kWord[4] = {'N', 'A', 'R', 'V'};
  for (int i = 0; i < 4; ++i) {
    if (header[layout.wordOffsets[i]] != static_cast<uint8_t>(kWord[i])) return false;
  }
  return header[layout.typeOffset] == static_cast<uint8_t>(typeLetter);
}

std::array<uint8_t, 3> DataFileSeeds(const uint8_t* header, const DataFileHeaderLayout& layout) {
  return {header[layout.seedOffsets[0]], header[layout.seedOffsets[1]], header[layout.seedOffsets[2]]};
}

bool AllSeedsZero(const std::array<uint8_t, 3>& seeds) { return seeds[0] == 0 && seeds[1] == 0 && seeds[2] == 0; }

bool HeaderSaysUtf8(const uint8_t* header, const DataFileHeaderLayout& layout) {
  return header[layout.utf8Offset] == 'U';
}

}  // namespace narv

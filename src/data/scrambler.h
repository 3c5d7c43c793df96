// The data-file scrambler and the header forms of data files and saves.
// Nothing here reports or touches files, so writers of data files (and
// tests) can use it alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace narv {

// The generator of the C run-time of the editor's platform: every data file
// and save is scrambled with its exact sequence. One state for the whole
// process, as the run-time has; the constructor of the basic data draws
// from it too.
void SeedRuntimeRand(uint32_t seed);
int RuntimeRand();  // 0..32767
uint32_t RuntimeRandState();
void SetRuntimeRandState(uint32_t state);

// The three passes of the scrambler: pass k visits every stride(k)-th byte
// and XORs it with (generator output >> shift). Writers and readers of data
// files and saves must agree on these values.
struct ScramblePassTable {
  std::array<int, 3> strides;
  int shift;
};
inline constexpr ScramblePassTable kScramblePasses = {{1, 2, 5}, 3};

// The passes alone over [start, end) with the first `seedCount` (0..3) seeds:
// no zero-seed test and no sum. Running them twice restores the bytes.
void ScramblePasses(uint8_t* buffer, size_t start, size_t end, int seedCount, const uint8_t* seeds);

// The byte sum modulo 256 of [start, end).
uint8_t ByteSum(const uint8_t* buffer, size_t start, size_t end);

// Where a header keeps its letters, seeds, check byte and UTF-8 letter.
struct DataFileHeaderLayout {
  size_t size;                       // the body starts here
  std::array<size_t, 4> wordOffsets; // the plain form's "N", "A", "R", "V"
  size_t typeOffset;                 // the plain form's type letter
  std::array<size_t, 3> seedOffsets; // seeds 1, 2, 3
  int checkOffset;                   // -1: the file has no closing check
  size_t utf8Offset;                 // "U" when strings are UTF-8
};

// Game.dat.
inline constexpr DataFileHeaderLayout kBasicDataHeader = {10, {1, 4, 5, 7}, 8, {0, 8, 6}, -1, 9};
// Common events, database values and tile sets.
inline constexpr DataFileHeaderLayout kDataFileHeader = {10, {1, 4, 5, 7}, 8, {0, 3, 9}, 2, 6};
// Map files.
inline constexpr DataFileHeaderLayout kMapFileHeader = {20, {10, 11, 12, 13}, 14, {0, 3, 9}, 2, 16};

inline constexpr char kDataFileTypeMain = 'M';    // Game.dat, database values, tile sets, maps
inline constexpr char kDataFileTypeCommon = 'C';  // common events

// Whether a header of `size` bytes is in the plain form for the type letter.
// A header shorter than the layout is neither form; callers reject it first.
bool IsPlainDataFileHeader(const uint8_t* header, size_t size, const DataFileHeaderLayout& layout, char typeLetter);
std::array<uint8_t, 3> DataFileSeeds(const uint8_t* header, const DataFileHeaderLayout& layout);
bool AllSeedsZero(const std::array<uint8_t, 3>& seeds);
bool HeaderSaysUtf8(const uint8_t* header, const DataFileHeaderLayout& layout);

}  // namespace narv

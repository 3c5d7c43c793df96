// The archive key file: a small file beside the game (or in its data
// folder) that supplies the archive key string and picks one of eight
// archive extensions. Its layout, scrambling and check are defined here and
// nowhere else; the key string it yields is never logged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/file_layer.h"

namespace narv {

// Base names, tried in this order, each with every extension in order.
inline constexpr std::array<std::string_view, 5> kArchiveKeyFileNames = {"Game", "List", "Data2", "GameFile",
                                                                        "BasicData2"};
// The archive extensions (with their dot); a key file names one by index.
inline constexpr std::array<std::string_view, 8> kArchiveExtensions = {
    kDefaultArchiveSuffix, ".data", ".pak", ".bin", ".assets", ".content", ".res", ".resource"};

// The scheme. The first kSize bytes of the file are XORed with bits 16-23
// of a linear congruential sequence (state = state * kMultiplier +
// kIncrement, from kSeed, stepped after each byte). Unscrambled:
//   0-3   kMarker
//   4     index into kArchiveExtensions
//   5     key string length (0..63)
//   6-68  the key string, zero-padded
//   69-75 zero
//   76-79 CRC-32 of bytes 0-75, little-endian
// A file that is shorter, or whose marker, index, length or CRC is wrong,
// fails the check. Bytes after kSize are ignored.
struct ArchiveKeyFileScheme {
  static constexpr size_t kSize = 80;
  static constexpr std::array<uint8_t, 4> kMarker = {'N', 'K', 'E', 'Y'};
  static constexpr uint32_t kSeed = 0x6E61726Bu;
  static constexpr uint32_t kMultiplier = 1103515245u;
  static constexpr uint32_t kIncrement = 12345u;
  static constexpr size_t kIndexAt = 4, kLengthAt = 5, kKeyAt = 6, kMaxKey = 63, kCrcAt = 76;
};

// Applies the scheme's XOR sequence to `bytes` (scrambles and unscrambles).
void ScrambleArchiveKeyFile(uint8_t* bytes, size_t count);

// Searches the game folder (mode -1) or the data folder (mode 0, the game
// folder joined with `dataFolder` without its trailing separator) for the
// first key file that exists. Answers its key string, or an empty one when
// none exists or it fails its check. A key file that passes sets
// `*extension` (with its dot) to the extension it names; otherwise
// `*extension` is left alone.
std::string FindArchiveKeyFile(int mode, const std::string& dataFolder, std::string* extension);

// Unit size of a code page of archive names: 1, 2 (UTF-16) or 4; -1 when
// unknown.
int CodePageUnitSize(int codePage);

}  // namespace narv

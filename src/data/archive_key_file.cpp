/*
 * Finds and checks the file that supplies the archive key string, and knows the unit sizes of
 * archive code pages. The search tries candidate names in a fixed order, reads the scrambled block
 * of the first that exists, unscrambles it in place and only then checks it. No state is kept
 * between calls, so a new call searches the disk again.
 */
#include "data/archive_key_file.h"

#include <cstring>
#include <vector>

#include "data/archive_codec.h"
#include "data/path_helpers.h"
#include "platform/dx.h"
#include "platform/services_files.h"

namespace narv {
namespace {
using Scheme = ArchiveKeyFileScheme;

bool ReadHead(const std::string& path, std::vector<uint8_t>* out) {
  int64_t size = 0;
  const uintptr_t f = DxFileOpenRead(path.c_str(), &size);
  if (!f) return false;
  out->assign(Scheme::kSize, 0);
  // A file shorter than the block is not read at all; -1 makes the final comparison fail, and the
  // handle is closed either way.
  const int64_t got = size >= int64_t(Scheme::kSize) ? DxFileRead(out->data(), Scheme::kSize, f) : -1;
  DxFileCloseRead(f);
  return got == int64_t(Scheme::kSize);
}

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

void ScrambleArchiveKeyFile(uint8_t* bytes, size_t count) {
  uint32_t state = Scheme::kSeed;
  for (size_t i = 0; i < count; ++i) {
    // The byte takes the state before it is stepped, and XOR undoes itself, so a second run
    // restores the input.
    bytes[i] ^= static_cast<uint8_t>(state >> 16);
    state = state * Scheme::kMultiplier + Scheme::kIncrement;
  }
}

std::string FindArchiveKeyFile(int mode, const std::string& dataFolder, std::string* extension) {
  std::string folder = GetExeFolder();
  if (mode == 0) {
    folder = JoinGamePath(folder, dataFolder);
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    folder += '/';
  }
  for (std::string_view base : kArchiveKeyFileNames) {
    for (std::string_view ext : kArchiveExtensions) {
      const std::string candidate = folder + std::string(base) + std::string(ext);
      if (!SvcPathExists(candidate.c_str())) continue;
      std::vector<uint8_t> b;
      // The first file that exists decides: if it is bad, the search ends instead of trying the
      // next name.
      if (!ReadHead(candidate, &b)) return {};
      ScrambleArchiveKeyFile(b.data(), b.size());
      const size_t index = b[Scheme::kIndexAt], length = b[Scheme::kLengthAt];
      if (std::memcmp(b.data(), Scheme::kMarker.data(), Scheme::kMarker.size()) != 0 ||
          index >= kArchiveExtensions.size() || length > Scheme::kMaxKey ||
          ReadU32(b.data() + Scheme::kCrcAt) != Crc32(b.data(), Scheme::kCrcAt)) {
        return {};
      }
      if (extension) *extension = std::string(kArchiveExtensions[index]);
      return std::string(reinterpret_cast<const char*>(b.data() + Scheme::kKeyAt), length);
    }
  }
  return {};
}

int CodePageUnitSize(int codePage) {
  switch (codePage) {
    case 932: case 936: case 949: case 950: case 1252: case 32764: case 32765: case 65001: return 1;
    case 1200: case 1201: return 2;
    case 32766: case 32767: return 4;
    default: return -1;
  }
}

}  // namespace narv

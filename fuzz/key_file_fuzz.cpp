// Feeds arbitrary bytes to the archive key-file lookup: once as they stand,
// as a key file beside the game, and once with the check sum made to fit,
// as a key file of the data folder, so that what follows the check is read
// too; a key string that passes becomes an archive key. Nothing may crash,
// read out of bounds or leak, and what passes must be a key the scheme allows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/archive_codec.h"
#include "data/archive_key_file.h"
#include "platform/services.h"
#include "support/hand_bytes.h"

namespace fs = std::filesystem;
using namespace narv;
using Scheme = ArchiveKeyFileScheme;

namespace {

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

void Look(int mode, const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, bytes);
  std::string extension = "unchanged";
  const std::string key = FindArchiveKeyFile(mode, "Data/", &extension);
  std::error_code ec;
  fs::remove(path, ec);
  if (key.empty()) return;
  if (key.size() > Scheme::kMaxKey) __builtin_trap();
  bool known = false;
  for (std::string_view e : kArchiveExtensions) known |= extension == e;
  if (!known) __builtin_trap();
  (void)MakeArchiveKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    const std::string here = fs::current_path().string() + "/";
    SvcSetExeFolder(here);
    fs::create_directories(here + "Data");
    return true;
  }();
  (void)ready;
  std::vector<uint8_t> bytes(data, data + size);
  // The name comes from the bytes' length, so every base name and extension
  // is met.
  const size_t names = kArchiveKeyFileNames.size() * kArchiveExtensions.size();
  const size_t pick = size % names;
  const std::string name = std::string(kArchiveKeyFileNames[pick / kArchiveExtensions.size()]) +
                           std::string(kArchiveExtensions[pick % kArchiveExtensions.size()]);
  Look(-1, fs::current_path().string() + "/" + name, bytes);
  if (bytes.size() < Scheme::kSize) return 0;
  ScrambleArchiveKeyFile(bytes.data(), Scheme::kSize);
  const uint32_t crc = Crc32(bytes.data(), Scheme::kCrcAt);
  test::SetLe32(bytes, Scheme::kCrcAt, crc);
  ScrambleArchiveKeyFile(bytes.data(), Scheme::kSize);
  Look(0, fs::current_path().string() + "/Data/" + name, bytes);
  return 0;
}

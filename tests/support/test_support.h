// Shared helpers for tests: a clean platform per test and scratch folders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace narv::test {

// Puts the platform back to its start state before and after each test.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A fresh empty folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string Str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Whether the file system of `folder` gives this process read leases: where
// it gives none, large files held in memory are read whole, and what the
// lease does cannot be seen.
bool LeasesAvailable(const std::filesystem::path& folder);

// Thrown by the exit hook that ExpectExit installs.
struct ExitCalled {
  int code;
};
void InstallThrowingExitHook();

struct PngInfo {
  bool ok = false;
  int width = 0, height = 0;
};
PngInfo ReadPngHeader(const std::filesystem::path& file);

// The pixels of a captured frame, 0xRRGGBB (alpha dropped), row by row;
// empty when the file is no image.
struct FramePixels {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
  bool Empty() const { return rgb.empty(); }
};
FramePixels ReadPngPixels(const std::filesystem::path& file);

// Description text for map games: the system database types 1 to 23 after
// the map list, with the hero's start (map, tile x, tile y) in type 7, the
// shadow image (empty: none) in type 9 and ten normal variables; and a
// tile-set attribute line giving base cells 0 and 1 the two words.
std::string MapGameTypes(int map, int x, int y, const std::string& shadowImage);
std::string TileAttributes(int32_t cell0, int32_t cell1);

std::string ReadFile(const std::filesystem::path& file);

}  // namespace narv::test

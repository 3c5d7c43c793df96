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

std::string ReadFile(const std::filesystem::path& file);

}  // namespace narv::test

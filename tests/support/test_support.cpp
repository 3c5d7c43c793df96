/*
 * Gives tests a platform reset before and after each case, temporary folders that clear themselves
 * away, and readers and text builders for the files they check or feed in. Both PNG readers load
 * the file through ReadFile; one looks at the header bytes alone, the other decodes the whole
 * image. Failures show in the results, as an empty path, an empty string or an unfilled struct, so
 * callers have to check them.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/gfx/image_decoders.h"
#include "platform/testing.h"

namespace narv::test {

void PlatformTest::SetUp() { PlatformTest_Reset(); }
void PlatformTest::TearDown() { PlatformTest_Reset(); }

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "narv-test-XXXXXX").string();
  // mkdtemp fills in the name in place. On failure path_ stays empty, and the destructor then does
  // nothing.
  if (char* p = ::mkdtemp(templ.data())) path_ = p;
}

bool LeasesAvailable(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / ".lease-probe";
  // The temporary stream closes at the end of this statement. It must, because a read lease is
  // refused while the file is open for writing.
  std::ofstream(probe) << "probe";
  const int fd = ::open(probe.c_str(), O_RDONLY | O_CLOEXEC);
  const bool leased = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  if (leased) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  if (fd >= 0) ::close(fd);
  std::error_code ignored;
  std::filesystem::remove(probe, ignored);
  return leased;
}

namespace {

// With NARV_KEEP_TEST_FOLDERS naming a folder, every test folder is moved
// there as <suite>.<test>-<n> instead of being removed, so the frames and
// saves two builds write can be compared file by file.
void KeepTestFolder(const std::filesystem::path& path) {
  const char* keep = std::getenv("NARV_KEEP_TEST_FOLDERS");
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no name to file the folder under, so it is not kept.
  if (keep == nullptr || *keep == '\0' || info == nullptr) return;
  static std::map<std::string, int> made;
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    // Parameterised tests have slashes in their names, which would otherwise make nested folders.
    if (c == '/') c = '_';
  }
  const std::filesystem::path target =
      std::filesystem::path(keep) / (name + "-" + std::to_string(made[name]++));
  std::error_code ec;
  std::filesystem::create_directories(keep, ec);
  std::filesystem::remove_all(target, ec);
  std::filesystem::rename(path, target, ec);
  // A rename cannot cross file systems, so the folder is copied then, and the destructor removes
  // the original.
  if (ec) std::filesystem::copy(path, target, std::filesystem::copy_options::recursive, ec);
}

}  // namespace

TempDir::~TempDir() {
  std::error_code ec;
  if (path_.empty()) return;
  KeepTestFolder(path_);
  std::filesystem::remove_all(path_, ec);
}

void InstallThrowingExitHook() {
  // Throwing carries the exit code up to the test instead of ending the process.
  PlatformTest_SetExitHook([](int code) { throw ExitCalled{code}; });
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

PngInfo ReadPngHeader(const std::filesystem::path& file) {
  PngInfo info;
  const std::string bytes = ReadFile(file);
  // 24 bytes cover the signature (8), the first chunk's length and type (4 each), then width at 16
  // and height at 20.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return info;
  auto be32 = [&](size_t at) {
    // Each byte passes through uint8_t so that values from 0x80 up are not sign-extended. The
    // bytes 00 00 02 80 give 640.
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
  };
  info.width = static_cast<int>(be32(16));
  info.height = static_cast<int>(be32(20));
  info.ok = true;
  return info;
}

FramePixels ReadPngPixels(const std::filesystem::path& file) {
  FramePixels f;
  const std::string bytes = ReadFile(file);
  const auto buffer = platform::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!buffer) return f;
  f.width = buffer->Width();
  f.height = buffer->Height();
  f.rgb.reserve(static_cast<size_t>(f.width) * f.height);
  for (int y = 0; y < f.height; ++y) {
    // Drops the top byte, leaving 24 bits of colour. Pixel (x, y) ends up at index y * width + x.
    for (int x = 0; x < f.width; ++x) f.rgb.push_back(buffer->Row(y)[x] & 0xFFFFFF);
  }
  return f;
}

std::string MapGameTypes(int map, int x, int y, const std::string& shadowImage) {
  std::string types;
  // Every number from 1 to 23 yields one block, in order. Without a shadow image type 9 gets the
  // plain block, so later types keep their places.
  for (int t = 1; t <= 23; ++t) {
    if (t == 7) {
      types += "type Start position\nfield int map\nfield int x\nfield int y\ndata Hero start\nrow " +
               std::to_string(map) + " | " + std::to_string(x) + " | " + std::to_string(y) + "\n";
    } else if (t == 9 && !shadowImage.empty()) {
      types += "type Shadows\nfield string file\ndata Round\nrow " + shadowImage + "\n";
    } else if (t == 14) {
      types += "type Normal variables\nfield int value\nrows 10\n";
    } else {
      types += "type Type " + std::to_string(t) + "\nfield int value\n";
    }
  }
  return types;
}

std::string TileAttributes(int32_t cell0, int32_t cell1) {
  // Indices 0 to 31 are the autotiles, 32 + v base cell v.
  std::string line = "attributes";
  for (int i = 0; i < 32; ++i) line += " 0";
  // TileAttributes(5, 9) writes 34 values, with 5 at index 32 and 9 at index 33.
  return line + " " + std::to_string(cell0) + " " + std::to_string(cell1) + "\n";
}

}  // namespace narv::test

// The screen saved as a JPEG, the file copy and the program's restart.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "in_folder.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

using ProgramServices = InFolderTest;

std::vector<uint8_t> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The component sampling bytes of a baseline JPEG's frame header, read by
// the marker layout: each marker segment is FF xx, a 16-bit big-endian
// length that counts itself, then its bytes; the frame header (FF C0) holds
// precision, height, width, the component count and per component its id,
// its sampling byte (horizontal << 4 | vertical) and its table.
struct FrameHeader {
  bool found = false;
  int width = 0, height = 0;
  std::vector<int> sampling;
};
FrameHeader ReadFrameHeader(const std::vector<uint8_t>& b) {
  FrameHeader h;
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return h;
  size_t at = 2;
  while (at + 4 <= b.size() && b[at] == 0xFF) {
    const int marker = b[at + 1];
    const size_t len = static_cast<size_t>(b[at + 2]) << 8 | b[at + 3];
    if (marker == 0xC0 && at + 4 + len - 2 <= b.size() && len >= 8) {
      const uint8_t* p = b.data() + at + 4;
      h.found = true;
      h.height = p[1] << 8 | p[2];
      h.width = p[3] << 8 | p[4];
      for (int c = 0; c < p[5] && 8 + 3 * c < static_cast<int>(len); ++c) h.sampling.push_back(p[7 + 3 * c]);
      return h;
    }
    at += 2 + len;
  }
  return h;
}

void PaintFrame() {
  DxDrawBox(0, 0, 64, 48, DxGetColor(30, 60, 200), 1);
  DxDrawBox(0, 0, 32, 24, DxGetColor(220, 40, 20), 1);
  DxDrawBox(32, 24, 64, 48, DxGetColor(250, 250, 250), 1);
}

int Near(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return worst;
}

TEST_F(ProgramServices, TheScreenIsSavedAsAJpegOfTheFrame) {
  ASSERT_EQ(DxSetGraphMode(64, 48, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  PaintFrame();
  ASSERT_EQ(DxSaveScreenToFile(0, 0, 64, 48, "shot.jpg", 95, 1), 0);

  const std::vector<uint8_t> bytes = Bytes(Root() / "shot.jpg");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
  EXPECT_EQ(bytes[bytes.size() - 1], 0xD9) << "ends with the end-of-image marker";
  const FrameHeader h = ReadFrameHeader(bytes);
  ASSERT_TRUE(h.found) << "a baseline frame header";
  EXPECT_EQ(h.width, 64);
  EXPECT_EQ(h.height, 48);
  EXPECT_EQ(h.sampling, (std::vector<int>{0x21, 0x11, 0x11})) << "colour halved across";

  // Decoded again, every pixel lies within JPEG error of the frame; block
  // edges inside a colour area are sampled away from the boundaries.
  const int back = DxLoadImageFile("shot.jpg");
  ASSERT_GE(back, 0);
  int w = 0, hgt = 0;
  DxGetImageSize(back, &w, &hgt);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(hgt, 48);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{4, 4}, {20, 12}, {50, 8}, {10, 40}, {48, 36}, {60, 44}}) {
    EXPECT_LE(Near(ImagePixel(back, x, y), BackPixel(x, y)), 6) << x << "," << y;
  }

  // Without the 2x1 switch every pixel keeps its own colour; a part of the
  // screen is clipped to it.
  ASSERT_EQ(DxSaveScreenToFile(32, 0, 200, 24, "part.jpg", 95, 0), 0);
  const FrameHeader part = ReadFrameHeader(Bytes(Root() / "part.jpg"));
  EXPECT_EQ(part.width, 32);
  EXPECT_EQ(part.height, 24);
  EXPECT_EQ(part.sampling, (std::vector<int>{0x11, 0x11, 0x11}));

  // Nothing to write, or nowhere to write it: no file and -1.
  EXPECT_EQ(DxSaveScreenToFile(10, 10, 10, 20, "empty.jpg", 95, 1), -1);
  EXPECT_EQ(DxSaveScreenToFile(0, 0, 64, 48, "no/such/folder/x.jpg", 95, 1), -1);
  EXPECT_FALSE(std::filesystem::exists(Root() / "empty.jpg"));
}

TEST_F(ProgramServices, ACopyReplacesTheDestinationWholeAndNeverFollowsALink) {
  std::ofstream(Root() / "a.txt") << "alpha";
  std::ofstream(Root() / "b.txt") << "old";
  std::filesystem::create_directory(Root() / "Sub");
  EXPECT_TRUE(SvcCopyFile("a.txt", "Sub/copy.txt", true));
  EXPECT_EQ(ReadFile(Root() / "Sub/copy.txt"), "alpha");
  EXPECT_FALSE(SvcCopyFile("a.txt", "b.txt", false)) << "kept without overwrite";
  EXPECT_EQ(ReadFile(Root() / "b.txt"), "old");
  EXPECT_TRUE(SvcCopyFile("A.TXT", "b.txt", true)) << "names resolve as every game path does";
  EXPECT_EQ(ReadFile(Root() / "b.txt"), "alpha");
  EXPECT_FALSE(SvcCopyFile("missing.txt", "c.txt", true));
  EXPECT_FALSE(SvcCopyFile("Sub", "d.txt", true)) << "a folder is no file";
  EXPECT_FALSE(SvcCopyFile("a.txt", "Sub", true)) << "a folder is not replaced";
  EXPECT_TRUE(std::filesystem::is_directory(Root() / "Sub"));

  // A link in the destination's place is replaced, not written through.
  TempDir outside;
  std::ofstream(outside.Path() / "victim.txt") << "safe";
  std::filesystem::create_symlink(outside.Path() / "victim.txt", Root() / "link.txt");
  EXPECT_TRUE(SvcCopyFile("a.txt", "link.txt", true));
  EXPECT_EQ(ReadFile(outside.Path() / "victim.txt"), "safe");
  EXPECT_FALSE(std::filesystem::is_symlink(Root() / "link.txt"));
}

TEST_F(ProgramServices, ARestartStartsTheStandInWithTheArgumentsAsTheyStand) {
  // The stand-in writes each argument it gets on a line of its own.
  const std::filesystem::path program = Root() / "stand-in.sh";
  std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
  ::chmod(program.c_str(), 0755);

  EXPECT_EQ(SvcRestartSelf({"x"}), -1) << "a headless run starts nothing by itself";
  EXPECT_EQ(PlatformTest_WaitRestarted(), -1);

  PlatformTest_SetRestartProgram(program.string());
  const std::vector<std::string> args = {"/games/one", "-a b", "$(touch hacked)", ";", ""};
  ASSERT_EQ(SvcRestartSelf(args), 0);
  const int status = PlatformTest_WaitRestarted();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(program.string() + ".args"), "/games/one\n-a b\n$(touch hacked)\n;\n\n");
  EXPECT_FALSE(std::filesystem::exists(Root() / "hacked")) << "no argument reaches a shell";

  PlatformTest_SetRestartProgram((Root() / "missing").string());
  EXPECT_EQ(SvcRestartSelf({}), -1);
}

}  // namespace
}  // namespace narv::test

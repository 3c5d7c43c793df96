/*
 * Gives each screen test a started platform with a 64 x 48 screen, an empty Data folder and an
 * error recorder, along with ways to write files there and read pixels back. SetUp starts the
 * platform before it touches the drawing library, and TearDown undoes the steps in reverse.
 */
#include "screen_fixtures.h"

#include <filesystem>
#include <fstream>

#include "data/data_report.h"
#include "screen/mask_layer.h"
#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "state/run_settings.h"

namespace narv::test {

void ScreenTest::SetUp() {
  PlatformTest::SetUp();
  std::filesystem::create_directories(dir_.Path() / "Data");
  // Comes before the path and sizes below, which are references into this same object and would be
  // wiped by it.
  g_RunSettings = RunSettings();
  dataPath_ = dir_.Str() + "/Data/";
  screenW_ = 64, screenH_ = 48;
  ASSERT_EQ(DxSetGraphMode(screenW_, screenH_, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  ResetLibraries();
  SetErrorReporter(&reporter_);
}

void ScreenTest::TearDown() {
  // The reporter is a member of the fixture, so the global pointer to it must go first.
  SetErrorReporter(nullptr);
  ResetLibraries();
  g_RunSettings = RunSettings();
  PlatformTest::TearDown();
}

void ScreenTest::ResetLibraries() { ResetScreenGlobals(); }

void ScreenTest::WriteCells(const std::string& name, int w, int h, int cw, int ch,
                             const std::vector<uint32_t>& colours) {
  const int img = DxCreateScreenImage(w, h, 0);
  ASSERT_GT(img, 0);
  const int old = DxGetDrawScreen();
  DxSetDrawScreen(img);
  DxSetDrawBlendMode(0, 255);
  DxSetDrawBright(255, 255, 255);
  // The index runs on from row to row and wraps, so colours must not be empty and cw and ch must
  // be positive.
  for (int y = 0, i = 0; y < h; y += ch) {
    for (int x = 0; x < w; x += cw, ++i) {
      DxDrawBox(x, y, x + cw, y + ch, colours[static_cast<size_t>(i) % colours.size()], 1);
    }
  }
  DxSetDrawScreen(old);
  const std::filesystem::path file = dir_.Path() / "Data" / name;
  std::filesystem::create_directories(file.parent_path());
  ASSERT_EQ(DxSaveImageToPng(file.string().c_str(), img, 0), 0);
  DxDeleteHandle(img);
}

void ScreenTest::WriteBytes(const std::string& name, const std::string& bytes) {
  const std::filesystem::path file = dir_.Path() / "Data" / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

uint32_t ImagePixelOf(int img, int x, int y) {
  const auto* r = platform::Images().Get(img);
  // An image starts at (r->x, r->y) within its buffer.
  return r ? r->buffer->Row(r->y + y)[r->x + x] : 0xDEADBEEFu;
}

uint32_t BackRgb(int x, int y) { return platform::BackBufferSurface().buffer->Row(y)[x] & 0xFFFFFF; }

bool ImageAlive(int img) { return platform::Images().Get(img) != nullptr; }

}  // namespace narv::test

// Helpers of the screen tests: a game folder with a Data folder, test
// images written as PNG files of flat-colour cells, pixels of images and
// of the back buffer, and a recorder of error reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv::test {

struct Report {
  std::string message, location, detail;
};

class ScreenTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes Data/<name>: a w x h image whose cells of cw x ch pixels are
  // filled with colours[cell index % size], row by row (0xRRGGBB, opaque).
  void WriteCells(const std::string& name, int w, int h, int cw, int ch, const std::vector<uint32_t>& colours);
  void WriteBytes(const std::string& name, const std::string& bytes);

  TempDir dir_;
  // The run settings the screen images read: the data folder in dir_, a
  // 64 x 48 screen (set in SetUp).
  std::string& dataPath_ = g_RunSettings.dataFolderPath;
  int& testPlay_ = g_RunSettings.testPlay;
  int& screenW_ = g_RunSettings.screenWidth;
  int& screenH_ = g_RunSettings.screenHeight;
  int& frameStep_ = g_RunSettings.frameStep;
  std::vector<Report> reports_;
};

// The stored pixel of an image, and the RGB of the back buffer.
uint32_t ImagePixelOf(int img, int x, int y);
uint32_t BackRgb(int x, int y);

}  // namespace narv::test

// Helpers of the numbered-picture tests: a game folder with a Data folder,
// test images written as PNG files of flat-colour cells, the pixels of an
// image, and a recorder of error reports. The picture list, its image cache
// and the screen records start empty for every test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv::test {

struct PictureReport {
  std::string message, location, detail;
};

class PicturesTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes Data/<name>: a w x h image whose cells of cw x ch pixels are
  // filled with colours[cell index % size], row by row (0xRRGGBB, opaque).
  void WriteCells(const std::string& name, int w, int h, int cw, int ch, const std::vector<uint32_t>& colours);
  void WriteBytes(const std::string& name, const std::string& bytes);

  TempDir dir_;
  std::vector<PictureReport> reports_;
};

// The stored pixel of an image (0xAARRGGBB); 0xDEADBEEF for no image.
uint32_t PixelOf(int img, int x, int y);
// Whether a handle names a live image.
bool ImageAlive(int img);

}  // namespace narv::test

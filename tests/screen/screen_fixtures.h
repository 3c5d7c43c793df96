// The fixture base of the screen tests and of the numbered-picture tests: a
// game folder with a Data folder, a 64 x 48 screen, test images written as
// PNG files of flat-colour cells, pixels of images and of the back buffer,
// and a recorder of error reports.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/data_report.h"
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
  // Puts back the globals of the libraries under test once the platform has
  // started and again before it ends: the screen's own here.
  virtual void ResetLibraries();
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
  // Keeps every report; the gate is open.
  class KeptReports : public ErrorReporter {
   public:
    explicit KeptReports(ScreenTest& test) : test_(test) {}
    void Report(bool, std::string m, std::string l, std::string d) override {
      test_.reports_.push_back({std::move(m), std::move(l), std::move(d)});
    }
    bool GateOpen() override { return true; }

   private:
    ScreenTest& test_;
  };
  KeptReports reporter_{*this};
};

// The stored pixel of an image (0xAARRGGBB; 0xDEADBEEF for no image), and
// the RGB of the back buffer.
uint32_t ImagePixelOf(int img, int x, int y);
uint32_t BackRgb(int x, int y);
// Whether a handle names a live image.
bool ImageAlive(int img);

}  // namespace narv::test

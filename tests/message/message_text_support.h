// A clean message-text state on a 320 x 240 headless screen: the basic data
// of a current game (data version 230, tile byte 16, no spacing), reports
// recorded, default sizes of 20.
#pragma once

#include <string>
#include <vector>

#include "message/control_escape.h"
#include "message/message_host.h"
#include "message/message_resources.h"
#include "message/message_text.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv::test {

struct TextReport {
  std::string message, location, detail;
};

class MessageTextTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static std::vector<TextReport>& TextReports();
  static void SetOption(size_t i, int v);
  static void SetDataVersion(int v);
  // The advance of s with the default font of the walk at `size`.
  static int Width(const std::string& s, int size = 20, int edge = 0);
  static std::string Esc(int id, int v = 0) { return MakeEscape(id, v); }

  // The run settings the text reads: scale 1, step 1, a 320 x 240 screen of
  // 16-pixel tiles (set in SetUp).
  int& screenScale_ = g_RunSettings.screenScale;
  int& frameStep_ = g_RunSettings.frameStep;
  int& width_ = g_RunSettings.screenWidth;
  int& height_ = g_RunSettings.screenHeight;
  int& tile_ = g_RunSettings.tileSize;
};

}  // namespace narv::test

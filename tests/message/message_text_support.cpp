/*
 * Puts the globals that message text reads into a known state before each test and restores them
 * afterwards. SetUp starts the platform, resets the data, game and message globals, then writes
 * options and selects fonts; the helpers let a test change single values later. Reports go to one
 * static list that tests read back.
 */
#include "message/message_text_support.h"

#include "data/basic_data.h"
#include "data/data_report.h"
#include "data/data_reset.h"
#include "message/message_windows.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/dx_text.h"

namespace narv::test {

namespace {
std::vector<TextReport>& Kept() {
  static std::vector<TextReport> reports;
  return reports;
}

// Keeps every report; the gate is open.
class KeptReports : public ErrorReporter {
 public:
  void Report(bool, std::string message, std::string location, std::string detail) override {
    Kept().push_back({std::move(message), std::move(location), std::move(detail)});
  }
  bool GateOpen() override { return true; }
};
KeptReports g_Reporter;
}  // namespace

std::vector<TextReport>& MessageTextTest::TextReports() { return Kept(); }

void MessageTextTest::SetUp() {
  PlatformTest::SetUp();
  DxSetGraphMode(320, 240, 32, 60);
  ASSERT_EQ(DxInit(), 0);
  ResetDataGlobals();
  ResetGameStateGlobals();
  ResetMessageGlobals();
  // The list is static and outlives a test, so earlier reports would otherwise remain.
  TextReports().clear();
  SetErrorReporter(&g_Reporter);
  screenScale_ = 1, frameStep_ = 1, width_ = 320, height_ = 240, tile_ = 16;
  SetDataVersion(230);
  SetOption(kOptionTileSize, 16);
  SetOption(10, 0);
  SetOption(11, 0);
  SetOption(12, 0);
  SetOption(14, 1);  // plain glyphs
  SetOption(17, 1);
  g_SystemState.defaultFontSize = 20;
  // Comes last because it reads the options set above, such as the glyph setting.
  SelectDefaultFonts();
}

void MessageTextTest::TearDown() {
  ResetMessageGlobals();
  // Assigns into the same object, so the fixture's references to its fields stay valid.
  g_RunSettings = RunSettings();
  PlatformTest::TearDown();
}

void MessageTextTest::SetOption(size_t i, int v) {
  if (g_BasicData.optionBytes.size() <= i) g_BasicData.optionBytes.resize(i + 1, 0);
  // Options are signed bytes: 200 is stored as -56.
  g_BasicData.optionBytes[i] = static_cast<int8_t>(v);
}

void MessageTextTest::SetDataVersion(int v) {
  if (g_BasicData.settings.size() <= kSettingDataVersion) g_BasicData.settings.resize(kSettingDataVersion + 1, 0);
  g_BasicData.settings[kSettingDataVersion] = static_cast<int16_t>(v);
}

int MessageTextTest::Width(const std::string& s, int size, int edge) {
  // Goes through the shared cache, so measuring may itself make a font.
  const int font = g_MessageResources.GetFontHandle(0, size, GetFontThickness(), edge, -1);
  return DxGetStringWidthWithFont(s.c_str(), static_cast<int>(s.size()), font, 0);
}

}  // namespace narv::test

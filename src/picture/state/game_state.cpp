/*
 * Holds the two shared state records and resets them, deriving SystemState's screen-dependent
 * defaults from g_StateScreenSettings; it also frees replaced capture images.
 */
#include "picture/state/game_state.h"

#include "platform/dx.h"

namespace narv {

GameStateBlock g_GameStateBlock;
SystemState g_SystemState;

void ResetGameStateGlobals() {
  // Must come first: the SystemState constructor below reads these settings through ResetDefaults.
  g_StateScreenSettings = StateScreenSettings();
  g_GameStateBlock = GameStateBlock();
  g_SystemState = SystemState();
}

// Constant-initialised, so its values are in place before g_SystemState's constructor reads them
// at start-up.
StateScreenSettings g_StateScreenSettings;

void CaptureHandle::Reset(int handle) noexcept {
  // Resetting to the handle already held must not delete it.
  if (handle_ != -1 && handle_ != handle) DxDeleteHandle(handle_);
  handle_ = handle;
}

SystemState::SystemState() { ResetDefaults(); }

void SystemState::ResetDefaults() {
  const StateScreenSettings& s = g_StateScreenSettings;
  const int wg = s.gameWidth;
  const double t = s.tileSize;
  defaultFontSize = wg < 640 ? 12 : (wg < 800 ? 22 : 28);
  frameCounter = 0;
  BgmVolumeSetting = BgsVolumeSetting = SeVolumeSetting = 100;
  RubyFontSize = wg < 640 ? 5 : 10;
  reservedInt121 = 0;
  drawStep = 1.0f;
  pageCursorX = static_cast<int16_t>(t * 10);
  // The cast drops the fraction: tile size 16 gives 68.8, stored as 68.
  pageCursorOffsetY = static_cast<int16_t>(t * 4.3);
  keyInputTextX = static_cast<int16_t>(t * 4.7);
  keyInputTextY = static_cast<int16_t>(t * 12.5);
  sharpPictureScaling = 0;
  FontThickness = 5;
  tileSampling = 0;
  diagonalSpeedPercentX = diagonalSpeedPercentY = 100;
  filtersOn = 0;
  sceneFilter = ScreenFilterSet();
  screenFilter = ScreenFilterSet();
  // Integer division: scale 3 gives 4; a scale of 0 or less counts as 1.
  const int pad = s.dataVersion < 230 ? -999 : 14 / (s.screenScale > 0 ? s.screenScale : 1);
  choicePadX = choicePadY = pad;
  messageLanguageOverride = -1;
  reservedText138.clear();
  FontRequests.fill(std::string());
  FontSlotStatus.fill(0);
}

}  // namespace narv

#include "state/game_state.h"

#include "platform/dx.h"

namespace narv {

GameStateBlock g_GameStateBlock;
SystemState g_SystemState;

void ResetGameStateGlobals() {
  g_StateScreenSettings = StateScreenSettings();
  g_GameStateBlock = GameStateBlock();
  g_SystemState = SystemState();
}

StateScreenSettings g_StateScreenSettings;

void CaptureHandle::Reset(int handle) noexcept {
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
  sound.BgmVolumeSetting = sound.BgsVolumeSetting = sound.SeVolumeSetting = 100;
  message.RubyFontSize = wg < 640 ? 5 : 10;
  reservedInt121 = 0;
  drawStep = 1.0f;
  message.pageCursorX = static_cast<int16_t>(t * 10);
  message.pageCursorOffsetY = static_cast<int16_t>(t * 4.3);
  keyInputTextX = static_cast<int16_t>(t * 4.7);
  keyInputTextY = static_cast<int16_t>(t * 12.5);
  sharpPictureScaling = 0;
  message.FontThickness = 5;
  mapView.tileSampling = 0;
  party.diagonalSpeedPercentX = party.diagonalSpeedPercentY = 100;
  effects.filtersOn = 0;
  effects.sceneFilter = ScreenFilterSet();
  effects.screenFilter = ScreenFilterSet();
  const int pad = s.dataVersion < 230 ? -999 : 14 / (s.screenScale > 0 ? s.screenScale : 1);
  message.choicePadX = message.choicePadY = pad;
  message.messageLanguageOverride = -1;
  reservedText138.clear();
  message.FontRequests.fill(std::string());
  message.FontSlotStatus.fill(0);
}

}  // namespace narv

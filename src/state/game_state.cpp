#include "state/game_state.h"

#include <algorithm>

#include "platform/dx.h"
#include "state/run_settings.h"

namespace narv {

// Defined ahead of the records: their constructors read it, and globals of
// one file are built in the order they stand. All three are built before,
// and so destroyed after, every global without a priority: the interpreters
// that other libraries keep (the main one, the map's, the saves' snapshots)
// unlink themselves from these records as they go, also at exit.
#define NARV_BEFORE_OTHER_GLOBALS __attribute__((init_priority(200)))
RunSettings g_RunSettings NARV_BEFORE_OTHER_GLOBALS;
GameStateBlock g_GameStateBlock NARV_BEFORE_OTHER_GLOBALS;
SystemState g_SystemState NARV_BEFORE_OTHER_GLOBALS;
#undef NARV_BEFORE_OTHER_GLOBALS

void ResetGameStateGlobals() {
  g_GameStateBlock = GameStateBlock();
  g_SystemState = SystemState();
}

void CaptureHandle::Reset(int handle) noexcept {
  if (handle_ != -1 && handle_ != handle) DxDeleteHandle(handle_);
  handle_ = handle;
  blank_ = Blank{};
}

SystemState::SystemState() { ResetDefaults(); }

void SystemState::SetFrameSkip(int level) {
  static constexpr float kDrawSteps[] = {1.0f, 0.5f, 0.25f};
  frameSkip = std::clamp(level, 0, 2);
  drawStep = kDrawSteps[frameSkip];
}

void SystemState::ResetDefaults() {
  const RunSettings& run = g_RunSettings;
  const int wg = run.screenWidth / std::max(1, run.screenScale);  // game pixels, before the display scale
  const double t = run.tileSize;
  defaultFontSize = wg < 640 ? 12 : (wg < 800 ? 22 : 28);
  frameCounter = 0;
  sound.BgmVolumeSetting = sound.BgsVolumeSetting = sound.SeVolumeSetting = 100;
  message.RubyFontSize = wg < 640 ? 5 : 10;
  save.reservedInt121 = 0;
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
  message.choicePadX = message.choicePadY = run.choicePadding;
  message.messageLanguageOverride = -1;
  save.reservedText138.clear();
  message.FontRequests.assign(5, std::string());
  message.FontSlotStatus.fill(0);
}

}  // namespace narv

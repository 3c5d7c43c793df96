#include "shell/display_setup.h"

#include <cstdlib>
#include <vector>

#include "data/basic_data.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "shell/shell_globals.h"
#include "shell/system_box.h"
#include "state/run_settings.h"

namespace narv {
namespace {
constexpr int kTileSizes[] = {48, 40, 32, 16};
constexpr size_t kMaxMonitors = 32;

bool IsTileSize(int v) {
  for (int t : kTileSizes) {
    if (t == v) return true;
  }
  return false;
}

// 320 x 240 games are shown doubled.
int ScaleFor(int w, int h) { return w == 320 && h == 240 ? 2 : 1; }

void SetScreen(int w, int h) {
  g_RunSettings.screenScale = ScaleFor(w, h);
  g_RunSettings.screenWidth = w * g_RunSettings.screenScale;
  g_RunSettings.screenHeight = h * g_RunSettings.screenScale;
}

// The monitor under the mouse cursor, when it is one of the listed monitors.
void TakeMonitorUnderCursor() {
  int x = 0, y = 0;
  SvcCursorScreenPos(&x, &y);
  const SvcRect at = SvcMonitorRectAt(x, y);
  std::vector<SvcRect> rects = SvcMonitorRects();
  if (rects.size() > kMaxMonitors) rects.resize(kMaxMonitors);
  for (const SvcRect& r : rects) {
    if (r.left == at.left && r.top == at.top && r.right == at.right && r.bottom == at.bottom) {
      g_Shell.monitorRect = MonitorRect{r.left, r.top, r.right, r.bottom};
      return;
    }
  }
}
}  // namespace

ScreenSize NearestSnapSize(int w, int h) {
  ScreenSize best = kSnapSizes[0];
  int bestDistance = -1;
  for (const ScreenSize& s : kSnapSizes) {
    const int distance = std::abs(w - s.width) + std::abs(h - s.height);
    if (bestDistance < 0 || distance < bestDistance) {
      best = s;
      bestDistance = distance;
    }
  }
  return best;
}

void SetUpDisplayFirstHalf() {
  const int colorBits = g_Shell.desktopColorDepth == 16 ? 16 : 32;
  const int tile = g_BasicData.Option(kOptionTileSize);
  if (IsTileSize(tile)) g_RunSettings.tileSize = tile;

  // The numbered settings keep the game's own size; only the drawing screen
  // is snapped.
  const int w = g_BasicData.Setting(kSettingWidth), h = g_BasicData.Setting(kSettingHeight);
  if (g_BasicData.Option(kOptionScreenSize) >= 1) {
    const ScreenSize snapped = NearestSnapSize(w, h);
    SetScreen(snapped.width, snapped.height);
  } else {
    SetScreen(w, h);
  }

  DxSetGraphMode(g_RunSettings.screenWidth, g_RunSettings.screenHeight, colorBits, 60);
  DxSetWindowResizable(1, 1);
  DxSetFullScreenScalingMode(g_BasicData.Option(kOptionSmoothDrawing) == 1 ? 0 : 1, 0);

  // A frame rate above 60 would make the step 0, and no wait of the game
  // would ever end: one frame is the least a pass can stand for.
  const int rate = g_BasicData.Option(kOptionFrameRate);
  g_RunSettings.frameStep = 60 / (rate < 1 ? 1 : rate);
  if (g_RunSettings.frameStep < 1) g_RunSettings.frameStep = 1;
}

void SetUpDisplaySecondHalf() {
  if (g_Shell.desktopColorDepth == 24 && g_RunSettings.windowMode == 1) {
    g_RunSettings.windowMode = 0;
    ShowSystemBox(
        "24ビットカラーの画面モードでは、\r\nウィンドウモードでの起動ができません。\r\n強制的に全画面で起動します。",
        "画面モード調整");
  }

  DxGetDisplayCount();
  if (g_GameIni.displayNumber > 0) {
    DxSetDisplayIndex(g_GameIni.displayNumber - 1);
  } else {
    DxSetDisplayIndex(-1);
    TakeMonitorUnderCursor();
  }

  ChangeWindowMode(g_RunSettings.windowMode == 1 ? 1 : 0);
  if (g_GameIni.oldDirectXUse == 1) DxSelectGraphicsBackend(1);
}

}  // namespace narv

#include "shell/hotkeys.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "catalogue/message_catalogue.h"
#include "data/path_helpers.h"
#include "interpreter/event_interpreter.h"
#include "message/control_escape.h"
#include "message/message_resources.h"
#include "net/download.h"
#include "pictures/picture_property.h"
#include "screen/graphic_cache.h"
#include "pictures/picture_list.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/dx_keys.h"
#include "platform/dx_text.h"
#include "platform/services.h"
#include "screen/transitions.h"
#include "shell/edited_data_reload.h"
#include "shell/error_reporter.h"
#include "shell/input_state.h"
#include "shell/play_viewers.h"
#include "shell/shell_globals.h"
#include "shell/debug_window.h"
#include "shell/startup.h"
#include "state/game_state.h"
#include "state/run_requests.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr int kNormalWindowStyle = 7;
// A borderless window that, maximised, covers the desktop as a full screen.
constexpr int kBorderlessStyle = 2;
constexpr int kWindowIcon = 100;
constexpr int kCaptionRebuild = -10;
constexpr int kCaptionRebuildTestPlay = -11;
constexpr int kScreenshotPngLevel = 6;

void SendSysCommand(uintptr_t command) {
  SvcSendSysCommand(g_Shell.mainWindow ? g_Shell.mainWindow : DxGetMainWindowHandle(), static_cast<int>(command));
}

// A window pushed above the top of the desktop gets its title bar back.
void FixPosition() {
  int x = 0, y = 0;
  DxGetWindowPosition(&x, &y);
  if (y < 0) DxSetWindowPosition(x, 0);
}

// The detour through a slightly larger scale makes the window system resize
// the window even when the scale it ends on is the one it had.
void SetScale(double scale) {
  DxSetWindowScale(scale + 0.001);
  DxSetWindowStyle(kNormalWindowStyle);
  DxSetWindowScale(scale);
  DxSetWindowIcon(kWindowIcon);
}

bool FullScreen() { return g_RunSettings.windowMode == 0 || g_RunSettings.windowMode == -1; }

// F4 steps a window through the whole-number scales that fit the desktop,
// then maximises it, then starts again at scale 1; a full screen goes back
// to scale 1.
void StepWindowSize() {
  if (g_RunSettings.windowMode != 1) {
    DxSetWindowScale(1.0);
    FixPosition();
  } else {
    int w = 0, h = 0;
    SvcFullScreenClientSize(&w, &h);
    const int k = static_cast<int>(DxGetWindowScale() + 0.01);
    if (g_Shell.windowMaximised == 1) {
      SendSysCommand(kScRestore);
      DxSetWindowStyle(kNormalWindowStyle);
      SetScale(1);
      FixPosition();
    } else if (w >= g_RunSettings.screenWidth * (k + 1.01) && h >= g_RunSettings.screenHeight * (k + 1.01)) {
      SendSysCommand(kScRestore);
      DxSetWindowStyle(kNormalWindowStyle);
      SetScale(k + 1);
      FixPosition();
    } else {
      DxSetWindowStyle(kBorderlessStyle);
      SendSysCommand(kScMaximize);
    }
  }
  if (g_RunSettings.windowMode == 1) DxSetMouseVisible(g_SystemState.cursorAlwaysShown);
  UpdateCursorClip(g_GameStateBlock, -1);
}

// F11 (Shift+F11 in test play): a full screen becomes a window at scale 1,
// a maximised window a normal one, and a window is maximised borderless.
void SwitchDisplay() {
  if (FullScreen()) {
    ChangeWindowMode(1);
    DxSetDrawScreen(kDxBackScreen);
    RestoreGraphics();
    DxSetMouseVisible(g_SystemState.cursorAlwaysShown);
    DxSetWindowStyle(kNormalWindowStyle);
    SetScale(1);
    g_RunSettings.windowMode = 1;
  } else if (g_Shell.windowMaximised == 1) {
    SendSysCommand(kScRestore);
    DxSetWindowStyle(kNormalWindowStyle);
    SetScale(1);
    g_RunSettings.windowMode = 1;
  } else {
    DxSetWindowStyle(kBorderlessStyle);
    SendSysCommand(kScMaximize);
  }
}

// F11 in test play: the notice that the edited files are read again, shown
// before the reload (which may take a while), then the reload itself.
void ReloadEditedFiles() {
  DxSetDrawBlendMode(1, 180);
  DxSetDefaultFontSize(10);
  DxDrawBox(0, 0, g_RunSettings.screenWidth, g_RunSettings.screenHeight, DxGetColor(0, 0, 0), 1);
  DxSetDrawBlendMode(1, 255);
  struct Line {
    const char* key;
    int y;
  };
  static constexpr Line kLines[] = {
      {"【注意】テストプレイ時はShiftを押しながらF11で全画面化になります（【非テストプレイ時】ならF11だけで全画面化です！）",
       150},
      {"・マップファイル", 168},
      {"・タイルセット設定", 186},
      {"・ユーザデータベース・システムデータベース", 204},
      {"・コモンイベント", 222},
      {"以上のファイルを最新版に更新しています。", 249},
      {"※可変データベースは更新されませんのでご注意下さい。", 294},
  };
  const unsigned colour = DxGetColor(200, 200, 255);
  for (const Line& line : kLines) DxDrawString(50, line.y, LocalizeMessage(line.key), colour, 0);
  DxFlipScreen();
  ReloadEditedData();
  RequestRestart();
  RequestClearAndFlip();
  DxSetDefaultFontSize(g_SystemState.defaultFontSize);
}

// F12: back to the title. What the title load does not renew itself (the
// graphic cache, the fonts, the pictures and their images, a running
// download) goes here; the run-state loop reloads the game.
void ReturnToTitle() {
  g_Shell.resetHistory = 1;
  DxSetDrawBlendMode(0, 255);
  DxDrawBox(0, 0, g_RunSettings.screenWidth, g_RunSettings.screenHeight, DxGetColor(0, 0, 0), 1);
  DxFlipScreen();
  AbortDownload();
  ClearGraphicCache();
  g_MessageResources.ClearFontHandles();
  g_PictureList.Clear(true);
  LoadMessageIcons();
  RequestReturnToTitle();
  RequestRestart();
}

// A full screen left through the Windows key is put back once the window
// is active again.
void RecoverFromWindowsKey() {
  if (g_Shell.windowsKeyRecovery == 1 && DxIsWindowActive() && g_RunSettings.windowMode == 0) {
    DxSetWindowScale(1.0);
    RestoreGraphics();
    DxSetMouseVisible(g_SystemState.cursorAlwaysShown);
    g_Shell.windowsKeyRecovery = 0;
  }
  if (g_Input.windowsKeyPressed) g_Shell.windowsKeyRecovery = 1;
}

bool ScreenshotWanted() {
  if (!DxIsWindowActive() || g_GameIni.screenShotFlag == 0) return false;
  return g_Input.screenshotKeyHeld || (SvcIsPrintScreenDown() && g_Input.keyEnabled[kKeyPrintScreen]);
}

void RebuildCaption() {
  g_GameStateBlock.statusDisplayMode = g_RunSettings.testPlay ? kCaptionRebuildTestPlay : kCaptionRebuild;
}

// The frame as it was drawn, saved whole or not at all.
bool SaveScreen(const std::string& file) {
  const int image = DxCreateScreenImage(g_RunSettings.screenWidth, g_RunSettings.screenHeight, 0);
  if (image == -1) return false;
  const bool saved = DxCaptureScreenToImage(0, 0, g_RunSettings.screenWidth, g_RunSettings.screenHeight, image) == 0 &&
                     DxSaveImageToPngAtomic(file.c_str(), image, kScreenshotPngLevel) == 0;
  DxDeleteHandle(image);
  return saved;
}

void DrawScreenshotNotice(const std::string& file) {
  const int font = CreateFontToHandle(nullptr, 12, -1, kDxFontTypeNormal, -1, -1, 0);
  const int s = g_RunSettings.screenScale > 0 ? g_RunSettings.screenScale : 1;
  const int hs = g_RunSettings.screenHeight / s;
  DxSetDrawBlendMode(1, 180);
  DxDrawBox(0, static_cast<int>(std::floor(0.4 * hs * s)), g_RunSettings.screenWidth,
            static_cast<int>(std::floor(0.6 * hs * s)), DxGetColor(0, 90, 0), 1);
  DxSetDrawBlendMode(0, 255);
  int offset = 0;
  if (g_RunSettings.tileSize == 16 && s == 1) offset = -10;
  if (g_RunSettings.tileSize == 16 && s == 2) offset = -20;
  const std::string message = LocalizeMessage("スクリーンショットを撮影しました");
  const unsigned white = DxGetColor(255, 255, 255);
  const auto centred = [&](const std::string& text, int y) {
    const int width = DxGetStringWidthWithFont(text.c_str(), -1, font, 0);
    DxDrawStringWithFont(g_RunSettings.screenWidth / s / 2 * s - width / 2, y, text.c_str(), white, font, 0, 0);
  };
  centred(message, offset + static_cast<int>(std::floor(hs / 2.1)) * s);
  centred(file, offset + static_cast<int>(std::floor(hs / 1.9)) * s);
  if (font != -1) DxDeleteHandle(font);
  DxFlipScreen();
}


// The notice stays until the player dismisses it; F11 and F12 act at once.
void WaitForScreenshotDismissal() {
  const ModalWait wait("the screenshot notice");
  if (PumpTwice()) {
    EndBecauseTheWindowIsGone();
    return;
  }
  for (;;) {
    g_Shell.inputPoller.Poll(g_Input);
    if (g_Input.f12Held || g_Input.f11Held) {
      HandleHotkeys();
      return;
    }
    if (g_Input.buttonPressed[0] || g_Input.escPressed || g_Input.mouseLeftPressed || g_Input.mouseRightPressed) {
      RebuildCaption();
      return;
    }
    DxWait(16);
    if (PumpTwice()) {
      EndBecauseTheWindowIsGone();
      return;
    }
  }
}

// The notice says a screenshot was taken only once the file is on disk; a
// failed write is reported instead, and nothing waits.
void TakeScreenshot() {
  DxSetWindowTitle(LocalizeMessage("スクリーンショット撮影中です、しばらくお待ち下さい"));
  const std::string file = ScreenshotFileName();
  if (!SaveScreen(file)) {
    const std::string text =
        FormatMessageText(LocalizeMessage("%sに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"), file.c_str());
    SvcMessageBox(nullptr, text.c_str(), LocalizeMessage("書き込みエラー"), kSvcButtonsOk);
    RebuildCaption();
    return;
  }
  DrawScreenshotNotice(file);
  WaitForScreenshotDismissal();
}

}  // namespace

std::string ScreenshotFileName() {
  const std::time_t now = static_cast<std::time_t>(SvcTimeSeconds());
  std::tm t{};
  localtime_r(&now, &t);
  char name[96];
  std::snprintf(name, sizeof name, "ScreenShot_%d_%02d%02d_%02d_%02d_%02d.png", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return name;
}

void CopySelectedTextToClipboard() {
  if (g_GameIni.selectedTextToClipBoardF2 < 1 || g_RunSettings.clipBoardUse < 1) return;
  const auto copy = [](const std::string& text) { CopyTextToClipboard(StripControlEscapes(StripControlEscapes(text))); };
  const auto& m = g_GameStateBlock.message;
  if (m.ChoiceResult >= 0 && m.ChoiceResult <= 9) {
    copy(m.ChoiceTexts[static_cast<size_t>(m.ChoiceResult)]);
    return;
  }
  auto& records = g_PictureList.Records;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    PictureRecord& picture = *it;
    if (!picture.IsText) continue;
    if (GetPictureProperty(picture, 8) >= 1 && picture.DrawnOpacity >= 1) {
      copy(picture.Text.SourceText);
      return;
    }
  }
}

void HandleHotkeys() {
  InputState& in = g_Input;
  GameStateBlock& b = g_GameStateBlock;

  if (in.f2Pressed && g_GameIni.selectedTextToClipBoardF2 == 1) CopySelectedTextToClipboard();

  if (in.f3Pressed && g_RunSettings.testPlay) {
    if (!DebugWindow::IsOpen()) {
      DebugWindow::Open();
    } else {
      DebugWindow::Close();
    }
  }

  if (in.f4Pressed) StepWindowSize();

  // F5 does nothing in play: the frame skip changes only through the
  // settings file and its system value.

  // The remainder keeps the sign: a caption waiting to be rebuilt (-10)
  // stays negative until it is.
  if (in.f8Pressed) b.statusDisplayMode = (b.statusDisplayMode + 1) % 2;

  if (in.f7Pressed && g_RunSettings.testPlay) ShowPictureViewer();

  if (in.f9Pressed) {
    if (b.CursorClipEnabled != 0) {
      UpdateCursorClip(b, 1 - b.CursorClipSetting);
      b.statusDisplayMode = kCaptionRebuild;
    }
    if (g_RunSettings.testPlay) ShowVariableViewer(true);
  }

  if (in.f11Pressed) {
    if (!g_RunSettings.testPlay || in.shiftHeld) {
      SwitchDisplay();
    } else {
      ReloadEditedFiles();
    }
  }

  if (in.f12Pressed && g_GameIni.f12Reset != 0) ReturnToTitle();

  RecoverFromWindowsKey();

  if (ScreenshotWanted()) TakeScreenshot();
}

}  // namespace narv

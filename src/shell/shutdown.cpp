#include <string>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/text_helpers.h"
#include "picture/state/game_state.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "net/download.h"
#include "shell/game_ini.h"
#include "shell/game_scene.h"
#include "shell/midi_player_loader.h"
#include "shell/private_fonts.h"
#include "shell/shell_globals.h"
#include "shell/start_services.h"
#include "shell/startup.h"
#include "message/message_windows.h"
#include "picture/pictures.h"

namespace narv {

void ShutDown(int exitCode) {
  if (DebugWindow::IsOpen()) DebugWindow::Close();
  AbortDownload();
  ReleasePreloadedArchives();
  DxDeleteMaskScreen();
  DxDeleteAllImages(0);
  DxDeleteAllSoftImages();
  DxDeleteAllFonts();
  DxDeleteAllSounds(0);
  if (g_MidiAvailable == 1) GetMidiPlayer()->ClearList();
  WriteGameIni(0, g_SystemState.frameSkip);
  SvcSleep(100);
  SvcSetCurrentDirectory(g_ExeFolder.c_str());
  UnregisterPrivateFonts();
  DxEnd();
  SvcExitProcess(exitCode);
}

std::string GameCaptionText() {
  std::string text = LocalizeMessage("<TITLE><TITLE_PLUS>　 <SOFT>　 F4:画面変更 / F8:情報変更");
  // The title goes in first, so a title holding "<TITLE_PLUS>" has that
  // replaced too.
  text = ReplaceAll(text, "<TITLE>", g_BasicData.String(kStringTitle));
  text = ReplaceAll(text, "<TITLE_PLUS>", g_BasicData.String(kStringTitleSuffix));
  return ReplaceAll(text, "<SOFT>", "");
}

std::string StartUpCaptionText(int stage) {
  std::string text = std::string(LocalizeMessage("起動中です、初期化処理を行っています")) + " <GUAGE>" + "  <SOFT>";
  std::string gauge;
  for (int i = 0; i < 4; ++i) gauge += LocalizeMessage(i < stage ? "■ " : "□ ");
  text = ReplaceAll(text, "<GUAGE>", gauge);
  return ReplaceAll(text, "<SOFT>", g_SoftMode >= 1 ? LocalizeMessage("【ソフトウェアモード】") : "");
}

void SetWindowTitleText(int stage) {
  if (stage < 0) {
    DxSetWindowTitle(GameCaptionText().c_str());
    return;
  }
  DxSetWindowTitle(StartUpCaptionText(stage).c_str());
  DxProcessMessages();
}

namespace {
void Restore(int flag) {
  SvcSetCurrentDirectory(g_ExeFolder.c_str());
  if (g_ChoiceWindow) g_ChoiceWindow->LoadImages();
  if (g_MessageWindow) g_MessageWindow->LoadImages();
  ReLoadGraphic(flag);
  LoadMessageIcons();
  ReloadPictureImages(flag);
  g_GameStateBlock.CreateTransitionScreens();
  g_GameStateBlock.SetTransitionImage(-2, 0, 0);
  g_GameStateBlock.tileRefresh = 1;
}
}  // namespace

void RestoreGraphicsCallback() { Restore(0); }
void RestoreGraphics() { Restore(1); }

}  // namespace narv

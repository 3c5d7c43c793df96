// The window's caption: the game's title line, and the gauge start-up shows.
#include <string>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/text_helpers.h"
#include "platform/dx.h"
#include "shell/shell_globals.h"
#include "shell/startup.h"
#include "state/run_settings.h"

namespace narv {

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
  return ReplaceAll(text, "<SOFT>", g_RunSettings.softMode >= 1 ? LocalizeMessage("【ソフトウェアモード】") : "");
}

void SetWindowTitleText(int stage) {
  if (stage < 0) {
    DxSetWindowTitle(GameCaptionText().c_str());
    return;
  }
  DxSetWindowTitle(StartUpCaptionText(stage).c_str());
  DxProcessMessages();
}

}  // namespace narv

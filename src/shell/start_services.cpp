// The least each of these steps does until its own code is built: the data
// folder is read as loose files, and start-up stops when it is missing, and
// there is no debug window.
#include "shell/start_services.h"

#include <string>

#include "catalogue/message_catalogue.h"
#include "platform/services.h"
#include "shell/shell_globals.h"

namespace narv {
namespace {
bool g_debugWindowOpen = false;
}

bool DiscoverArchives() {
  // A data folder that climbs out of the game folder is refused by the file
  // layer, so it is missing as well.
  const std::string folder = g_ExeFolder + g_DataFolder;
  if (SvcIsDirectory(folder.c_str())) return true;
  const std::string format =
      LocalizeMessage("以下のゲームデータのフォルダが見つかりませんでした、起動を中止します。\r\n\r\n %s");
  const std::string text = FormatMessageText(format.c_str(), folder.c_str());
  SvcMessageBox(nullptr, text.c_str(), "Error!", kSvcButtonsOk);
  return false;
}
void PreloadArchives() {}
void ReleasePreloadedArchives() {}

void DebugWindow::Open() { g_debugWindowOpen = true; }
void DebugWindow::Close() { g_debugWindowOpen = false; }
bool DebugWindow::IsOpen() { return g_debugWindowOpen; }
void DebugWindow::Refresh() {}

int OnWindowSysCommand(void*, unsigned, uintptr_t, intptr_t) { return 0; }


}  // namespace narv

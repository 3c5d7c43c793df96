#include "shell/debug_window.h"

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_report.h"
#include "data/path_helpers.h"
#include "data/text_helpers.h"
#include "message/control_escape.h"
#include "platform/dx.h"
#include "platform/dx_text.h"
#include "platform/services.h"
#include "shell/shell_globals.h"

namespace narv {

int g_DebugWindowOpen = 0;
void* g_DebugDialog = nullptr;

namespace {

constexpr const char* kLogFile = "DebugLog.txt";
// The dialog keeps at least this much of itself on the monitor.
constexpr int kKeptOnMonitor = 200;

int LogCodePage() { return CodePageOfLocale(g_BasicData.LocaleName()); }

// The monitor the window is placed on: the one chosen at start-up, or the
// one under the game window when a monitor was chosen by number.
MonitorRect PlacementMonitor(int windowLeft, int windowTop) {
  const MonitorRect& m = g_Shell.monitorRect;
  if (m.left != 0 || m.top != 0 || m.right != 0 || m.bottom != 0) return m;
  const SvcRect r = SvcMonitorRectAt(windowLeft, windowTop);
  return MonitorRect{r.left, r.top, r.right, r.bottom};
}

// Through the dialog, as a dialog's button gives the focus up.
void HandFocusBackToGame() {
  if (g_DebugDialog) SvcFocusWindow(g_DebugDialog);
  SvcFocusWindow(g_Shell.mainWindow);
}

void Forget() {
  if (g_DebugDialog) SvcDestroyWindow(g_DebugDialog);
  g_DebugDialog = nullptr;
  DxSetDialogWindow(nullptr);
  g_DebugWindowOpen = 0;
}

}  // namespace

std::string DebugLogTail(const std::string& log, int codePage) {
  if (log.size() <= kDebugWindowBytes) return log;
  const size_t cut = log.size() - kDebugWindowBytes;
  // A line feed is never part of a double-byte character, so characters can
  // be walked from the last line start before the cut.
  const size_t lineEnd = log.rfind('\n', cut);
  size_t at = lineEnd == std::string::npos ? 0 : lineEnd + 1;
  while (at < cut) {
    const int len = DxGetCharBytes(codePage, log.c_str() + at);
    at += len > 0 ? static_cast<size_t>(len) : 1;
  }
  // In UTF-8 a stray trail byte cannot start a character either.
  if (codePage == 0 || codePage == 65001) {
    while (at < log.size() && (static_cast<unsigned char>(log[at]) & 0xC0) == 0x80) ++at;
  }
  return log.substr(at);
}

void DebugWindow::Open() {
  // One window at a time: a second open replaces the first.
  if (g_DebugDialog) Forget();
  g_Shell.mainWindow = DxGetMainWindowHandle();
  g_DebugDialog = SvcCreateDebugDialog(g_Shell.mainWindow, &DebugWindow::DialogProc);
  if (g_DebugDialog) {
    DxSetDialogWindow(g_DebugDialog);
    int left = 0, top = 0, right = 0, bottom = 0;
    SvcMainWindowRect(&left, &top, &right, &bottom);
    const MonitorRect monitor = PlacementMonitor(left, top);
    int x = right + 2;
    if (x > monitor.right - kKeptOnMonitor) x = monitor.right - kKeptOnMonitor;
    SvcMoveDialog(g_DebugDialog, x, top);
    SvcShowDialog(g_DebugDialog);
  }
  g_Shell.debugLogText.clear();
  g_Shell.debugLogChanged = 1;
  g_DebugWindowOpen = 1;
}

void DebugWindow::Close() { Forget(); }

bool DebugWindow::IsOpen() { return g_DebugWindowOpen != 0; }

void DebugWindow::Refresh() {
  if (g_DebugDialog && g_DebugWindowOpen == 1) {
    int scrollX = 0;
    SvcDialogGetScroll(g_DebugDialog, kDialogTextView, &scrollX, nullptr);
    SvcDialogSetRedraw(g_DebugDialog, 0);
    const std::string shown = RestoreEscapedBackslashes(DebugLogTail(g_Shell.debugLogText, LogCodePage()));
    SvcDialogSetText(g_DebugDialog, kDialogTextView, CodePageToUtf8(shown.c_str(), g_BasicData.LocaleName()).c_str());
    SvcDialogSetScroll(g_DebugDialog, kDialogTextView, scrollX / kDialogColumnPixels, 65535);
    SvcDialogSetRedraw(g_DebugDialog, 1);
  }
  g_Shell.debugLogChanged = 0;
}

int DebugWindow::DialogProc(void* dlg, unsigned msg, uintptr_t w, intptr_t) {
  if (dlg != g_DebugDialog) return 0;
  if (msg == kMsgClose) {
    Forget();
  } else if (msg == kMsgCommand && w == static_cast<uintptr_t>(kDialogSaveButton)) {
    // The game keeps running while the confirmation waits, even when the
    // dialog holds the focus.
    DxSetAlwaysRun(1);
    // The confirmation is the game's own box and waits for the game's keys,
    // so the focus the button took goes back to the game before it shows,
    // and again once the save is done.
    HandFocusBackToGame();
    SaveLog();
    DxSetAlwaysRun(g_Shell.alwaysRun);
    HandFocusBackToGame();
  }
  return 0;
}

void DebugWindow::SaveLog() {
  std::string text = RestoreEscapedBackslashes(ReplaceAll(g_Shell.debugLogText, "\r\n", "\n"));
  // The file is for the desktop's editors, so it is written in the code page
  // of the platform's locale (UTF-8 on a usual Linux desktop), whatever the
  // game's own.
  const int logCodePage = LogCodePage() == 0 ? 65001 : LogCodePage();
  const int fileCodePage = SvcLocaleCodePage();
  if (fileCodePage != logCodePage) text = SvcFromWide(fileCodePage, SvcToWide(logCodePage, text));
  // A failed write has told the user already; nothing was saved to open or
  // confirm.
  if (!WriteTextFile(text, kLogFile)) return;
  SvcShellOpen((g_Shell.exeFolder + kLogFile).c_str());
  ReportError(true, LocalizeMessage("デバッグウィンドウの内容をDebugLog.txtにセーブしました"), "", "");
}

}  // namespace narv

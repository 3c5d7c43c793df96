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
  if (g_Shell.debugWindow.dialog) SvcFocusWindow(g_Shell.debugWindow.dialog);
  SvcFocusWindow(g_Shell.mainWindow);
}

void Forget() {
  if (g_Shell.debugWindow.dialog) SvcDestroyWindow(g_Shell.debugWindow.dialog);
  g_Shell.debugWindow.dialog = nullptr;
  DxSetDialogWindow(nullptr);
  g_Shell.debugWindow.open = 0;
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
  if (g_Shell.debugWindow.dialog) Forget();
  g_Shell.mainWindow = DxGetMainWindowHandle();
  g_Shell.debugWindow.dialog = SvcCreateDebugDialog(g_Shell.mainWindow, &DebugWindow::DialogProc);
  if (g_Shell.debugWindow.dialog) {
    DxSetDialogWindow(g_Shell.debugWindow.dialog);
    int left = 0, top = 0, right = 0, bottom = 0;
    SvcMainWindowRect(&left, &top, &right, &bottom);
    const MonitorRect monitor = PlacementMonitor(left, top);
    int x = right + 2;
    if (x > monitor.right - kKeptOnMonitor) x = monitor.right - kKeptOnMonitor;
    SvcMoveDialog(g_Shell.debugWindow.dialog, x, top);
    SvcShowDialog(g_Shell.debugWindow.dialog);
  }
  g_Shell.debugLogText.clear();
  g_Shell.debugLogChanged = 1;
  g_Shell.debugWindow.open = 1;
}

void DebugWindow::Close() { Forget(); }

bool DebugWindow::IsOpen() { return g_Shell.debugWindow.open != 0; }

void DebugWindow::Refresh() {
  if (g_Shell.debugWindow.dialog && g_Shell.debugWindow.open == 1) {
    int scrollX = 0;
    SvcDialogGetScroll(g_Shell.debugWindow.dialog, kDialogTextView, &scrollX, nullptr);
    SvcDialogSetRedraw(g_Shell.debugWindow.dialog, 0);
    const std::string shown = RestoreEscapedBackslashes(DebugLogTail(g_Shell.debugLogText, LogCodePage()));
    SvcDialogSetText(g_Shell.debugWindow.dialog, kDialogTextView, CodePageToUtf8(shown.c_str(), g_BasicData.LocaleName()).c_str());
    SvcDialogSetScroll(g_Shell.debugWindow.dialog, kDialogTextView, scrollX / kDialogColumnPixels, 65535);
    SvcDialogSetRedraw(g_Shell.debugWindow.dialog, 1);
  }
  g_Shell.debugLogChanged = 0;
}

int DebugWindow::DialogProc(void* dlg, unsigned msg, uintptr_t w, intptr_t) {
  if (dlg != g_Shell.debugWindow.dialog) return 0;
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

/*
 * Shows an error report over the game and blocks until the player dismisses it. Other code can
 * reach ShowErrorReport through the ErrorReporter object that InstallErrorReporter registers. The
 * text goes to the error log first, then on screen and into the debug log, and after that
 * WaitForReportDismissal polls the input. A window found gone, before or during the wait, ends the
 * game instead.
 */
#include "shell/error_reporter.h"

#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/path_helpers.h"
#include "data/text_helpers.h"
#include "interpreter/event_interpreter.h"
#include "state/game_state.h"
#include "state/run_requests.h"
#include "screen/mask_layer.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "save/save_manager.h"
#include "shell/input_state.h"
#include "shell/shell_globals.h"
#include "shell/debug_window.h"
#include "state/run_settings.h"

namespace narv {
namespace {
constexpr int kHeldPollsToDismiss = 10;

// The game folder is cut from reports, so logs and boxes show game paths.
void CutExeFolder(std::string& message, std::string& location, std::string& detail) {
  if (g_Shell.exeFolder.empty()) return;
  // The message loses everything up to the end of the folder, wherever it stands: with the folder
  // "/g/", "Missing /g/Data/a.txt" becomes "Data/a.txt". The other two texts lose the folder only
  // when they begin with it.
  if (const size_t at = message.find(g_Shell.exeFolder); at != std::string::npos) message.erase(0, at + g_Shell.exeFolder.size());
  for (std::string* t : {&location, &detail}) {
    if (t->rfind(g_Shell.exeFolder, 0) == 0) t->erase(0, g_Shell.exeFolder.size());
  }
}

// A line as wide as the screen is drawn as two: the first half of its bytes,
// then the rest ten pixels lower.
void DrawReportLine(const std::string& text, int y, bool mayWrap) {
  const unsigned white = DxGetColor(255, 255, 255);
  if (mayWrap && DxGetStringWidth(text.c_str(), static_cast<int>(text.size())) >= g_RunSettings.screenWidth) {
    const size_t half = text.size() / 2;
    DxDrawString(10, y, text.substr(0, half).c_str(), white, 0);
    DxDrawString(10, y + 10, text.substr(half).c_str(), white, 0);
    return;
  }
  DxDrawString(10, y, text.c_str(), white, 0);
}

void DrawReportBox(const std::string& message, const std::string& location, const std::string& detail) {
  DxChangeDefaultFont(LocalizeMessage("Meiryo"), -1);
  DxSetDefaultFontSize(11);
  DxSetDefaultFontType(2);
  DxSetDefaultFontThickness(5);
  DxSetDrawBlendMode(1, 240);
  DxDrawBox(0, 192, g_RunSettings.screenWidth / g_RunSettings.screenScale * g_RunSettings.screenScale, 288,
            DxGetColor(0, 50, 0), 1);
  // Back to plain drawing, or the text would be blended like the box.
  DxSetDrawBlendMode(0, 255);
  DxSetDrawBright(255, 255, 255);
  DrawReportLine(message, 200, true);
  DrawReportLine(location, 234, true);
  DrawReportLine(detail, 260, false);
  DxFlipScreen();
}


// The debug log keeps CR LF line ends; DebugWindow::SaveLog turns them into single line feeds
// before it writes the file.
void AppendDebugLine(const std::string& utf8) { AppendToDebugLog((utf8 + "\r\n").c_str()); }

}  // namespace

void EndBecauseTheWindowIsGone() {
  g_CommandStepCounter = kCommandStepLimit;
  EndTheGame();
}

// Tied to a scope, so each return out of the waiting loop also ends the wait.
ModalWait::ModalWait(const char* name) { SvcModalWaitBegins(name); }
ModalWait::~ModalWait() { SvcModalWaitEnds(); }

bool PumpTwice() {
  DxProcessMessages();
  return DxProcessMessages() != 0;
}

bool WaitForReportDismissal() {
  const ModalWait wait("the error report");
  if (PumpTwice()) return false;
  int held = 0;
  for (;;) {
    g_Shell.inputPoller.Poll(g_Input);
    if (g_Input.f12Held || g_Input.f11Held) {
      HandleHotkeys();
      return true;
    }
    if (g_Input.buttonPressed[0] || g_Input.mouseLeftPressed) return true;
    // Counts polls in a row, and a release starts over: the eleventh dismisses the report, after
    // ten waits of 16 ms, or about 160 ms.
    if (g_Input.buttonHeld[0] || g_Input.mouseLeftHeld) {
      if (++held > kHeldPollsToDismiss) return true;
    } else {
      held = 0;
    }
    DxWait(16);
    if (PumpTwice()) return false;
  }
}

namespace {
class ShellErrorReporter : public ErrorReporter {
 public:
  void Report(bool flushSaves, std::string message, std::string location, std::string detail) override {
    ShowErrorReport(flushSaves, std::move(message), std::move(location), std::move(detail));
  }
  bool GateOpen() override { return ErrorReportGateOpen(); }
};
// Never destroyed: what goes as the program ends may still report.
ShellErrorReporter& g_ShellReporter = *new ShellErrorReporter;
}  // namespace

void InstallErrorReporter() { SetErrorReporter(&g_ShellReporter); }

// While a restart is pending or RunState is 0 or less, ShowErrorReport drops a report whole,
// without even a log entry.
bool ErrorReportGateOpen() { return !g_GameStateBlock.RestartPending && g_GameStateBlock.RunState > 0; }

void ShowErrorReport(bool flushSaves, std::string message, std::string location, std::string detail) {
  if (!ErrorReportGateOpen()) return;
  if (g_MaskLayer.created == 1) DxSetUseMaskScreen(0);
  if (flushSaves) FlushDeferredSaves();

  CutExeFolder(message, location, detail);
  for (const std::string* line : {&message, &location, &detail}) AppendErrorLog(*line);
  AppendErrorLog("--------------------");

  // RunState was above 0 at the gate, so a -1 here was set since then. The text is in the error
  // log by now, but no box is drawn.
  if (DxGetDisplayChangeCloseFlag() != 0 || g_GameStateBlock.RunState == -1) {
    EndBecauseTheWindowIsGone();
    return;
  }

  DrawReportBox(message, location, detail);

  for (const std::string* line : {&message, &location, &detail}) AppendDebugLine(*line);
  g_Shell.lastErrorText = message + "\n" + location + "\n" + detail;

  AppendDebugLine(RunningEventTag());
  // Refreshed before the wait, so an open debug window shows the report while the box is still up.
  DebugWindow::Refresh();

  // A headless run answers the report itself.
  const bool answered = SvcShowReport(message.c_str(), location.c_str(), detail.c_str()) != 0;
  if (!answered && !WaitForReportDismissal()) {
    EndBecauseTheWindowIsGone();
    return;
  }
  // Undoes the size 11 set by DrawReportBox; the paths that end the game return before this.
  DxSetDefaultFontSize(g_SystemState.defaultFontSize);
}

}  // namespace narv

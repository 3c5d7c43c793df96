// The shell's folder, mode and settings globals. The settings every
// subsystem reads are not here: they are the fields of the run settings
// (g_RunSettings), which the shell fills.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/download.h"
#include "state/run_settings.h"

namespace narv {

// Font files registered privately for this run, as paths relative to the
// game folder, in registration order.
class FontFileList {
 public:
  void Add(std::string path) { files_.push_back(std::move(path)); }
  int Count() const { return static_cast<int>(files_.size()); }
  // Empties the list; the fonts stay registered.
  void Clear() { files_.clear(); }
  const std::vector<std::string>& Files() const { return files_; }

 private:
  std::vector<std::string> files_;
};

extern std::string g_ExeFolder;  // the game folder, ends in "/"
extern int g_PosErrorStop;
extern void* g_MainWindow;
extern FontFileList g_FontFiles;
extern int g_AlwaysRun;
extern int g_GameJustLoaded;
extern int g_DesktopColorDepth;
struct MonitorRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
extern MonitorRect g_MonitorRect;

// The debug log the debug window shows, in the locale's code page, lines
// ending in CR LF, with the flag that asks the window to show it again; and
// the three texts of the last error report.
extern std::string g_DebugLogText;
extern int g_DebugLogChanged;
// Every entry of the debug log ends with a line that holds this marker and
// where the entry came from.
inline constexpr const char* kDebugLogEntryEnd = " -->[";
// Appends a UTF-8 text to the debug log in the log's code page and asks the
// window to show it again. The log is held within the error log's bound:
// past it, it keeps its newest half from a whole entry on.
void AppendToDebugLog(const char* utf8);
// How the game last returned to the title: 0 not yet, 1 by F12, 2 by the
// return-to-title command.
extern int g_ResetHistory;
extern int g_WindowMaximised;  // 1 while the window is maximised
// 1 after the Windows key was pressed, until the full-screen window is
// active again and its display is put back.
extern int g_WindowsKeyRecovery;
extern std::string g_LastErrorText;

// Game.ini settings; SoftModeFlag, WindowModeFlag, SEandBGM, ClipBoard_Use
// and MainText_to_ClipBoard go to the run settings.
extern int g_FrameSkip;
// Proxy and ProxyPort are the downloads' g_Proxy and g_ProxyPort.
extern int g_ScreenShotFlag;
extern int g_F12Reset;
extern int g_DisplayNumber;
extern int g_OldDirectXUse;
extern int g_SelectedTextToClipBoardF2;

// The shell's one reset: the globals above (the run settings among them),
// the MIDI player, the frame-rate count, the replay, the random source, the
// input state and the debug window back to their start values. Test hooks (the frame-pass observer, the replay
// report) stay as a test installed them.
void ResetShellGlobals();
// Lets the interpreter read the flags the shell owns.
void ConnectShellToInterpreter();
// The map and the message text draw from the graphic cache.
void ConnectShellGraphics();

// Every subsystem's reset, bottom-up; start-up begins with it, so a second
// run in one process starts as the first did.
void ResetAllSubsystems();

}  // namespace narv

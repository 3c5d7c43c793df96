// The shell's folder, mode and settings globals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

extern int g_TestPlay;
extern std::string g_DataFolder;      // relative to the game folder, ends in "/"
extern std::string g_ExeFolder;       // the game folder, ends in "/"
extern std::string g_DataFolderPath;  // g_ExeFolder + g_DataFolder
extern int g_PosErrorStop;
extern void* g_MainWindow;
extern FontFileList g_FontFiles;
extern int g_DrawSamplingMode;
extern int g_AlwaysRun;
extern int g_MidiAvailable;
extern int g_GameJustLoaded;
extern int g_DesktopColorDepth;
extern int g_ScreenWidth;   // drawing-screen width in pixels, already scaled
extern int g_ScreenHeight;
extern int g_ScreenScale;   // 2 for a 320 x 240 game, else 1
extern int g_TileSize;
extern int g_FrameStep;     // game frames one pass of the frame loop stands for
struct MonitorRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
extern MonitorRect g_MonitorRect;

// The debug log the debug window shows, in the locale's code page, lines
// ending in CR LF, with the flag that asks the window to show it again; and
// the three texts of the last error report.
extern std::string g_DebugLogText;
extern int g_DebugLogChanged;
// How the game last returned to the title: 0 not yet, 1 by F12, 2 by the
// return-to-title command.
extern int g_ResetHistory;
extern int g_WindowMaximised;  // 1 while the window is maximised
extern std::string g_LastErrorText;

// Game.ini settings.
extern int g_SoftMode;
extern int g_WindowMode;
extern int g_SoundMode;
extern int g_FrameSkip;
extern std::string g_Proxy;
extern std::string g_ProxyPort;
extern int g_ScreenShotFlag;
extern int g_F12Reset;
extern int g_DisplayNumber;
extern int g_OldDirectXUse;
extern int g_ClipBoardUse;
extern int g_MainTextToClipBoard;
extern int g_SelectedTextToClipBoardF2;

// The shell's one reset: the globals above, the MIDI player, the frame-rate
// count, the replay, the random source, the input state and the debug window
// back to their start values. Test hooks (the frame-pass observer, the replay
// report) stay as a test installed them.
void ResetShellGlobals();
// Lets the interpreter read the flags the shell owns.
void ConnectShellToInterpreter();

// Every subsystem's reset, bottom-up; start-up begins with it, so a second
// run in one process starts as the first did.
void ResetAllSubsystems();

}  // namespace narv

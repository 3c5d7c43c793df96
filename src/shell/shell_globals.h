// The shell's folder, mode and settings globals. The settings every
// subsystem reads are not here: they are the fields of the run settings
// (g_RunSettings), which the shell fills.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/download.h"
#include "shell/debug_window.h"
#include "shell/input_poller.h"
#include "shell/midi_player_loader.h"
#include "shell/replay_record.h"
#include "state/run_settings.h"

namespace narv {

class GameScene;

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

struct MonitorRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The shell's timing and the date values' clock: the length of the last
// drawing phase, the start of the current second of the frame-rate count,
// the date values' time base (1 UTC, else local time) and the seconds added
// to the current time for them. A title load starts them afresh.
struct ShellClock {
  int64_t drawMicros = 0;
  int32_t secondStartMs = 0;
  int32_t timeBase = 0;
  int32_t timeOffsetSeconds = 0;
};

// What the shell alone knows of the running program and writes: its folder,
// the window and the desktop, the debug log and its window, the flags of its
// loops, its clock, the input poll with the replay, the MIDI player, the
// preloaded archives and the scene.
struct ShellStatus {
  std::string exeFolder;  // the game folder, ends in "/"
  // Test play's position-error marker: bit 0 set, the position warnings of
  // the variable+ command stay silent.
  int posErrorStop = 0;
  void* mainWindow = nullptr;
  FontFileList fontFiles;
  int alwaysRun = 0;
  int gameJustLoaded = 0;  // a save was loaded in this frame: no interpreter runs
  int desktopColorDepth = 32;
  MonitorRect monitorRect;
  // The debug log the debug window shows, in the locale's code page, lines
  // ending in CR LF, with the flag that asks the window to show it again.
  std::string debugLogText;
  int debugLogChanged = 0;
  // How the game last returned to the title: 0 not yet, 1 by F12, 2 by the
  // return-to-title command.
  int resetHistory = 0;
  int windowMaximised = 0;  // 1 while the window is maximised
  // 1 after the Windows key was pressed, until the full-screen window is
  // active again and its display is put back.
  int windowsKeyRecovery = 0;
  std::string lastErrorText;  // the texts of the last error report
  ShellClock clock;
  DebugWindowState debugWindow;
  InputPoller inputPoller;  // the one poll, filling g_Input
  ReplayState replay;
  std::unique_ptr<MidiPlayer> midiPlayer;  // made at its first use
  std::vector<std::string> preloadedArchives;  // their paths, released at shut-down
  // The one scene while it exists: it links itself here and unlinks itself
  // as it goes, so the shell's reset leaves the link as it is.
  GameScene* scene = nullptr;
};
extern ShellStatus g_Shell;

// Every entry of the debug log ends with a line that holds this marker and
// where the entry came from.
inline constexpr const char* kDebugLogEntryEnd = " -->[";
// Appends a UTF-8 text to the debug log in the log's code page and asks the
// window to show it again. The log is held within the error log's bound:
// past it, it keeps its newest half from a whole entry on.
void AppendToDebugLog(const char* utf8);

// The settings of Game.ini that only the shell reads; SoftModeFlag,
// WindowModeFlag, SEandBGM, ClipBoard_Use and MainText_to_ClipBoard go to
// the run settings, Proxy and ProxyPort to the downloads' g_Proxy and
// g_ProxyPort.
struct GameIniSettings {
  int frameSkip = 0;
  int screenShotFlag = 1;
  int f12Reset = 1;
  int displayNumber = 0;
  int oldDirectXUse = 0;
  int selectedTextToClipBoardF2 = 0;
  // Whether this run has read the file, and whether the game's state has
  // taken its frame skip since: until then the state holds a default, not
  // the player's setting.
  bool fileRead = false;
  bool frameSkipAdopted = false;
};
extern GameIniSettings g_GameIni;

// The shell's one reset: the debug window closed, the records above (the
// run settings among them), the MIDI library, the frame-rate count, the
// random source and the input state back to their start values. Test hooks
// (the frame-pass observer, the replay report) stay as a test installed
// them, and a scene that exists stays linked.
void ResetShellGlobals();
// Lets the interpreter read the flags the shell owns.
void ConnectShellToInterpreter();
// The map and the message text draw from the graphic cache.
void ConnectShellGraphics();

// Every subsystem's reset, bottom-up; start-up begins with it, so a second
// run in one process starts as the first did.
void ResetAllSubsystems();

}  // namespace narv

#include "shell/shell_globals.h"

#include "data/basic_data.h"
#include "data/path_helpers.h"
#include "data/text_helpers.h"
#include "interpreter/debug_watch.h"
#include "interpreter/interpreter_host.h"
#include "map/cached_map_graphics.h"
#include "map/map_host.h"
#include "message/control_escape.h"
#include "shell/archive_discovery.h"
#include "shell/frame_rate.h"
#include "shell/input_state.h"
#include "shell/message_graphics.h"
#include "shell/midi_player_loader.h"
#include "shell/random_source.h"
#include "shell/replay_record.h"
#include "shell/start_services.h"
#include "shell/restart.h"
#include "shell/startup.h"

namespace narv {

// Every shell global with its start value, once: the definitions and the
// reset both come from this list.
#define NARV_SHELL_GLOBALS(X)               \
  X(std::string, g_ExeFolder, {})           \
  X(int, g_PosErrorStop, 0)                 \
  X(void*, g_MainWindow, nullptr)           \
  X(FontFileList, g_FontFiles, {})          \
  X(int, g_AlwaysRun, 0)                    \
  X(int, g_GameJustLoaded, 0)               \
  X(int, g_DesktopColorDepth, 32)           \
  X(MonitorRect, g_MonitorRect, {})         \
  X(std::string, g_DebugLogText, {})        \
  X(int, g_DebugLogChanged, 0)              \
  X(int, g_ResetHistory, 0)                 \
  X(int, g_WindowMaximised, 0)              \
  X(int, g_WindowsKeyRecovery, 0)           \
  X(std::string, g_LastErrorText, {})       \
  X(int, g_FrameSkip, 0)                    \
  X(int, g_ScreenShotFlag, 1)               \
  X(int, g_F12Reset, 1)                     \
  X(int, g_DisplayNumber, 0)                \
  X(int, g_OldDirectXUse, 0)                \
  X(int, g_SelectedTextToClipBoardF2, 0)

#define NARV_DEFINE_GLOBAL(type, name, start) type name = start;
#define NARV_RESET_GLOBAL(type, name, start) name = start;

NARV_SHELL_GLOBALS(NARV_DEFINE_GLOBAL)

void ResetShellGlobals() {
  NARV_SHELL_GLOBALS(NARV_RESET_GLOBAL)
  g_RunSettings = RunSettings();
  ResetMidiPlayer();
  ResetFrameRateState();
  ResetReplayState();
  ResetRandomSource();
  g_Input = InputState();
  g_InputPoller.Reset();
  DebugWindow::Close();
  g_PreloadedArchives.clear();
}

void AppendToDebugLog(const char* utf8) {
  const std::string_view bytes = Utf8ToCodePage(utf8, g_BasicData.LocaleName());
  // Nothing shortens the log while the window stays closed, and an event
  // that fails every frame reports for hours: the log is held within the
  // error log's bound, keeping its newest half from a whole entry on. The
  // cut comes before the text goes in, so the log never outgrows the bound.
  if (g_DebugLogText.size() + bytes.size() > static_cast<size_t>(kErrorLogLimitBytes)) {
    g_DebugLogText.erase(0, NewestHalfStart(g_DebugLogText, kDebugLogEntryEnd));
  }
  if (g_DebugLogText.size() + bytes.size() > static_cast<size_t>(kErrorLogLimitBytes)) g_DebugLogText.clear();
  g_DebugLogText += bytes;
  g_DebugLogChanged = 1;
}

void ConnectShellGraphics() {
  SetBaseMessageGraphics(&CachedMessageImages());
  SetMapGraphics(&CachedMapImages());
  g_MapHost.escapesToSource = [](std::string_view text) { return EscapesToSourceCodes(text); };
}

void ConnectShellToInterpreter() {
  InterpreterHost& h = g_InterpreterHost;
  h.gameJustLoaded = &g_GameJustLoaded;
  h.markGameJustLoaded = [] { g_GameJustLoaded = 1; };
  h.debugWindowOpen = [] { return DebugWindow::IsOpen(); };
  h.appendDebugText = &AppendToDebugLog;
  h.clearDebugText = [] {
    g_DebugLogText.clear();
    g_DebugLogChanged = 1;
  };
  h.watchesVariable = [](int32_t id) { return DebugWindow::IsOpen() && g_WatchedVariables.count(id) != 0; };
  h.appendDebugLine = [](const char* utf8) {
    AppendToDebugLog(utf8);
    AppendToDebugLog("\r\n");
  };
  h.shutDown = [] { ShutDown(0); };
  h.restartProgram = &RestartProgram;
  h.resetHistory = &g_ResetHistory;
  h.posErrorStop = &g_PosErrorStop;
}

#undef NARV_RESET_GLOBAL
#undef NARV_DEFINE_GLOBAL
#undef NARV_SHELL_GLOBALS

}  // namespace narv

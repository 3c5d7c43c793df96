#include "shell/shell_globals.h"

#include "data/basic_data.h"
#include "data/path_helpers.h"
#include "data/text_helpers.h"
#include "interpreter/debug_watch.h"
#include "interpreter/interpreter_host.h"
#include "map/cached_map_graphics.h"
#include "map/map_host.h"
#include "message/control_escape.h"
#include "shell/frame_rate.h"
#include "shell/input_state.h"
#include "shell/message_graphics.h"
#include "shell/random_source.h"
#include "shell/debug_window.h"
#include "shell/restart.h"
#include "shell/startup.h"

namespace narv {

// Built before, and so destroyed after, every global without a priority:
// what other globals do as the program ends may still reach the shell's
// records. The shared records of the state library come first of all.
#define NARV_BEFORE_OTHER_GLOBALS __attribute__((init_priority(300)))
ShellStatus g_Shell NARV_BEFORE_OTHER_GLOBALS;
GameIniSettings g_GameIni NARV_BEFORE_OTHER_GLOBALS;
#undef NARV_BEFORE_OTHER_GLOBALS

void ResetShellGlobals() {
  // The dialog goes while the status still holds it.
  DebugWindow::Close();
  GameScene* const scene = g_Shell.scene;
  g_Shell = ShellStatus();
  g_Shell.scene = scene;
  g_GameIni = GameIniSettings();
  g_RunSettings = RunSettings();
  ResetMidiPlayer();
  ResetFrameRateState();
  ResetRandomSource();
  g_Input = InputState();
}

void AppendToDebugLog(const char* utf8) {
  const std::string_view bytes = Utf8ToCodePage(utf8, g_BasicData.LocaleName());
  // Nothing shortens the log while the window stays closed, and an event
  // that fails every frame reports for hours: the log is held within the
  // error log's bound, keeping its newest half from a whole entry on. The
  // cut comes before the text goes in, so the log never outgrows the bound.
  if (g_Shell.debugLogText.size() + bytes.size() > static_cast<size_t>(kErrorLogLimitBytes)) {
    g_Shell.debugLogText.erase(0, NewestHalfStart(g_Shell.debugLogText, kDebugLogEntryEnd));
  }
  if (g_Shell.debugLogText.size() + bytes.size() > static_cast<size_t>(kErrorLogLimitBytes)) g_Shell.debugLogText.clear();
  g_Shell.debugLogText += bytes;
  g_Shell.debugLogChanged = 1;
}

namespace {
// The backdrops' file names come from system strings, whose display escapes
// go back to their source form.
class ShellMapHost : public MapHost {
 public:
  std::string EscapesToSource(std::string_view text) override { return EscapesToSourceCodes(text); }
};
// Never destroyed, as the shell's other hosts.
ShellMapHost& g_ShellMapHost = *new ShellMapHost;
}  // namespace

void ConnectShellGraphics() {
  SetBaseMessageGraphics(&CachedMessageImages());
  SetMapGraphics(&CachedMapImages());
  SetMapHost(&g_ShellMapHost);
}

namespace {
class ShellInterpreterHost : public InterpreterShellHost {
 public:
  bool GameJustLoaded() override { return g_Shell.gameJustLoaded != 0; }
  void MarkGameJustLoaded() override { g_Shell.gameJustLoaded = 1; }
  bool WatchesVariable(int32_t id) override { return DebugWindow::IsOpen() && g_WatchedVariables.count(id) != 0; }
  void AppendDebugLine(const char* utf8) override {
    AppendToDebugLog(utf8);
    AppendToDebugLog("\r\n");
  }
  bool DebugWindowOpen() override { return DebugWindow::IsOpen(); }
  void AppendDebugText(const char* utf8) override { AppendToDebugLog(utf8); }
  void ClearDebugText() override {
    g_Shell.debugLogText.clear();
    g_Shell.debugLogChanged = 1;
  }
  void ShutDown() override { narv::ShutDown(0); }
  void RestartProgram() override { narv::RestartProgram(); }
  void SetResetHistory(int how) override { g_Shell.resetHistory = how; }
  int PosErrorStop() override { return g_Shell.posErrorStop; }
};
// Never destroyed: interpreters that go as the program ends still ask it.
ShellInterpreterHost& g_ShellInterpreterHost = *new ShellInterpreterHost;
}  // namespace

void ConnectShellToInterpreter() { SetInterpreterShellHost(&g_ShellInterpreterHost); }

}  // namespace narv

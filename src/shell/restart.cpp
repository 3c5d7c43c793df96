#include "shell/restart.h"

#include "platform/dx.h"
#include "platform/services.h"
#include "shell/entry.h"
#include "shell/game_ini.h"
#include "shell/private_fonts.h"
#include "shell/shell_globals.h"
#include "shell/debug_window.h"
#include "state/game_state.h"

namespace narv {
namespace {
struct Launch {
  std::vector<std::string> args;
  bool namesGameFolder = false;
};
Launch& Saved() {
  static Launch launch;
  return launch;
}
}  // namespace

void SetLaunchArguments(std::vector<std::string> args) {
  Saved().namesGameFolder = !ParseInvocation(args).gameFolder.empty();
  Saved().args = std::move(args);
}
const std::vector<std::string>& LaunchArguments() { return Saved().args; }
bool LaunchNamesGameFolder() { return Saved().namesGameFolder; }

std::vector<std::string> RestartArguments(const std::vector<std::string>& launch, bool namesGameFolder,
                                          const std::string& exeFolder) {
  std::vector<std::string> args = launch;
  // A relative folder would be read from the game folder by the new
  // process; the tokens after it pass unchanged.
  if (!args.empty() && namesGameFolder && !exeFolder.empty()) args[0] = exeFolder;
  return args;
}

void RestartProgram() {
  if (DebugWindow::IsOpen()) DebugWindow::Close();
  // The platform has ended before the settings are written and the new
  // process starts, so the two never hold the window or the sound at once.
  DxDeleteAllImages(0);
  DxDeleteAllSounds(0);
  DxDeleteAllFonts();
  DxEnd();
  WriteGameIniAtEnd();
  SvcSetCurrentDirectory(g_Shell.exeFolder.c_str());
  UnregisterPrivateFonts();
  if (SvcRestartSelf(RestartArguments(LaunchArguments(), LaunchNamesGameFolder(), g_Shell.exeFolder)) != 0) {
    DxLogWrite("The program could not be started again.");
  }
  SvcExitProcess(0);
}

}  // namespace narv

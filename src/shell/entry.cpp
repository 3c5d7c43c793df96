#include "shell/entry.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/dx.h"
#include "platform/services.h"
#include "shell/restart.h"
#include "shell/startup.h"

namespace narv {
namespace {
struct PassCounter {
  FramePassObserver observer;
  PassDrawingFilter drawingFilter;
  int passes = 0;
};

PassCounter& Passes() {
  static PassCounter counter;
  return counter;
}

const char kPlayerUsage[] =
    "usage: narv-player [GAME_FOLDER] [TOKEN...]\n"
    "\n"
    "Plays the game in GAME_FOLDER, or in the current folder when the first\n"
    "argument names no folder. The tokens are the game's own command line:\n"
    "\n"
    "  Test_Of_Main        test play: the debug window on F3, the viewers on F7\n"
    "                      and F9, the reload keys and the extra checks\n"
    "  Use_Debug_Window    opens the debug window at the start when the game\n"
    "                      runs in a window\n"
    "  -f FOLDER           the data folder, inside the game folder (default Data)\n"
    "\n"
    "--help and --version as the first argument print this text and start no game.\n";

// No token of a game starts with "--", so these two can only be asking the
// program itself.
bool AsksForUsage(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == "--help" || args[0] == "--version");
}
}  // namespace

Invocation ParseInvocation(const std::vector<std::string>& args) {
  Invocation inv;
  size_t first = 0;
  std::error_code ec;
  if (!args.empty() && std::filesystem::is_directory(args[0], ec)) {
    inv.gameFolder = args[0];
    first = 1;
  } else if (!args.empty() &&
             (args[0].find('/') != std::string::npos || std::filesystem::exists(args[0], ec))) {
    inv.notAFolder = args[0];
    first = 1;
  }
  for (size_t i = first; i < args.size(); ++i) {
    if (!inv.commandLine.empty()) inv.commandLine += ' ';
    inv.commandLine += args[i];
  }
  return inv;
}

int RunPlayer(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  if (AsksForUsage(args)) {
    std::fputs(kPlayerUsage, stdout);
    return 0;
  }
  // Without a display nothing of the game is touched: the one line says why.
  if (DxCheckDisplay() != 0) return 1;
  SetLaunchArguments(args);
  return RunPlayer(ParseInvocation(args));
}

int RunPlayer(const Invocation& inv) {
  if (!inv.notAFolder.empty()) {
    // Run in the current folder instead, it would write Game.ini there.
    const std::string text = "Not a game folder: " + inv.notAFolder;
    SvcMessageBox(nullptr, text.c_str(), "narv-player", kSvcButtonsOk);
    return 2;
  }
  if (!inv.gameFolder.empty() && !SvcSetCurrentDirectory(inv.gameFolder.c_str())) {
    const std::string text = "The game folder cannot be opened: " + inv.gameFolder;
    SvcMessageBox(nullptr, text.c_str(), "narv-player", kSvcButtonsOk);
    return 1;
  }
  // The game folder plays the role of the executable's folder. One that
  // cannot be named (getcwd fails on a path longer than the system allows)
  // stops here: an empty folder would make every game path absolute.
  const std::string folder = SvcGetCurrentDirectory();
  if (folder.empty()) {
    SvcMessageBox(nullptr, "The game folder cannot be read (its path may be too long).", "narv-player",
                  kSvcButtonsOk);
    return 1;
  }
  SvcSetExeFolder(folder);
  // A display whose connection is lost ends the game as its close would,
  // settings written, but as a failure.
  SvcSetDisplayLostHandler([] { ShutDown(1); });
  // A failed start still shuts down, but never ends as a success.
  const int started = StartUp(inv.commandLine);
  ShutDown(started == -1 ? 1 : 0);
  return started == -1 ? 1 : 0;
}

void SetFramePassObserver(FramePassObserver observer) {
  Passes().observer = std::move(observer);
  Passes().passes = 0;
}

void NotifyFramePass() {
  auto& p = Passes();
  ++p.passes;
  if (p.observer) p.observer(p.passes);
}

void SetPassDrawingFilter(PassDrawingFilter filter) { Passes().drawingFilter = std::move(filter); }

bool PassDrawingWanted() {
  const auto& p = Passes();
  return !p.drawingFilter || p.drawingFilter(p.passes + 1);
}

}  // namespace narv

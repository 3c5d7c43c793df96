#include "shell/entry.h"

#include <filesystem>
#include <system_error>

#include "platform/services.h"
#include "shell/startup.h"

namespace narv {
namespace {
struct PassCounter {
  FramePassObserver observer;
  int passes = 0;
};

PassCounter& Passes() {
  static PassCounter counter;
  return counter;
}
}  // namespace

Invocation ParseInvocation(const std::vector<std::string>& args) {
  Invocation inv;
  size_t first = 0;
  std::error_code ec;
  if (!args.empty() && std::filesystem::is_directory(args[0], ec)) {
    inv.gameFolder = args[0];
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
  return RunPlayer(ParseInvocation(args));
}

int RunPlayer(const Invocation& inv) {
  if (!inv.gameFolder.empty() && !SvcSetCurrentDirectory(inv.gameFolder.c_str())) {
    const std::string text = "The game folder cannot be opened: " + inv.gameFolder;
    SvcMessageBox(nullptr, text.c_str(), "narv-player", kSvcButtonsOk);
    return 1;
  }
  // The game folder plays the role of the executable's folder.
  SvcSetExeFolder(SvcGetCurrentDirectory());
  StartUp(inv.commandLine);
  ShutDown();
  return 0;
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

}  // namespace narv

#include "shell/entry.h"

#include <filesystem>
#include <system_error>

#include "platform/dx.h"
#include "platform/services.h"

namespace narv {
namespace {
FramePassObserver& Observer() {
  static FramePassObserver observer;
  return observer;
}

constexpr int64_t kFrameMicros = 16'667;

// Until the real frame loop runs a game, a pass draws a plain scene, presents
// it and waits out the rest of its sixtieth of a second.
int RunStandInLoop() {
  int pass = 0;
  int64_t last = DxGetTickMicros();
  while (DxProcessMessages() == 0) {
    ++pass;
    DxSetDrawScreen(kDxBackScreen);
    DxClearDrawScreen();
    int w = 0, h = 0;
    DxGetGraphMode(&w, &h, nullptr);
    DxDrawBox(0, 0, w, h, DxGetColor(16, 24, 48), 1);
    const int x = (pass * 4) % (w > 32 ? w - 32 : 1);
    DxDrawBox(x, h / 2 - 16, x + 32, h / 2 + 16, DxGetColor(240, 200, 64), 1);
    DxFlipScreen();
    NotifyFramePass(pass);
    const int64_t elapsed = DxGetTickMicros() - last;
    if (elapsed < kFrameMicros) {
      const int ms = static_cast<int>((kFrameMicros - elapsed) / 1000);
      if (ms > 1) DxWait(ms - 1);
      while (DxGetTickMicros() - last < kFrameMicros) {
        if (DxProcessMessages() != 0) break;
      }
    }
    last = DxGetTickMicros();
  }
  return 0;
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
    SvcMessageBox(nullptr, ("Cannot open the game folder " + inv.gameFolder).c_str(), "narv-player", kSvcButtonsOk);
    return 1;
  }
  SvcSetExeFolder(SvcGetCurrentDirectory());
  DxSetCharCodeFormat(65001);
  DxSetGraphMode(640, 480, 32, 60);
  if (DxInit() != 0) {
    SvcMessageBox(nullptr, "The platform could not start.", "narv-player", kSvcButtonsOk);
    return 1;
  }
  const int code = RunStandInLoop();
  DxEnd();
  return code;
}

void SetFramePassObserver(FramePassObserver observer) { Observer() = std::move(observer); }

void NotifyFramePass(int pass) {
  if (Observer()) Observer()(pass);
}

}  // namespace narv

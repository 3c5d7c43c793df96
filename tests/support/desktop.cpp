/*
 * Starts openbox on the current display and learns that it is ready from a marker file which
 * openbox's start-up command touches. The marker lives in a temporary folder that is gone again
 * before the constructor returns. The other helpers run xdotool through RunCommand and move the
 * process between the windowed and headless backends by changing environment variables and
 * resetting the platform.
 */
#include "support/desktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iterator>

#include "platform/testing.h"
#include "support/child_process.h"

extern char** environ;

namespace narv::test {

namespace {
constexpr int kStartMs = 20000;
}

WindowManager::WindowManager() {
  // openbox runs its start-up command once it has taken the screen.
  char dir[] = "/tmp/narv-wm-XXXXXX";
  if (!mkdtemp(dir)) {
    error_ = "no folder for the window manager";
    return;
  }
  const std::string ready = std::string(dir) + "/ready";
  std::string args[] = {"openbox", "--sm-disable", "--startup", "touch " + ready};
  char* argv[std::size(args) + 1];
  for (size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
  argv[std::size(args)] = nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, "openbox", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    error_ = std::string("openbox cannot be started: ") + std::strerror(spawned) + " (the package openbox installs it)";
    std::filesystem::remove_all(dir);
    return;
  }
  std::error_code ec;
  bool started = false, ended = false;
  // The marker is looked for before the child is waited on, and each wait lasts up to 10 ms, so
  // 20000 ms allows 2000 turns.
  for (int waited = 0; waited < kStartMs && !started && !ended; waited += 10) {
    started = std::filesystem::exists(ready, ec);
    ended = !started && WaitForChild(pid_, 10);
  }
  std::filesystem::remove_all(dir, ec);
  if (!started) {
    error_ = ended ? "openbox ended at its start" : "openbox did not take the screen";
    // A child that WaitForChild saw end has been waited for already, so only one still running is
    // ended here.
    if (!ended) EndChild(pid_);
    pid_ = -1;
  }
}

WindowManager::~WindowManager() { EndChild(pid_); }

// The arguments reach the shell unquoted, so the caller quotes them. Output is returned even when
// the command failed.
std::string Xdotool(const std::string& args, bool* ok) {
  CommandResult r = RunCommand("xdotool " + args);
  if (ok) *ok = r.Ok();
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

void UseSdlOnX() {
  setenv("NARV_BACKEND", "sdl", 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  PlatformTest_Reset();
}

void UseHeadless() {
  // Resets under the old variables first, then again under the new ones.
  PlatformTest_Reset();
  setenv("NARV_BACKEND", "headless", 1);
  unsetenv("SDL_VIDEODRIVER");
  PlatformTest_Reset();
}

}  // namespace narv::test

#include "support/desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "platform/testing.h"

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
  bool started = false;
  for (int waited = 0; waited < kStartMs && !started; waited += 10) {
    started = std::filesystem::exists(ready, ec);
    if (!started) usleep(10000);
  }
  std::filesystem::remove_all(dir, ec);
  if (!started) {
    error_ = "openbox did not take the screen";
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

WindowManager::~WindowManager() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string Xdotool(const std::string& args, bool* ok) {
  std::string out;
  FILE* p = popen(("xdotool " + args + " 2>/dev/null").c_str(), "r");
  if (!p) {
    if (ok) *ok = false;
    return out;
  }
  char buf[256];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  if (ok) *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void UseSdlOnX() {
  setenv("NARV_BACKEND", "sdl", 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  PlatformTest_Reset();
}

void UseHeadless() {
  PlatformTest_Reset();
  setenv("NARV_BACKEND", "headless", 1);
  unsetenv("SDL_VIDEODRIVER");
  PlatformTest_Reset();
}

}  // namespace narv::test

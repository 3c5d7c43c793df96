#include "support/xvfb_display.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "support/child_process.h"

extern char** environ;

namespace narv::test {

namespace {
constexpr int kStartMs = 20000;
}

XvfbDisplay::XvfbDisplay() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return;
  }
  // The server picks the first free display number itself and writes it to
  // the pipe once it takes connections. The write end reaches the server
  // alone, as a descriptor above both ends; here both ends are closed at
  // an exec, though a fork made meanwhile by another thread still holds it.
  const int serverFd = std::max(fds[0], fds[1]) + 1;
  const std::string fd = std::to_string(serverFd);
  std::string args[] = {"Xvfb", "-displayfd", fd, "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"};
  char* argv[std::size(args) + 1];
  for (size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
  argv[std::size(args)] = nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], serverFd);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(fds[0]);
    error_ = std::string("Xvfb cannot be started: ") + std::strerror(spawned) + " (the package xvfb installs it)";
    return;
  }
  // Read until the line is whole, the server ends or the bound passes; not
  // until the end of the pipe, which the server keeps open.
  bool ended = false;
  const std::string number =
      ReadFromChild(fds[0], pid_, kStartMs, [](const std::string& s) { return s.find('\n') != std::string::npos; },
                    &ended, nullptr);
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    error_ = ended ? "Xvfb ended at its start" : "Xvfb named no display";
    if (!ended) EndChild(pid_);
    pid_ = -1;
    return;
  }
  name_ = ":" + number.substr(0, number.find('\n'));
  if (const char* d = std::getenv("DISPLAY")) {
    hadDisplay_ = true;
    savedDisplay_ = d;
  }
  setenv("DISPLAY", name_.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ <= 0) return;
  EndChild(pid_);
  if (hadDisplay_) setenv("DISPLAY", savedDisplay_.c_str(), 1);
  else unsetenv("DISPLAY");
}

}  // namespace narv::test

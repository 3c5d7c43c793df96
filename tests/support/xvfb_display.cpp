#include "support/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

extern char** environ;

namespace narv::test {

namespace {
constexpr int kStartMs = 20000;
}

XvfbDisplay::XvfbDisplay() {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "no pipe";
    return;
  }
  // The server picks the first free display number itself and writes it to
  // the pipe once it takes connections.
  const std::string fd = std::to_string(fds[1]);
  std::string args[] = {"Xvfb", "-displayfd", fd, "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"};
  char* argv[std::size(args) + 1];
  for (size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
  argv[std::size(args)] = nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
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
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos) {
    if (poll(&p, 1, kStartMs) <= 0) break;
    char buf[16];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb named no display";
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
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
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  if (hadDisplay_) setenv("DISPLAY", savedDisplay_.c_str(), 1);
  else unsetenv("DISPLAY");
}

}  // namespace narv::test

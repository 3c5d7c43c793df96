// Starts the narv-player binary in the background, as a player's desktop
// would, with its standard error kept in a file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

extern char** environ;

namespace narv::test {

// The signals a terminal or the system closes a program with, named.
struct CloseSignal {
  int signal;
  const char* name;
};
inline constexpr CloseSignal kCloseSignals[] = {
    {SIGHUP, "the terminal closed"}, {SIGTERM, "terminated"}, {SIGINT, "interrupted"}};

class PlayerRun {
 public:
  PlayerRun(const std::string& gameFolder, const std::filesystem::path& errFile)
      : PlayerRun(std::vector<std::string>{NARV_PLAYER_BIN, gameFolder}, errFile) {}
  // Any program: args[0] is its path, the rest its arguments.
  PlayerRun(std::vector<std::string> args, const std::filesystem::path& errFile) : errFile_(errFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Ends the player when it still runs.
  ~PlayerRun() { Kill(); }
  PlayerRun(const PlayerRun&) = delete;
  PlayerRun& operator=(const PlayerRun&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  std::string Err() const { return ReadFile(errFile_); }
  // Waits until standard error holds `part`, the player ends, or the bound
  // passes; answers whether it holds it.
  bool WaitForErr(const std::string& part, int boundMs = 60000) {
    for (int waited = 0; waited < boundMs; waited += 50) {
      if (Err().find(part) != std::string::npos) return true;
      if (!Running()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Err().find(part) != std::string::npos;
  }
  bool Running() {
    Reap(WNOHANG);
    return pid_ > 0;
  }
  void Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
  }
  // Its exit code once it ended; -1 when a signal ended it, -2 when it still
  // ran after the bound (it is then killed).
  int WaitForExit(int boundMs = 60000) {
    for (int waited = 0; pid_ > 0 && waited < boundMs; waited += 20) {
      if (!Running()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (Running()) {
      Kill();
      return -2;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    Reap(0);
  }
  // The peak resident size in MB once it ended (counting the pages it shared
  // with this process when it was started); -1 before.
  long PeakResidentMb() const { return peakMb_; }

 private:
  void Reap(int options) {
    struct rusage usage {};
    if (pid_ > 0 && ::wait4(pid_, &status_, options, &usage) == pid_) {
      pid_ = -1;
      peakMb_ = usage.ru_maxrss / 1024;
    }
  }

  std::filesystem::path errFile_;
  pid_t pid_ = -1;
  int status_ = 0;
  long peakMb_ = -1;
};

}  // namespace narv::test

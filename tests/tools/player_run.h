// Starts the narv-player binary in the background, as a player's desktop
// would, with its standard error kept in a file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/test_support.h"

extern char** environ;

namespace narv::test {

class PlayerRun {
 public:
  PlayerRun(const std::string& gameFolder, const std::filesystem::path& errFile) : errFile_(errFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string args[] = {NARV_PLAYER_BIN, gameFolder};
    char* argv[] = {args[0].data(), args[1].data(), nullptr};
    if (posix_spawn(&pid_, NARV_PLAYER_BIN, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Ends the player when it still runs.
  ~PlayerRun() { Kill(); }
  PlayerRun(const PlayerRun&) = delete;
  PlayerRun& operator=(const PlayerRun&) = delete;

  bool Started() const { return pid_ > 0; }
  std::string Err() const { return ReadFile(errFile_); }
  // Waits until standard error holds `part`, the player ends, or the bound
  // passes; answers whether it holds it.
  bool WaitForErr(const std::string& part, int boundMs = 60000) {
    for (int waited = 0; waited < boundMs; waited += 50) {
      if (Err().find(part) != std::string::npos) return true;
      if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
      if (pid_ < 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Err().find(part) != std::string::npos;
  }
  bool Running() {
    if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }
  void Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
  }
  // The player's exit code once it ends within the bound; -1 when a signal
  // ended it, -2 when it still runs (it is then killed).
  int ExitCode(int boundMs = 60000) {
    for (int waited = 0; waited < boundMs && Running(); waited += 50) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
    waitpid(pid_, &status_, 0);
    pid_ = -1;
  }

 private:
  std::filesystem::path errFile_;
  pid_t pid_ = -1;
  int status_ = 0;
};

}  // namespace narv::test

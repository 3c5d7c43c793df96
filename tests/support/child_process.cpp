/*
 * Runs shell commands and child processes for tests, with a time bound on the waits. RunCommand
 * starts a shell in its own process group and hands its output pipe to ReadFromChild, which
 * collects text until the child ends or the time is up; a late group is then killed.
 * CommandSucceedsWithin repeats that until a run succeeds. A child is reaped by whichever call
 * sees it end, so its pid must not be used afterwards.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

extern char** environ;

namespace narv::test {

namespace {

using Clock = std::chrono::steady_clock;

// Less than a whole millisecond counts as 0, which callers take as time up. The cap keeps a very
// distant end within an int.
int MsLeft(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// How often a wait looks whether the child has ended: the end of the pipe
// does not tell.
constexpr int kSliceMs = 5;

}  // namespace

// The exit code means something only for a child that exited by itself, so WIFEXITED is asked
// first; death by a signal is a failure.
bool CommandResult::Ok() const { return !timedOut && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Returns when `enough` accepts the text, the child ends or the bound passes. Only the second sets
// *ended, and the child is then already reaped; otherwise it is still the caller's to end.
// `status` may be null, `ended` may not.
std::string ReadFromChild(int fd, pid_t pid, int boundMs, const std::function<bool(const std::string&)>& enough,
                          bool* ended, int* status) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(boundMs);
  int kept = 0;
  if (!status) status = &kept;
  *ended = false;
  std::string out;
  // Non-blocking, so that what the child left in the pipe is taken without
  // waiting for the end a fork may hold back.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  char buf[4096];
  bool atEnd = false;
  while (!(enough && enough(out))) {
    if (waitpid(pid, status, WNOHANG) == pid) {
      *ended = true;
      // Once the child has ended, all it wrote is in the pipe, so reading until nothing is left
      // gets the whole output.
      for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
      break;
    }
    const int left = MsLeft(until);
    if (left == 0) break;
    const int slice = std::min(kSliceMs, left);
    // The child can close its output and run on. Polling the closed pipe would return at once and
    // spin, so this only sleeps for the slice.
    if (atEnd) {
      poll(nullptr, 0, slice);
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, slice) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<size_t>(n));
    else if (n == 0) atEnd = true;
  }
  return out;
}

CommandResult RunCommand(const std::string& command, int boundMs) {
  CommandResult r;
  int ends[2];
  // Close-on-exec keeps both ends out of the new program; the copy made as its output does not
  // carry that flag.
  if (pipe2(ends, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // A group of its own, so that what it starts goes with it past the bound;
  // the signals as a shell's command has them, whatever this thread blocks.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (const int s : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // argv needs writable characters, so the strings are locals that live past the spawn.
  std::string shell = "sh", dashC = "-c", text = command;
  char* argv[] = {shell.data(), dashC.data(), text.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go, or the pipe would never report its end.
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    return r;
  }
  bool ended = false;
  r.out = ReadFromChild(ends[0], pid, boundMs, nullptr, &ended, &r.status);
  close(ends[0]);
  if (!ended) {
    r.timedOut = true;
    // The negative pid reaches the whole group, and the wait then reaps the shell.
    kill(-pid, SIGKILL);
    waitpid(pid, &r.status, 0);
  }
  return r;
}

bool CommandSucceedsWithin(const std::string& command, int boundMs) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(boundMs);
  for (;;) {
    const int left = MsLeft(until);
    if (left == 0) return false;
    // Each try gets only the time still left, so all tries together keep to one bound.
    if (RunCommand(command, left).Ok()) return true;
    usleep(static_cast<useconds_t>(std::min(100, MsLeft(until))) * 1000);
  }
}

bool WaitForChild(pid_t pid, int boundMs, int* status) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(boundMs);
  int kept = 0;
  for (;;) {
    // The child is looked at before the clock, so a bound of 0 still notices one that has already
    // ended.
    if (waitpid(pid, status ? status : &kept, WNOHANG) == pid) return true;
    const int left = MsLeft(until);
    if (left == 0) return false;
    usleep(static_cast<useconds_t>(std::min(kSliceMs, left)) * 1000);
  }
}

void EndChild(pid_t pid, int graceMs) {
  // kill() with 0 or -1 would signal this process's own group or every process it may reach.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (WaitForChild(pid, graceMs)) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace narv::test

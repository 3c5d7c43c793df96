// Starting the program again: the binary itself, through posix_spawn with
// an argument vector, so no argument is ever read by a shell.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/state/state.h"
#include "platform/testing.h"

extern char** environ;

namespace {
int Spawn(const std::string& program, const std::vector<std::string>& args, int* child) {
  std::vector<std::string> owned;
  // The program itself takes one slot, as argv[0] by convention.
  owned.reserve(args.size() + 1);
  owned.push_back(program);
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once owned is complete. Adding a string later could move the others
  // and leave these dangling.
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn uses the path as given, without searching PATH, and returns an error number
  // instead of setting errno.
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  if (child) *child = static_cast<int>(pid);
  return 0;
}
}  // namespace

int SvcRestartSelf(const std::vector<std::string>& args) noexcept {
  try {
    auto& s = narv::platform::State();
    const bool headless = s.started ? s.headless : narv::platform::WantHeadless(s.env);
    if (headless) {
      // A headless run starts only the program a test has set, never its own binary, and keeps the
      // child's id for PlatformTest_WaitRestarted.
      if (s.restartProgram.empty()) return -1;
      return Spawn(s.restartProgram, args, &s.restartedChild);
    }
    const std::string self = SvcExePath();
    if (self.empty()) return -1;
    return Spawn(self, args, nullptr);
  } catch (...) {
    return -1;
  }
}

void PlatformTest_SetRestartProgram(const std::string& path) { narv::platform::State().restartProgram = path; }

int PlatformTest_WaitRestarted() {
  auto& s = narv::platform::State();
  if (s.restartedChild < 0) return -1;
  int status = 0;
  pid_t r;
  // A signal can interrupt the wait, which is then simply repeated.
  do {
    r = ::waitpid(static_cast<pid_t>(s.restartedChild), &status, 0);
  } while (r < 0 && errno == EINTR);
  s.restartedChild = -1;
  // This is the raw wait status, not the exit code: on Linux, exit code 3 arrives as 768. The id
  // was cleared above, so a second call returns -1.
  return r < 0 ? -1 : status;
}

// The tests' reader of a child's output: it stops at the child's end even
// while another process holds the pipe's write end, and a command past its
// bound is killed with what it started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "support/child_process.h"

namespace narv::test {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(RunCommand, EndsWithTheChildWhileAnotherProcessHoldsThePipe) {
  // The sleep started in the background keeps the shell's standard output,
  // the pipe's write end, for 30 s: a reader waiting for the end of the
  // file would wait that long.
  const auto start = Clock::now();
  const CommandResult r = RunCommand("sleep 30 & echo $!; echo done");
  EXPECT_LT(SecondsSince(start), 15.0);
  EXPECT_TRUE(r.Ok());
  EXPECT_FALSE(r.timedOut);
  const pid_t holder = std::atoi(r.out.c_str());
  ASSERT_GT(holder, 0) << r.out;
  EXPECT_EQ(r.out, std::to_string(holder) + "\ndone\n");
  kill(holder, SIGKILL);
}

TEST(RunCommand, PastItsBoundTheCommandAndWhatItStartedAreKilled) {
  const auto start = Clock::now();
  const CommandResult r = RunCommand("echo $$; sleep 30; echo late", 300);
  EXPECT_LT(SecondsSince(start), 15.0);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.Ok());
  ASSERT_TRUE(WIFSIGNALED(r.status));
  EXPECT_EQ(WTERMSIG(r.status), SIGKILL);
  const pid_t group = std::atoi(r.out.c_str());
  ASSERT_GT(group, 0) << r.out;
  // The sleep went with the shell's group (a zombie a moment at most).
  bool gone = false;
  for (int i = 0; i < 1000 && !gone; ++i) {
    gone = kill(-group, 0) != 0 && errno == ESRCH;
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone) << "the group of " << group << " still has a process";
}

TEST(RunCommand, TellsTheExitCodeAndAProgramThatIsMissing) {
  const CommandResult three = RunCommand("exit 3");
  ASSERT_TRUE(WIFEXITED(three.status));
  EXPECT_EQ(WEXITSTATUS(three.status), 3);
  EXPECT_FALSE(three.Ok());
  const CommandResult missing = RunCommand("no-such-program-anywhere");
  EXPECT_FALSE(missing.Ok());
  EXPECT_EQ(missing.out, "") << "what the shell says goes to /dev/null";
}

}  // namespace
}  // namespace narv::test

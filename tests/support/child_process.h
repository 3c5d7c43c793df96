// Programs a test or benchmark starts and reads from, every wait bounded.
//
// A read from a child's pipe cannot wait for the end of the file: any fork
// the test process makes while the pipe's write end is open in it (SDL's own
// message box is such a fork, made by another thread) inherits that end and
// may hold it for as long as it lives, so the end of the file may never
// come. The readers here stop once the child itself has ended, which they
// learn from waitpid, and take what it left in the pipe.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace narv::test {

// The bound of one command a test runs, far above what any takes.
inline constexpr int kCommandBoundMs = 30000;

struct CommandResult {
  int status = -1;        // as waitpid gives it; -1 when it could not start
  bool timedOut = false;  // still running at the bound, and then killed
  std::string out;        // what it wrote to standard output
  // Ended by itself with exit code 0.
  bool Ok() const;
};

// Runs `/bin/sh -c command` with standard input and standard error on
// /dev/null, reading its standard output; past the bound its process group
// is killed.
CommandResult RunCommand(const std::string& command, int boundMs = kCommandBoundMs);

// Runs the command again every 100 ms until it ends with exit code 0;
// false when it has not within the bound.
bool CommandSucceedsWithin(const std::string& command, int boundMs);

// Reads `fd` (a pipe's read end the child `pid` writes to) until `enough`
// answers true for what was read, the child ends (*ended is then set and
// *status holds its status) or the bound passes.
std::string ReadFromChild(int fd, pid_t pid, int boundMs, const std::function<bool(const std::string&)>& enough,
                          bool* ended, int* status);

// Waits up to the bound for the child to end; true, with its status, when
// it did.
bool WaitForChild(pid_t pid, int boundMs, int* status = nullptr);

// Ends a child: SIGTERM, up to graceMs for it to go, then SIGKILL; reaps it.
void EndChild(pid_t pid, int graceMs = 5000);

}  // namespace narv::test

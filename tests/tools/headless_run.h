// Runs the narv-headless binary as a player would and keeps what it wrote
// to standard error.
#pragma once

#include <sys/wait.h>

#include <string>

#include "support/child_process.h"
#include "support/test_support.h"

namespace narv::test {

struct RunResult {
  int code = -1;
  std::string err;
};

// Started in the folder `from` when one is named, else in the test's own.
inline RunResult RunHeadless(const std::string& args, const TempDir& dir, const std::string& from = "") {
  const std::string errFile = (dir.Path() / "stderr.txt").string();
  const std::string cmd =
      (from.empty() ? "" : "cd '" + from + "' && ") + std::string(NARV_HEADLESS_BIN) + " " + args + " 2>" + errFile;
  RunResult r;
  const CommandResult run = RunCommand(cmd, 120000);
  // A run that hangs fails here (124) before the test's own time limit.
  if (run.timedOut) r.code = 124;
  else if (WIFEXITED(run.status)) r.code = WEXITSTATUS(run.status);
  r.err = ReadFile(errFile);
  return r;
}

}  // namespace narv::test

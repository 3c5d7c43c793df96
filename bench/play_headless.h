// The player's whole run inside a benchmark's process: headless, on the
// virtual clock, as the player's own process would start it.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/testing.h"
#include "shell/entry.h"

namespace narv::bench {

struct ProgramExit {
  int code;
};

// Plays the game folder and answers the player's exit code. The platform
// state reads the backend and the clock once, when it is made: it is made
// afresh here, as a new process makes it, so that what an earlier benchmark
// of the same program left (a state made without these settings picks the
// windowed backend) does not carry over.
inline int PlayHeadless(const std::string& folder) {
  setenv("NARV_BACKEND", "headless", 1);
  setenv("NARV_CLOCK", "virtual", 1);
  PlatformTest_Reset();
  PlatformTest_SetExitHook([](int code) { throw ProgramExit{code}; });
  int code = 0;
  try {
    code = RunPlayer(ParseInvocation({folder}));
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  PlatformTest_SetExitHook(nullptr);
  return code;
}

}  // namespace narv::bench

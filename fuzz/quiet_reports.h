// For the data-file targets: reports are taken and dropped (the gate stands
// open, so no message box is written per input), and the program's exit
// comes back as an Exited exception.
#pragma once

#include <string>

#include "data/data_report.h"
#include "platform/testing.h"

namespace narv::fuzz {
struct Exited {};
// Drops every report; the gate stands open.
struct QuietReporter : ErrorReporter {
  bool GateOpen() override { return true; }
};
inline void QuietReportsAndThrowOnExit() {
  static const bool once = [] {
    static QuietReporter reporter;
    SetErrorReporter(&reporter);
    PlatformTest_SetExitHook([](int) { throw Exited{}; });
    return true;
  }();
  (void)once;
}
}  // namespace narv::fuzz

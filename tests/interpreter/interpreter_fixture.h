// A clean interpreter core per test: the hooks at their defaults, the
// core's own command table, no common events, a fresh game state block that
// runs, and reports recorded.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/common_event.h"
#include "data/data_report.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv::test {

struct Report {
  bool flushSaves;
  std::string message, location, detail;
};

// Records every report; the gate is open.
class RecordingReporter : public ErrorReporter {
 public:
  explicit RecordingReporter(std::vector<test::Report>& into) : into_(into) {}
  void Report(bool flush, std::string m, std::string l, std::string d) override {
    into_.push_back({flush, std::move(m), std::move(l), std::move(d)});
  }
  bool GateOpen() override { return true; }

 private:
  std::vector<test::Report>& into_;
};

// The shell's host of these tests: the just-loaded flag is the test's.
class TestShellHost : public InterpreterShellHost {
 public:
  explicit TestShellHost(const int& gameJustLoaded) : gameJustLoaded_(gameJustLoaded) {}
  bool GameJustLoaded() override { return gameJustLoaded_ != 0; }

 private:
  const int& gameJustLoaded_;
};

class InterpreterTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Common event `id` (the list grows to hold it) with these command lines.
  CommonEvent& AddCommonEvent(int32_t id, const std::string& lines, uint8_t trigger = 0);
  // A main interpreter reset over the current common events.
  void ResetMain() { main_.Reset(true); }
  // Starts frame: the step counter back to 0, as the map update does.
  void Frame(EventInterpreter& in) {
    g_CommandStepCounter = 0;
    in.RunFrame();
  }

  EventInterpreter main_;
  std::vector<Report> reports_;
  int gameJustLoaded_ = 0;
  RecordingReporter reporter_{reports_};
  TestShellHost shellHost_{gameJustLoaded_};
  int& frameStep_ = g_RunSettings.frameStep;  // 1 from SetUp
};

}  // namespace narv::test

// The error reporter as the data tests see it: reports are recorded, and the
// test decides whether the reporter shows them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/data_report.h"
#include "support/test_support.h"

namespace narv::test {

struct RecordedReport {
  bool flushSaves;
  std::string message, location, detail;
};

class FakeReporter : public ErrorReporter {
 public:
  void Report(bool flushSaves, std::string message, std::string location, std::string detail) override {
    reports.push_back({flushSaves, std::move(message), std::move(location), std::move(detail)});
  }
  bool GateOpen() override { return gateOpen; }

  bool gateOpen = false;
  std::vector<RecordedReport> reports;
};
FakeReporter& Reporter();

// A clean platform, clean data streams and reporter, the exit hook that
// throws ExitCalled, and the catalogue and basic data back at their start.
class DataTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace narv::test

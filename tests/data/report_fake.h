// The error reporter as the data tests see it: reports are recorded, and the
// test decides whether the reporter shows them.
#pragma once

#include <string>
#include <vector>

#include "support/test_support.h"

namespace narv::test {

struct RecordedReport {
  bool flushSaves;
  std::string message, location, detail;
};

struct FakeReporter {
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

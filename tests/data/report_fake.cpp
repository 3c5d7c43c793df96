/*
 * Holds the single shared fake reporter and puts it, the message catalogue and the data globals
 * back to their start both before and after a data test.
 */
#include "data/report_fake.h"

#include "catalogue/message_catalogue.h"
#include "data/data_reset.h"
#include "data/data_report.h"

namespace narv::test {

FakeReporter& Reporter() {
  static FakeReporter reporter;
  return reporter;
}

namespace {
void ResetAll() {
  Reporter() = FakeReporter();
  SetErrorReporter(&Reporter());
  ResetMessageCatalogue();
  ResetDataGlobals();
}
}  // namespace

void DataTest::SetUp() {
  PlatformTest::SetUp();
  ResetAll();
  InstallThrowingExitHook();
}

void DataTest::TearDown() {
  ResetAll();
  PlatformTest::TearDown();
}

}  // namespace narv::test

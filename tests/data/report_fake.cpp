#include "data/report_fake.h"

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_file.h"
#include "data/data_report.h"

namespace narv::test {

FakeReporter& Reporter() {
  static FakeReporter reporter;
  return reporter;
}

namespace {
void ResetAll() {
  Reporter() = FakeReporter();
  SetErrorReporter({[](bool flushSaves, std::string message, std::string location, std::string detail) {
                      Reporter().reports.push_back(
                          {flushSaves, std::move(message), std::move(location), std::move(detail)});
                    },
                    [] { return Reporter().gateOpen; }});
  ResetDataStreams();
  ResetMessageLanguage();
  SeedRuntimeRand(1);
  g_BasicData = BasicDataRecord();
  g_EditMarker = 0;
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

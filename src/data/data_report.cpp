#include "data/data_report.h"

namespace narv {
namespace {
ErrorReporter& Installed() {
  static ErrorReporter reporter;
  return reporter;
}
}  // namespace

void SetErrorReporter(ErrorReporter reporter) { Installed() = std::move(reporter); }

void ReportError(bool flushSaves, std::string message, std::string location, std::string detail) {
  if (Installed().report) Installed().report(flushSaves, std::move(message), std::move(location), std::move(detail));
}

bool ReportErrorGateOpen() { return Installed().gateOpen && Installed().gateOpen(); }

}  // namespace narv

#include "data/data_report.h"

namespace narv {
namespace {
ErrorReporter& Installed() {
  static ErrorReporter reporter;
  return reporter;
}
std::function<std::string()>& LocationSource() {
  static std::function<std::string()> source;
  return source;
}
}  // namespace

void SetErrorReporter(ErrorReporter reporter) { Installed() = std::move(reporter); }

void ReportError(bool flushSaves, std::string message, std::string location, std::string detail) {
  if (Installed().report) Installed().report(flushSaves, std::move(message), std::move(location), std::move(detail));
}

bool ReportErrorGateOpen() { return Installed().gateOpen && Installed().gateOpen(); }

void SetEventLocationSource(std::function<std::string()> source) { LocationSource() = std::move(source); }

std::string CurrentEventLocation() { return LocationSource() ? LocationSource()() : std::string(); }

}  // namespace narv

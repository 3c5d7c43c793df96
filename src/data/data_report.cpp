#include "data/data_report.h"

namespace narv {
namespace {
ErrorReporter g_DroppingReporter;
ErrorReporter* g_Reporter = &g_DroppingReporter;
std::function<std::string()>& LocationSource() {
  static std::function<std::string()> source;
  return source;
}
}  // namespace

void ErrorReporter::Report(bool, std::string, std::string, std::string) {}
bool ErrorReporter::GateOpen() { return false; }

ErrorReporter& CurrentErrorReporter() { return *g_Reporter; }
void SetErrorReporter(ErrorReporter* reporter) { g_Reporter = reporter ? reporter : &g_DroppingReporter; }

void ReportError(bool flushSaves, std::string message, std::string location, std::string detail) {
  CurrentErrorReporter().Report(flushSaves, std::move(message), std::move(location), std::move(detail));
}

bool ReportErrorGateOpen() { return CurrentErrorReporter().GateOpen(); }

void SetEventLocationSource(std::function<std::string()> source) { LocationSource() = std::move(source); }

std::string CurrentEventLocation() { return LocationSource() ? LocationSource()() : std::string(); }

}  // namespace narv

/*
 * Holds two process-wide hooks, one for error reports and one for the location text of the running
 * event. Each is a pointer with a do-nothing default behind it: a null passed to a setter selects
 * that default, so the forwarding functions can dereference without a test. The hook is looked up
 * at every call, so a newly installed one takes effect at once.
 */
#include "data/data_report.h"

namespace narv {
namespace {
ErrorReporter g_DroppingReporter;
ErrorReporter* g_Reporter = &g_DroppingReporter;
// Function-local, so the interpreter may install its source while the
// program's globals are still being made.
EventLocationSource& EmptyLocation() {
  static EventLocationSource empty;
  return empty;
}
EventLocationSource*& LocationSource() {
  // Set on the first call only; after that SetEventLocationSource writes through the returned
  // reference.
  static EventLocationSource* source = &EmptyLocation();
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

std::string EventLocationSource::Location() { return {}; }

EventLocationSource& CurrentEventLocationSource() { return *LocationSource(); }
void SetEventLocationSource(EventLocationSource* source) { LocationSource() = source ? source : &EmptyLocation(); }

std::string CurrentEventLocation() { return CurrentEventLocationSource().Location(); }

}  // namespace narv

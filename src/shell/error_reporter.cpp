#include "shell/error_reporter.h"

#include "platform/dx.h"

namespace narv {

// Until the reporter's box and wait loop are in place, a report goes to the
// platform log so it is not lost.
void ReportError(bool /*flushSaves*/, std::string message, std::string location, std::string detail) {
  DxLogWrite((message + "\n" + location + "\n" + detail + "\n").c_str());
}

}  // namespace narv

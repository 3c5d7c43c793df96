#include "net/download.h"

namespace narv {

void AbortDownload() {}
void PollDownload() {}

void ResetNetGlobals() { AbortDownload(); }

}  // namespace narv

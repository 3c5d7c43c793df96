#include "net/download.h"

#include "data/call_trace.h"

namespace narv {

void AbortDownload() {}
void PollDownload() { g_CallTrace.Note("PollDownload"); }

void ResetNetGlobals() { AbortDownload(); }

}  // namespace narv

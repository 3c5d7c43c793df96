// HTTP downloads on a worker thread.
#pragma once

namespace narv {

// Abandons a running download; nothing happens without one.
void AbortDownload();

// Per-frame check of the running download, on the main thread.
void PollDownload();

// The downloads' one reset.
void ResetNetGlobals();

}  // namespace narv

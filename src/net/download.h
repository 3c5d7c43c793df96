// HTTP downloads on a worker thread.
#pragma once

namespace narv {

// Abandons a running download; nothing happens without one.
void AbortDownload();

}  // namespace narv

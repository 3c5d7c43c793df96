// Start-up steps whose full behaviour lives elsewhere in the shell: archive
// discovery and preloading, the debug window, the window hook, input and the
// replay record.
#pragma once

#include <cstdint>

namespace narv {

// Archive discovery: false after its message box when the data cannot be
// used, which ends start-up.
bool DiscoverArchives();
void PreloadArchives();
void ReleasePreloadedArchives();

struct DebugWindow {
  static void Open();
  static void Close();
  static bool IsOpen();
  // Shows the debug log again after it changed.
  static void Refresh();
};

// The window hook that records maximise and restore.
int OnWindowSysCommand(void* win, unsigned msg, uintptr_t w, intptr_t l);


}  // namespace narv

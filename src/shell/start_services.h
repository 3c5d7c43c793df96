// The debug window and the window hook that start-up installs. Both are
// stand-ins until their own code is built: the debug window only remembers
// whether it is open, and the hook handles no message.
#pragma once

#include <cstdint>

namespace narv {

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

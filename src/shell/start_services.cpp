/*
 * Turns the main window's restore and maximise system commands into a flag, 0 or 1.
 */
#include "shell/start_services.h"

#include "platform/dx.h"
#include "shell/shell_globals.h"

namespace narv {

int OnWindowSysCommand(void*, unsigned msg, uintptr_t w, intptr_t) {
  if (msg == kMsgSysCommand && w == kScRestore) g_WindowMaximised = 0;
  if (msg == kMsgSysCommand && w == kScMaximize) g_WindowMaximised = 1;
  return 0;
}

}  // namespace narv

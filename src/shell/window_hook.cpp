/*
 * Keeps the shell's windowMaximised flag in step with system commands: maximise sets it and
 * restore clears it.
 */
#include "shell/window_hook.h"

#include "platform/dx.h"
#include "shell/shell_globals.h"

namespace narv {

int OnWindowSysCommand(void*, unsigned msg, uintptr_t w, intptr_t) {
  if (msg == kMsgSysCommand && w == kScRestore) g_Shell.windowMaximised = 0;
  if (msg == kMsgSysCommand && w == kScMaximize) g_Shell.windowMaximised = 1;
  return 0;
}

}  // namespace narv

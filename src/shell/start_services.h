// The window hook that start-up installs, and the debug window it opens when
// the command line asks for it.
#pragma once

#include <cstdint>

#include "shell/debug_window.h"

namespace narv {

// The window hook that records maximise and restore.
int OnWindowSysCommand(void* win, unsigned msg, uintptr_t w, intptr_t l);

}  // namespace narv

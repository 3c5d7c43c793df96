// The window hook that start-up installs.
#pragma once

#include <cstdint>

namespace narv {

// The window hook that records maximise and restore.
int OnWindowSysCommand(void* win, unsigned msg, uintptr_t w, intptr_t l);

}  // namespace narv

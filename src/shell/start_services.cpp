#include "shell/start_services.h"

namespace narv {
namespace {
bool g_debugWindowOpen = false;
}

void DebugWindow::Open() { g_debugWindowOpen = true; }
void DebugWindow::Close() { g_debugWindowOpen = false; }
bool DebugWindow::IsOpen() { return g_debugWindowOpen; }
void DebugWindow::Refresh() {}

int OnWindowSysCommand(void*, unsigned, uintptr_t, intptr_t) { return 0; }

}  // namespace narv

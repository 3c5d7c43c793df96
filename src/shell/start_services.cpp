// The least each of these steps does until its own code is built: the data
// folder is read as loose files, the window keeps the platform's default
// size, there is no MIDI, and no debug window.
#include "shell/start_services.h"

#include "platform/dx.h"
#include "shell/shell_globals.h"

namespace narv {
namespace {
bool g_debugWindowOpen = false;
}

bool DiscoverArchives() { return true; }
void PreloadArchives() {}
void ReleasePreloadedArchives() {}

void SetUpDisplayFirstHalf() {
  DxSetGraphMode(640, 480, 32, 60);
  DxSetWindowResizable(1, 1);
}

void SetUpDisplaySecondHalf() { ChangeWindowMode(g_WindowMode == 1 ? 1 : 0); }

void LoadMidiPlayerIfUsed() { g_MidiAvailable = 0; }
void ClearMidiPlayerList() {}

void DebugWindow::Open() { g_debugWindowOpen = true; }
void DebugWindow::Close() { g_debugWindowOpen = false; }
bool DebugWindow::IsOpen() { return g_debugWindowOpen; }
void DebugWindow::Refresh() {}

int OnWindowSysCommand(void*, unsigned, uintptr_t, intptr_t) { return 0; }


}  // namespace narv

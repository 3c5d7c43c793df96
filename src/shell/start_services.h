// Start-up steps whose full behaviour lives elsewhere in the shell: display
// and window set-up, archive discovery and preloading, the external MIDI
// player, the debug window, the window hook, input and the replay record.
#pragma once

#include <cstdint>

namespace narv {

// Archive discovery: false after its message box when the data cannot be
// used, which ends start-up.
bool DiscoverArchives();
void PreloadArchives();
void ReleasePreloadedArchives();

// The display set-up around Game.ini: graph mode, resizing, scaling filter
// and frame step first; the full-screen rules, the monitor, the window mode
// and the graphics back end after.
void SetUpDisplayFirstHalf();
void SetUpDisplaySecondHalf();

// Loads the external MIDI player when the game uses MIDI.
void LoadMidiPlayerIfUsed();
void ClearMidiPlayerList();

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

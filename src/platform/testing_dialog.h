// Test hooks for the debug dialog and for opening documents: what the
// dialog holds and shows, its button and close box pressed as a user would
// (the procedure hears of it in the next DxProcessMessages), and what a
// headless run was asked to open.
#pragma once

#include <string>
#include <vector>

struct PlatformDebugDialog {
  bool open = false;   // a dialog exists
  bool shown = false;
  bool focused = false;  // the dialog was given the focus, not the game since
  std::string text;    // the text view's
  std::string label;
  int x = 0, y = 0, width = 0, height = 0;
  int scrollX = 0;     // pixels
  int firstLine = 0;
  int lines = 0;       // lines of the text view's text
};
PlatformDebugDialog PlatformTest_DebugDialog();

// False when no dialog exists.
bool PlatformTest_PressDialogButton(int id);
bool PlatformTest_CloseDialog();

// The paths and addresses SvcShellOpen recorded, oldest first, and a way to
// forget them.
std::vector<std::string> PlatformTest_ShellOpens();
void PlatformTest_ClearShellOpens();

// Destroys every dialog and forgets the recorded requests.
void PlatformTest_ResetDialogs();

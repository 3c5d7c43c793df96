// The debug dialog's record, shared by the services that drive it, the
// windowed backend that shows it and the test hooks that read it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/services_dialog.h"

union SDL_Event;

namespace narv::platform {

struct DialogWindow;  // the windowed backend's part; null in a headless run

struct DebugDialog {
  SvcDialogProc proc = nullptr;
  std::string text;   // the text view's text, lines split at "\n" ("\r" dropped)
  std::string label;
  int scrollX = 0;    // pixels
  int firstLine = 0;
  int x = 0, y = 0;
  int width = 360, height = 420;
  bool shown = false;
  bool focused = false;       // given the keyboard focus, and not the game since
  bool redraw = true;         // off while the caller changes several things
  bool textChanged = true;    // since the window last drew
  int drawnScrollX = -1, drawnFirstLine = -1;
  struct Message {
    unsigned msg;
    uintptr_t w;
  };
  std::deque<Message> pending;
  DialogWindow* window = nullptr;

  std::vector<std::string> Lines() const;
  // Holds the scroll position to the text: no line past the last, no column
  // past the widest line.
  void ClampScroll();
};

// The live dialog a handle names; null for anything else.
DebugDialog* FindDialog(void* handle);
// The one live dialog, when there is one.
DebugDialog* AnyDialog();
void PostDialogMessage(DebugDialog& d, unsigned msg, uintptr_t w);
// Hands every posted message to its dialog's procedure; run by the message
// pump. Messages posted while a procedure runs wait for the next pump.
void DeliverDialogMessages();

// The windowed backend's side: a second window showing the record.
DialogWindow* OpenDialogWindow(DebugDialog& d);
void RedrawDialogWindow(DebugDialog& d);
void MoveDialogWindow(DebugDialog& d);
void ShowDialogWindow(DebugDialog& d);
void FocusDialogWindow(DebugDialog& d);
void CloseDialogWindow(DialogWindow* w);
// True when the event belongs to a dialog window and was handled there.
bool HandleDialogWindowEvent(const SDL_Event& e);

// What SvcShellOpen was asked to open in a headless run, oldest first.
std::vector<std::string>& RecordedShellOpens();

}  // namespace narv::platform

// The debug window of test play: a small window beside the game window that
// shows the end of the debug log and saves the whole log to "DebugLog.txt".
#pragma once

#include <cstdint>
#include <string>

namespace narv {

// Whether the window is open, and the dialog itself, in the shell status.
struct DebugWindowState {
  int open = 0;  // 1 while the window exists
  void* dialog = nullptr;
};

// How much of the log's end the window shows, in bytes.
constexpr size_t kDebugWindowBytes = 2000;

struct DebugWindow {
  // Opens the window beside the game window and empties the log, so only
  // what happens afterwards is shown and saved.
  static void Open();
  static void Close();
  static bool IsOpen();
  // Shows the end of the log again, keeping the horizontal position and
  // scrolling to the last line; clears the log's change flag either way.
  static void Refresh();
  // The dialog's messages: its close box and the save button.
  static int DialogProc(void* dlg, unsigned msg, uintptr_t w, intptr_t l);
  // Writes the whole log to "DebugLog.txt", opens it and confirms it.
  static void SaveLog();
};

// The part of the log the window shows (the log's code page): its last
// kDebugWindowBytes bytes, begun at the first whole character among them.
std::string DebugLogTail(const std::string& log, int codePage);

}  // namespace narv

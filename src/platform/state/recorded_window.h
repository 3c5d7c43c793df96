// What the window and the message boxes were last told, kept in the
// platform's record whether or not a real window shows it; the test hooks
// hand these records out.
#pragma once

#include <string>

struct PlatformWindowState {
  std::string title;
  double scaleX = 1.0, scaleY = 1.0;
  int style = 7;
  int x = 0, y = 0;
  bool windowed = true;
  bool maximized = false;
  bool resizable = false;
  int icon = 0;
  bool open = false;
  // The rectangle the mouse pointer is confined to, when it is.
  bool cursorConfined = false;
  int confineW = 0, confineH = 0;
};

struct PlatformMessageBox {
  std::string caption, text;
  int buttons = 0;
  int count = 0;  // boxes shown since the last reset
};

// The debug dialog: a small window beside the game window with a read-only
// text view, a label and a button, and opening a document with the desktop's
// own program.
//
// With a window the dialog is a second window drawn with the platform's
// fonts; a headless run keeps its texts and state for tests instead and shows
// nothing. Either way the dialog's procedure hears of a close (kMsgClose) and
// of a button press (kMsgCommand with the button's id as w) inside the next
// DxProcessMessages, as a window system's message loop would tell it.
#pragma once

#include <cstdint>

constexpr unsigned kMsgClose = 0x0010;
constexpr unsigned kMsgCommand = 0x0111;

// The controls of the debug dialog.
constexpr int kDialogTextView = 1001;
constexpr int kDialogLabel = 1003;
constexpr int kDialogSaveButton = 1005;

// The pixel width one column of horizontal scrolling moves the text view by.
constexpr int kDialogColumnPixels = 6;

using SvcDialogProc = int (*)(void* dlg, unsigned msg, uintptr_t w, intptr_t l);

// Creates the dialog hidden, beside nothing yet; null when it cannot be made.
void* SvcCreateDebugDialog(void* parent, SvcDialogProc proc) noexcept;
// Replaces the text of a control (UTF-8; "\r\n" or "\n" end lines). The text
// view then shows its first line and first column, as an edit control does.
int SvcDialogSetText(void* dlg, int id, const char* text) noexcept;
// The text view's horizontal position in pixels and its first visible line.
int SvcDialogGetScroll(void* dlg, int id, int* horizontalPixels, int* firstLine) noexcept;
// Scrolls the text view by columns and lines, held to its text.
int SvcDialogSetScroll(void* dlg, int id, int columns, int lines) noexcept;
// Switches the dialog's drawing off while several changes are made, and on
// again (it then shows them at once).
int SvcDialogSetRedraw(void* dlg, int on) noexcept;
// Moves the dialog's top-left corner to (x, y) on the desktop; its size stays.
int SvcMoveDialog(void* dlg, int x, int y) noexcept;
// Shows the dialog without taking the focus from the game window.
int SvcShowDialog(void* dlg) noexcept;
// Gives the keyboard focus to the dialog, or with the game window's handle
// (DxGetMainWindowHandle) back to the game.
int SvcFocusWindow(void* window) noexcept;
// The dialog's outer rectangle on the desktop.
int SvcDialogRect(void* dlg, int* left, int* top, int* right, int* bottom) noexcept;
// Destroys the dialog; its messages not yet delivered are dropped.
int SvcDestroyWindow(void* dlg) noexcept;

// The game window's rectangle on the desktop (the recorded position and the
// scaled drawing size in a headless run).
int SvcMainWindowRect(int* left, int* top, int* right, int* bottom) noexcept;

// Opens a file of the current folder, or an address, with the program the
// desktop associates with it: the desktop's opener is started directly with
// the path as its one argument, never through a shell. Disabled in headless
// runs, where the request is only recorded for tests. 0 when the opener was
// started (or recorded), -1 otherwise.
int SvcShellOpen(const char* pathOrUrl) noexcept;

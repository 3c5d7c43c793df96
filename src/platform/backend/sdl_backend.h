// The windowed backend's helpers for the rest of the platform layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace narv::platform {

// A message box before or without the game window; -1 when none can show.
int ShowWindowedMessageBox(const char* text, const char* caption, int buttons);

// Starts SDL's video subsystem alone, for display queries made before or
// without a window; false when there is no display.
bool StartSdlVideo();
// Whether SDL's video runs on a display a player sees (or on the offscreen
// driver asked for by name); without one, says so on standard error.
bool SdlHasDisplay();
// The display the game window is on; 0 without a window.
int SdlWindowDisplay();
// Gives the game window the focus again (after another window opened).
void RaiseGameWindow();
// A close signal came, or the game window was destroyed by another program:
// the game is asked to close, as by the window's close box.
bool CloseRequested();
// A close signal came; safe to ask from any thread.
bool CloseSignalled();
// Gives a window the keyboard focus, with or without a window manager.
void GiveInputFocus(SDL_Window* window);
// The id of the game window's SDL window; 0 without one.
uint32_t ActiveWindowId();
// The game window's outer rectangle on the desktop, frame included; false
// without a window.
bool SdlGameWindowRect(int* left, int* top, int* right, int* bottom);

// Probes for the smoke tests of the windowed backend, which run on SDL's
// offscreen video driver. Scancodes are SDL's (USB HID) numbers.
namespace sdl_probe {
bool PushKey(int scancode, bool down);
bool PushMouseMotion(int x, int y);
bool PushMouseButton(int button, bool down, int x, int y);
bool PushWheel(int notches);
bool PushFocus(bool gained);
bool PushQuit();
// The input method's events: a commit, a composition in the short event
// (at most 31 bytes) or in the long one.
bool PushTextInput(const char* utf8);
bool PushTextEditing(const char* utf8, int start, int length, bool extended);
// Whether SDL is taking typed text for the window now.
bool TextInputActive();
bool WindowSize(int* w, int* h);
// The client area's place on the screen, as the window system has it now.
bool ClientPosition(int* x, int* y);
bool WindowFlags(bool* fullscreen, bool* borderless, bool* resizable);
const char* WindowTitle();
int PresentCount();
// A virtual pad: a game controller (SDL's button and axis order) or a raw
// joystick with 2 axes, 4 buttons and a hat. Values take effect at the next
// message pump.
bool AttachVirtualPad(bool controller);
bool SetVirtualButton(int button, bool down);
bool SetVirtualAxis(int axis, int value);
bool SetVirtualHat(int value);  // SDL hat bits: 1 up, 2 right, 4 down, 8 left
bool DetachVirtualPad();
// The last presented frame as the window shows it (0x00RRGGBB).
bool ReadWindow(std::vector<uint32_t>* pixels, int* w, int* h);
// Whether frames reach the window through OpenGL: an OpenGL renderer, or
// the software renderer's window surface kept in an OpenGL texture.
bool PresentsThroughOpenGl();
// The game window's legacy caption property (WM_NAME): its type and bytes.
bool LegacyTitle(std::string* type, std::string* bytes);
// The debug dialog's window: its title, what it shows (0x00RRGGBB), and a
// left click or the close box at window point (x, y).
const char* DialogTitle();
// Where the dialog's window is on the desktop, as SDL last heard it from the
// window system.
bool DialogPosition(int* x, int* y);
// Which window has the keyboard focus, as SDL last heard it.
constexpr int kFocusNone = 0, kFocusGame = 1, kFocusDialog = 2;
int KeyboardFocus();
// Gives the dialog the focus, as a click on it would.
bool FocusDialogAsAClickWould();
// A key pressed where the keyboard focus is: the game hears it only when its
// window has the focus.
bool PushKeyToFocus(int scancode);
bool ReadDialog(std::vector<uint32_t>* pixels, int* w, int* h);
bool PushDialogClick(int x, int y);
bool PushDialogClose();
bool PushDialogKey(int scancode);
// A message box once it is shown and drawn: where it is on the desktop, its
// pixels (0x00RRGGBB), the centres of its buttons in the box (OK first),
// and where its text lines are drawn.
struct ShownBox {
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<uint32_t> pixels;
  std::string title;
  struct Point {
    int x, y;
  };
  std::vector<Point> buttons;
  std::vector<std::string> labels;
  int textX = 0, textY = 0, lineHeight = 0;
  std::vector<std::string> lines;
};
// Called from inside the box's wait, before its first event is read.
using BoxShownHook = void (*)(const ShownBox&);
void SetBoxShownHook(BoxShownHook hook);
}  // namespace sdl_probe

}  // namespace narv::platform

// What our windows need from the X server that SDL does not do: surviving
// their destruction by another client or the loss of the connection, and a
// legacy caption every tool reads right. All are no-ops off X11.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace narv::platform {

// Watches the connection SDL's video has just opened, before any window
// of ours exists: a connection lost from then on (the server ended, or a
// window killed the moment it was made) runs the shut-down, not Xlib's
// exit. Each call is matched by an unwatch before the video is quit.
void X11WatchConnection();
void X11UnwatchConnection();
// Watches a window of ours: errors about it no longer end the process, and
// its destruction by another client is noted. Asks SDL for the window
// system's raw events while any window is watched.
void X11WatchWindow(SDL_Window* window);
// Destroys the window through SDL, also when another client destroyed it
// first, and stops watching it once the errors of its teardown have come in.
void X11DestroyWindow(SDL_Window* window);
// Looks at a raw event of the window system for a watched window's
// destruction.
void X11NoteEvent(const SDL_Event& e);
// Whether the watched window was destroyed by another client, or the
// connection to the display is lost.
bool X11WindowGone(SDL_Window* window);
// Whether the connection to the display is lost: nothing reaches the server.
bool X11ConnectionLost();
// What runs when the connection is lost: the game's shut-down, which does
// not come back. Without one the process ends as Xlib ends it.
void X11SetConnectionLostHandler(void (*handler)());

// Where the pointer is now, relative to the window's client area, asked of
// the server (SDL's own answer may be one it kept from the last motion it
// saw). False off X11.
bool X11PointerInWindow(SDL_Window* window, int* x, int* y);

// Marks a window not yet shown as modal for the window it is transient for.
void X11MarkModal(SDL_Window* window);

// Sets WM_NAME from a UTF-8 caption: as Latin-1 text when every character
// has a Latin-1 form, otherwise as UTF-8 text labelled so.
void X11SetLegacyTitle(SDL_Window* window, const std::string& utf8);
// WM_NAME as the server holds it: its type's name and its bytes.
bool X11ReadLegacyTitle(SDL_Window* window, std::string* type, std::string* bytes);

}  // namespace narv::platform

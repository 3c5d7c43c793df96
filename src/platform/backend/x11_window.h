// What the game window needs from the X server that SDL does not do:
// surviving the window's destruction by another client, and a legacy
// caption every tool reads right. Both are no-ops off X11.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace narv::platform {

// Watches the window: errors about it no longer end the process, and its
// destruction from outside is noted. Asks SDL for the window system's raw
// events.
void X11WatchWindow(SDL_Window* window);
// Stops watching, once errors of the window's own teardown have come in.
void X11ForgetWindow();
// Whether the watched window was destroyed by another client. A raw event
// of the window system is looked at first when one is given.
bool X11WindowGone(const SDL_Event* e = nullptr);

// Where the pointer is now, relative to the window's client area, asked of
// the server (SDL's own answer may be one it kept from the last motion it
// saw). False off X11.
bool X11PointerInWindow(SDL_Window* window, int* x, int* y);

// Sets WM_NAME from a UTF-8 caption: as Latin-1 text when every character
// has a Latin-1 form, otherwise as UTF-8 text labelled so.
void X11SetLegacyTitle(SDL_Window* window, const std::string& utf8);
// WM_NAME as the server holds it: its type's name and its bytes.
bool X11ReadLegacyTitle(SDL_Window* window, std::string* type, std::string* bytes);

}  // namespace narv::platform

// The X server's side of the game window. SDL opens libX11 itself; its
// entry points are taken from the copy already loaded, so nothing here
// loads or links X11 when another window system runs the game.
#include "platform/backend/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace narv::platform {
namespace {

struct XEntryPoints {
  bool ok = false;
  XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
  XIOErrorHandler (*setIoErrorHandler)(XIOErrorHandler) = nullptr;
  int (*putBackEvent)(Display*, XEvent*) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
  char* (*getAtomName)(Display*, Atom) = nullptr;
  int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
  int (*getWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                           unsigned long*, unsigned char**) = nullptr;
  int (*flush)(Display*) = nullptr;
  Bool (*queryPointer)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned*) = nullptr;
  int (*free)(void*) = nullptr;
};

const XEntryPoints& X() {
  static const XEntryPoints x = [] {
    XEntryPoints e;
    // Only the copy SDL has loaded: never a second one of our own.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return e;
    e.setErrorHandler = reinterpret_cast<decltype(e.setErrorHandler)>(dlsym(lib, "XSetErrorHandler"));
    e.setIoErrorHandler = reinterpret_cast<decltype(e.setIoErrorHandler)>(dlsym(lib, "XSetIOErrorHandler"));
    e.putBackEvent = reinterpret_cast<decltype(e.putBackEvent)>(dlsym(lib, "XPutBackEvent"));
    e.sync = reinterpret_cast<decltype(e.sync)>(dlsym(lib, "XSync"));
    e.internAtom = reinterpret_cast<decltype(e.internAtom)>(dlsym(lib, "XInternAtom"));
    e.getAtomName = reinterpret_cast<decltype(e.getAtomName)>(dlsym(lib, "XGetAtomName"));
    e.changeProperty = reinterpret_cast<decltype(e.changeProperty)>(dlsym(lib, "XChangeProperty"));
    e.getWindowProperty = reinterpret_cast<decltype(e.getWindowProperty)>(dlsym(lib, "XGetWindowProperty"));
    e.flush = reinterpret_cast<decltype(e.flush)>(dlsym(lib, "XFlush"));
    e.free = reinterpret_cast<decltype(e.free)>(dlsym(lib, "XFree"));
    e.queryPointer = reinterpret_cast<decltype(e.queryPointer)>(dlsym(lib, "XQueryPointer"));
    e.ok = e.setErrorHandler && e.setIoErrorHandler && e.putBackEvent && e.sync && e.internAtom && e.getAtomName && e.changeProperty &&
           e.getWindowProperty && e.flush && e.free && e.queryPointer;
    return e;
  }();
  return x;
}

bool WindowOf(SDL_Window* window, Display** display, Window* xwindow) {
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return *display != nullptr && *xwindow != 0;
}

// The watched windows: every window of ours. The error handlers run inside
// Xlib's calls on the main thread.
struct Watched {
  SDL_Window* window = nullptr;
  Window xwindow = 0;
  bool gone = false;
};
constexpr size_t kMaxWatched = 8;
Watched g_watched[kMaxWatched];
Display* g_display = nullptr;
XErrorHandler g_previous = nullptr;
XIOErrorHandler g_previousIo = nullptr;
bool g_installed = false;
// Open video connections of SDL's that are watched; while any is, the
// handlers stay even with no window of ours.
int g_connectionWatches = 0;
bool g_lost = false;
void (*g_lostHandler)() = nullptr;

Watched* Find(Window xwindow) {
  for (Watched& w : g_watched) {
    if (w.window && w.xwindow == xwindow) return &w;
  }
  return nullptr;
}

Watched* Find(SDL_Window* window) {
  for (Watched& w : g_watched) {
    if (window && w.window == window) return &w;
  }
  return nullptr;
}

bool AnyGone() {
  for (const Watched& w : g_watched) {
    if (w.window && w.gone) return true;
  }
  return false;
}

bool AnyWatched() {
  for (const Watched& w : g_watched) {
    if (w.window) return true;
  }
  return false;
}

// Xlib's own handler ends the process at the first error. An error about
// a watched window means another client destroyed it: that is the
// window's close. While a window is gone and not yet torn down, what its
// teardown causes is expected too. Any other error goes to the handler that
// was there.
int OnXError(Display* d, XErrorEvent* e) {
  if (Watched* w = Find(static_cast<Window>(e->resourceid))) {
    w->gone = true;
    return 0;
  }
  if (AnyGone()) return 0;
  return g_previous ? g_previous(d, e) : 0;
}

// The connection itself is gone (the server ended, or killed us as a
// client): nothing more reaches the server, and Xlib must not be returned
// to, as it ends the process when this handler returns. The game's own
// shut-down runs from here, with every window left as it is.
int OnXIoError(Display* d) {
  if (g_lost) _exit(1);  // the shut-down itself met the lost connection
  g_lost = true;
  std::fprintf(stderr, "narv-player: the connection to the display was lost\n");
  if (g_lostHandler) g_lostHandler();
  return g_previousIo ? g_previousIo(d) : 0;
}

// Xlib's handlers are the process's, not a connection's: they can be set
// before any window of ours exists.
void Install() {
  if (g_installed) return;
  g_previous = X().setErrorHandler(&OnXError);
  XIOErrorHandler io = X().setIoErrorHandler(&OnXIoError);
  if (io != &OnXIoError) g_previousIo = io;
  g_installed = true;
}

void Uninstall() {
  if (!g_installed) return;
  // The errors the windows' teardown caused are read now, while the
  // handler still knows they are expected.
  if (g_display && !g_lost) X().sync(g_display, False);
  X().setErrorHandler(g_previous);
  g_installed = false;
  g_previous = nullptr;
  g_display = nullptr;
}

bool SdlVideoOnX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0;
}

}  // namespace

void X11WatchConnection() {
  // SDL's video has loaded libX11 by now when it runs on X11, never
  // before: asked earlier, the entry points would be found missing for good.
  if (!SdlVideoOnX11() || !X().ok) return;
  ++g_connectionWatches;
  Install();
}

void X11UnwatchConnection() {
  if (g_connectionWatches == 0) return;
  if (--g_connectionWatches == 0 && !AnyWatched()) Uninstall();
}

void X11WatchWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!WindowOf(window, &display, &xwindow) || !X().ok || Find(window)) return;
  for (Watched& w : g_watched) {
    if (w.window) continue;
    w = Watched{window, xwindow, false};
    g_display = display;
    Install();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return;
  }
}

void X11DestroyWindow(SDL_Window* window) {
  if (!window) return;
  Watched* w = Find(window);
  // Past a lost connection nothing is asked of the server any more.
  if (g_lost) {
    if (w) *w = Watched();
    return;
  }
  if (w && w->gone && g_display) {
    // SDL hides a window it thinks shown before it destroys it, and waits
    // for the server's word that it is unmapped; a window destroyed from
    // outside never sends that word again, so it is given here.
    XEvent unmapped{};
    unmapped.type = UnmapNotify;
    unmapped.xunmap.display = g_display;
    unmapped.xunmap.event = w->xwindow;
    unmapped.xunmap.window = w->xwindow;
    X().putBackEvent(g_display, &unmapped);
  }
  SDL_DestroyWindow(window);
  if (!w) return;
  if (g_display && !g_lost) X().sync(g_display, False);
  *w = Watched();
  if (AnyWatched()) return;
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  if (g_connectionWatches == 0) Uninstall();
}

void X11NoteEvent(const SDL_Event& e) {
  if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify) return;
  if (Watched* w = Find(x.xdestroywindow.window)) w->gone = true;
}

bool X11WindowGone(SDL_Window* window) {
  if (g_lost) return true;
  const Watched* w = Find(window);
  return w && w->gone;
}

bool X11ConnectionLost() { return g_lost; }

void X11SetConnectionLostHandler(void (*handler)()) { g_lostHandler = handler; }

bool X11PointerInWindow(SDL_Window* window, int* x, int* y) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!WindowOf(window, &display, &xwindow) || !X().ok || X11WindowGone(window)) return false;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0;
  unsigned mask = 0;
  return X().queryPointer(display, xwindow, &root, &child, &rootX, &rootY, x, y, &mask) == True;
}

void X11MarkModal(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!WindowOf(window, &display, &xwindow) || !X().ok) return;
  // Read by the window manager when the window is mapped.
  const Atom state = X().internAtom(display, "_NET_WM_STATE", False);
  const Atom modal = X().internAtom(display, "_NET_WM_STATE_MODAL", False);
  X().changeProperty(display, xwindow, state, XA_ATOM, 32, PropModeAppend, reinterpret_cast<const unsigned char*>(&modal),
                     1);
  X().flush(display);
}

void X11SetLegacyTitle(SDL_Window* window, const std::string& utf8) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!WindowOf(window, &display, &xwindow) || !X().ok) return;
  // STRING is Latin-1 by definition; a caption beyond it keeps its UTF-8
  // bytes under the type that says so, which the tools reading the legacy
  // property decode.
  std::string latin1;
  bool fits = true;
  for (size_t i = 0; i < utf8.size() && fits;) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      latin1 += static_cast<char>(c);
      ++i;
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
      latin1 += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      i += 2;
    } else {
      fits = false;
    }
  }
  const Atom type = fits ? XA_STRING : X().internAtom(display, "UTF8_STRING", False);
  const std::string& bytes = fits ? latin1 : utf8;
  X().changeProperty(display, xwindow, XA_WM_NAME, type, 8, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  X().flush(display);
}

bool X11ReadLegacyTitle(SDL_Window* window, std::string* type, std::string* bytes) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!WindowOf(window, &display, &xwindow) || !X().ok) return false;
  X().sync(display, False);
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (X().getWindowProperty(display, xwindow, XA_WM_NAME, 0, 4096, False, AnyPropertyType, &actual, &format, &count,
                            &after, &data) != Success) {
    return false;
  }
  bytes->assign(data ? reinterpret_cast<const char*>(data) : "", data ? count : 0);
  if (data) X().free(data);
  type->clear();
  if (actual != 0) {
    char* name = X().getAtomName(display, actual);
    if (name) {
      *type = name;
      X().free(name);
    }
  }
  return true;
}

}  // namespace narv::platform

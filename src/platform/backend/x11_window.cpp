// The X server's side of the game window. SDL opens libX11 itself; its
// entry points are taken from the copy already loaded, so nothing here
// loads or links X11 when another window system runs the game.
#include "platform/backend/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>

namespace narv::platform {
namespace {

struct XEntryPoints {
  bool ok = false;
  XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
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
    e.sync = reinterpret_cast<decltype(e.sync)>(dlsym(lib, "XSync"));
    e.internAtom = reinterpret_cast<decltype(e.internAtom)>(dlsym(lib, "XInternAtom"));
    e.getAtomName = reinterpret_cast<decltype(e.getAtomName)>(dlsym(lib, "XGetAtomName"));
    e.changeProperty = reinterpret_cast<decltype(e.changeProperty)>(dlsym(lib, "XChangeProperty"));
    e.getWindowProperty = reinterpret_cast<decltype(e.getWindowProperty)>(dlsym(lib, "XGetWindowProperty"));
    e.flush = reinterpret_cast<decltype(e.flush)>(dlsym(lib, "XFlush"));
    e.free = reinterpret_cast<decltype(e.free)>(dlsym(lib, "XFree"));
    e.queryPointer = reinterpret_cast<decltype(e.queryPointer)>(dlsym(lib, "XQueryPointer"));
    e.ok = e.setErrorHandler && e.sync && e.internAtom && e.getAtomName && e.changeProperty &&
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

// The watched window. The error handler runs inside Xlib's reads on the
// main thread, but is plain data all the same.
std::atomic<unsigned long> g_watched{0};
std::atomic<bool> g_gone{false};
Display* g_display = nullptr;
XErrorHandler g_previous = nullptr;
bool g_installed = false;

// Xlib's own handler ends the process at the first error. An error about
// the watched window means another client destroyed it: that is the
// window's close. Once it is gone, what follows from the teardown is
// expected too. Any other error goes to the handler that was there.
int OnXError(Display* d, XErrorEvent* e) {
  const unsigned long watched = g_watched.load();
  if (watched != 0 && (e->resourceid == watched || g_gone.load())) {
    g_gone = true;
    return 0;
  }
  return g_previous ? g_previous(d, e) : 0;
}

}  // namespace

void X11WatchWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!WindowOf(window, &display, &xwindow) || !X().ok) return;
  g_display = display;
  g_watched = xwindow;
  g_gone = false;
  if (!g_installed) {
    g_previous = X().setErrorHandler(&OnXError);
    g_installed = true;
  }
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void X11ForgetWindow() {
  if (!g_installed) return;
  // The errors the window's teardown caused are read now, while the
  // handler still knows they are expected.
  if (g_display) X().sync(g_display, False);
  X().setErrorHandler(g_previous);
  g_installed = false;
  g_previous = nullptr;
  g_display = nullptr;
  g_watched = 0;
  g_gone = false;
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

bool X11WindowGone(const SDL_Event* e) {
  if (e && e->type == SDL_SYSWMEVENT && e->syswm.msg && e->syswm.msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = e->syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == g_watched.load() && g_watched.load() != 0) g_gone = true;
  }
  return g_gone.load();
}

bool X11PointerInWindow(SDL_Window* window, int* x, int* y) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!WindowOf(window, &display, &xwindow) || !X().ok || g_gone.load()) return false;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0;
  unsigned mask = 0;
  return X().queryPointer(display, xwindow, &root, &child, &rootX, &rootY, x, y, &mask) == True;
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

// Window operations: recorded state that the backend applies.
#include <cmath>

#include "platform/backend/backend.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/state/state.h"

using narv::platform::State;
using narv::platform::WindowChange;

namespace {
// Before DxInit and after DxEnd a change is only recorded in the state; DxInit hands that state to
// the backend when it opens it.
void Notify(WindowChange what) {
  auto& s = State();
  if (s.started && s.backend) s.backend->WindowChanged(s, what);
}
// Only its address matters: it gives callers a non-null window handle that stays the same for the
// whole run.
int g_dummyWindow;
}  // namespace

int ChangeWindowMode(int windowed) noexcept {
  State().window.windowed = windowed != 0;
  Notify(WindowChange::kMode);
  return 0;
}

int DxSetWindowStyle(int style) noexcept {
  // Any style but 2 is stored as 7.
  State().window.style = style == 2 ? 2 : 7;
  Notify(WindowChange::kStyle);
  return 0;
}

int DxSetWindowScale(double x, double y) noexcept {
  // A negative y means the same scale both ways: (1.5, -1) becomes (1.5, 1.5). A negative x is
  // copied too and then refused below.
  if (y < 0) y = x;
  // Written as !(x > 0) rather than x <= 0 so that NaN, which fails every comparison, is refused
  // as well.
  if (!(x > 0) || !(y > 0) || x > 64 || y > 64) return -1;
  auto& w = State().window;
  w.scaleX = x;
  w.scaleY = y;
  Notify(WindowChange::kSize);
  return 0;
}

double DxGetWindowScale() noexcept { return State().window.scaleX; }

int DxSetWindowPosition(int x, int y) noexcept {
  auto& w = State().window;
  w.x = x;
  // Only y is held at 0 or more; a negative x is kept as given.
  w.y = y < 0 ? 0 : y;
  Notify(WindowChange::kPosition);
  return 0;
}

int DxGetWindowPosition(int* x, int* y) noexcept {
  const auto& w = State().window;
  if (x) *x = w.x;
  if (y) *y = w.y;
  return 0;
}

int DxSetWindowIcon(int id) noexcept {
  State().window.icon = id;
  Notify(WindowChange::kIcon);
  return 0;
}

int DxSetWindowTitle(const char* title) noexcept {
  if (!title) return -1;
  State().window.title = title;
  Notify(WindowChange::kTitle);
  return 0;
}

int DxIsWindowActive() noexcept { return State().extras.active ? 1 : 0; }

void* DxGetMainWindowHandle() noexcept { return &g_dummyWindow; }

int DxSetMessageHook(DxMessageHook fn) noexcept {
  State().extras.hook = fn;
  return 0;
}

int DxSetHookMessageHandled(int handled) noexcept {
  State().extras.hookHandled = handled;
  return 0;
}

int DxSetAlwaysRun(int on) noexcept {
  State().extras.alwaysRun = on != 0;
  return 0;
}

int DxSetMouseVisible(int visible) noexcept {
  State().extras.mouseVisible = visible != 0;
  Notify(WindowChange::kCursor);
  return 0;
}

int DxGetMouseVisible() noexcept { return State().extras.mouseVisible ? 1 : 0; }

int DxSetDialogWindow(void* dlg) noexcept {
  State().extras.dialog = dlg;
  return 0;
}

int SvcConfineCursor(void*, int w, int h) noexcept {
  // A refused size leaves an earlier confinement as it was.
  if (w <= 0 || h <= 0) return -1;
  auto& win = State().window;
  win.cursorConfined = true;
  win.confineW = w;
  win.confineH = h;
  Notify(WindowChange::kCursorConfine);
  return 0;
}

int SvcReleaseCursor() noexcept {
  auto& win = State().window;
  // Read before the flag is cleared, so the backend hears of a release only when the pointer was
  // confined; releasing twice notifies once.
  const bool was = win.cursorConfined;
  win.cursorConfined = false;
  win.confineW = win.confineH = 0;
  if (was) Notify(WindowChange::kCursorConfine);
  return 0;
}

int SvcSendSysCommand(void* win, int cmd) noexcept {
  const auto c = static_cast<uintptr_t>(cmd);
  if (c != kScMaximize && c != kScRestore) return -1;
  auto& s = State();
  // The state and the backend change before the hook runs, so a hook that reads the window state
  // finds the new one. The hook's answer is not used.
  s.window.maximized = c == kScMaximize;
  Notify(WindowChange::kMaximize);
  if (s.extras.hook) s.extras.hook(win, kMsgSysCommand, c, 0);
  return 0;
}

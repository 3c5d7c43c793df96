// The debug dialog's record and services. The record is the dialog in a
// headless run; with a window the windowed backend shows it in a second
// window and turns its close box and button into posted messages.
#include "platform/backend/debug_dialog.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/backend/sdl_backend.h"
#include "platform/core/shutdown_hooks.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/services_dialog.h"
#include "platform/state/state.h"

// Keeps the list of open debug dialogs and carries out the service calls on them. A dialog's
// handle is the address of its record, and calls look it up in the list before using it, so a
// handle that is no longer listed fails with -1. Changes go into the record first, and the window,
// if there is one, is then brought in line with it. Messages wait in the record until
// DeliverDialogMessages passes them to the dialog's procedure. Two further services report the
// main window's rectangle and open a path or URL with the desktop's opener.
extern char** environ;

namespace narv::platform {
namespace {

constexpr int kLineHeight = 14;
constexpr int kButtonBar = 36;

// The records are held by pointer so that their addresses, which callers hold as handles, stay the
// same when the vector grows.
std::vector<std::unique_ptr<DebugDialog>>& Dialogs() {
  static std::vector<std::unique_ptr<DebugDialog>> dialogs;
  return dialogs;
}

void DestroyAllDialogs() {
  // Windows close while their records still exist; the records are freed after that.
  for (auto& d : Dialogs()) CloseDialogWindow(d->window);
  Dialogs().clear();
}

// Half-width cells of a line: ASCII one, any other character two.
int LineCells(const std::string& line) {
  // Counts UTF-8 lead bytes and skips continuation bytes (80 to BF): one ASCII letter and one
  // three-byte kana make 1 + 2 = 3 cells.
  int cells = 0;
  for (unsigned char c : line) {
    if (c < 0x80) ++cells;
    else if (c >= 0xC0) cells += 2;
  }
  return cells;
}

// The window shows the record again only when what it shows changed, so a
// refresh of the same text every frame costs no drawing.
void RedrawWhenChanged(DebugDialog& d) {
  // With redrawing off, textChanged and the drawn positions stay as they are, so the change is
  // still noticed when SvcDialogSetRedraw turns it on again.
  if (!d.window || !d.redraw) return;
  if (!d.textChanged && d.drawnScrollX == d.scrollX && d.drawnFirstLine == d.firstLine) return;
  RedrawDialogWindow(d);
  d.textChanged = false;
  d.drawnScrollX = d.scrollX;
  d.drawnFirstLine = d.firstLine;
}

bool Windowed() {
  const auto& s = State();
  return s.started && !s.headless;
}

}  // namespace

std::vector<std::string> DebugDialog::Lines() const {
  // There is at least one line, even for empty text, and text ending in a line feed gets an empty
  // last line. Carriage returns are dropped, so CR LF counts as one break.
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') lines.emplace_back();
    else if (c != '\r') lines.back() += c;
  }
  return lines;
}

void DebugDialog::ClampScroll() {
  const std::vector<std::string> lines = Lines();
  // The button bar takes its share of the height first: 400 pixels leave 364, which is 26 lines.
  // With 100 lines of text, the last allowed first line is then 74.
  const int visible = std::max(1, (height - kButtonBar) / kLineHeight);
  const int lastFirst = std::max(0, static_cast<int>(lines.size()) - visible);
  firstLine = std::clamp(firstLine, 0, lastFirst);
  int widest = 0;
  for (const auto& l : lines) widest = std::max(widest, LineCells(l) * kDialogColumnPixels);
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires. A widest
  // line of 700 pixels in a width of 508 allows scrolling up to 200.
  scrollX = std::clamp(scrollX, 0, std::max(0, widest - (width - 8)));
}

DebugDialog* FindDialog(void* handle) {
  for (auto& d : Dialogs()) {
    // Only addresses are compared, so a handle to a destroyed dialog can be passed in without
    // being dereferenced.
    if (d.get() == handle) return d.get();
  }
  return nullptr;
}

DebugDialog* AnyDialog() { return Dialogs().empty() ? nullptr : Dialogs().back().get(); }

// Only queues the message; the procedure does not run inside this call.
void PostDialogMessage(DebugDialog& d, unsigned msg, uintptr_t w) { d.pending.push_back({msg, w}); }

void DeliverDialogMessages() {
  // Take this pump's messages first: a procedure may pump again (a report
  // box waits for input) or destroy its dialog.
  std::vector<std::pair<void*, DebugDialog::Message>> due;
  for (auto& d : Dialogs()) {
    for (const auto& m : d->pending) due.emplace_back(d.get(), m);
    // Emptied before any procedure runs, so a nested pump does not deliver these messages again,
    // and messages posted meanwhile wait for a later pump.
    d->pending.clear();
  }
  for (const auto& [handle, m] : due) {
    // Looked up again for each message, because an earlier procedure may have destroyed this
    // dialog; its remaining messages are then dropped.
    DebugDialog* d = FindDialog(handle);
    if (d && d->proc) d->proc(handle, m.msg, m.w, 0);
  }
}

std::vector<std::string>& RecordedShellOpens() {
  static std::vector<std::string> opens;
  return opens;
}

}  // namespace narv::platform

using namespace narv::platform;

void* SvcCreateDebugDialog(void*, SvcDialogProc proc) noexcept {
  try {
    AddShutdownHook(&DestroyAllDialogs);
    auto d = std::make_unique<DebugDialog>();
    d->proc = proc;
    if (Windowed()) {
      // The window is opened before the record joins the list, so a failure here leaves no dialog
      // behind.
      d->window = OpenDialogWindow(*d);
      if (!d->window) return nullptr;
    }
    Dialogs().push_back(std::move(d));
    return Dialogs().back().get();
  } catch (...) {
    return nullptr;
  }
}

int SvcDialogSetText(void* dlg, int id, const char* text) noexcept {
  DebugDialog* d = FindDialog(dlg);
  if (!d || !text) return -1;
  try {
    if (id != kDialogTextView && id != kDialogLabel) return -1;
    std::string& target = id == kDialogTextView ? d->text : d->label;
    // Setting the same text again does not mark it as changed, so by itself it causes no redraw.
    if (target != text) {
      target = text;
      d->textChanged = true;
    }
    // New text in the view starts at the top left, even when it equals the old text; a new label
    // leaves the scroll alone.
    if (id == kDialogTextView) d->scrollX = d->firstLine = 0;
    RedrawWhenChanged(*d);
    return 0;
  } catch (...) {
    return -1;
  }
}

int SvcDialogGetScroll(void* dlg, int id, int* horizontalPixels, int* firstLine) noexcept {
  DebugDialog* d = FindDialog(dlg);
  if (!d || id != kDialogTextView) return -1;
  if (horizontalPixels) *horizontalPixels = d->scrollX;
  if (firstLine) *firstLine = d->firstLine;
  return 0;
}

int SvcDialogSetScroll(void* dlg, int id, int columns, int lines) noexcept {
  DebugDialog* d = FindDialog(dlg);
  if (!d || id != kDialogTextView) return -1;
  try {
    // The arguments are steps from the current scroll, not positions. The sums are made in long
    // long so that extreme steps cannot overflow an int.
    const long long x = static_cast<long long>(d->scrollX) + static_cast<long long>(columns) * kDialogColumnPixels;
    const long long l = static_cast<long long>(d->firstLine) + lines;
    d->scrollX = static_cast<int>(std::clamp<long long>(x, 0, 1 << 30));
    d->firstLine = static_cast<int>(std::clamp<long long>(l, 0, 1 << 30));
    d->ClampScroll();
    RedrawWhenChanged(*d);
    return 0;
  } catch (...) {
    return -1;
  }
}

int SvcDialogSetRedraw(void* dlg, int on) noexcept {
  DebugDialog* d = FindDialog(dlg);
  if (!d) return -1;
  d->redraw = on != 0;
  // Turning redrawing on shows at once whatever changed while it was off.
  RedrawWhenChanged(*d);
  return 0;
}

int SvcMoveDialog(void* dlg, int x, int y) noexcept {
  DebugDialog* d = FindDialog(dlg);
  if (!d) return -1;
  d->x = x;
  d->y = y;
  if (d->window) MoveDialogWindow(*d);
  return 0;
}

int SvcShowDialog(void* dlg) noexcept {
  DebugDialog* d = FindDialog(dlg);
  if (!d) return -1;
  d->shown = true;
  if (d->window) ShowDialogWindow(*d);
  return 0;
}

int SvcFocusWindow(void* window) noexcept {
  // A null window is not taken for the main one, even when there is no main window handle; it
  // fails in the lookup below.
  if (window && window == DxGetMainWindowHandle()) {
    for (auto& d : Dialogs()) d->focused = false;
    if (Windowed()) RaiseGameWindow();
    return 0;
  }
  DebugDialog* d = FindDialog(window);
  if (!d) return -1;
  d->focused = true;
  if (d->window) FocusDialogWindow(*d);
  return 0;
}

int SvcDialogRect(void* dlg, int* left, int* top, int* right, int* bottom) noexcept {
  DebugDialog* d = FindDialog(dlg);
  if (!d) return -1;
  if (left) *left = d->x;
  if (top) *top = d->y;
  // Right and bottom lie just past the dialog: x 10 and width 300 give 310.
  if (right) *right = d->x + d->width;
  if (bottom) *bottom = d->y + d->height;
  return 0;
}

int SvcDestroyWindow(void* dlg) noexcept {
  auto& all = Dialogs();
  auto it = std::find_if(all.begin(), all.end(), [&](const auto& d) { return d.get() == dlg; });
  if (it == all.end()) return -1;
  // The record goes after its window, so a window event in flight finds neither.
  CloseDialogWindow((*it)->window);
  (*it)->window = nullptr;
  // This frees the record, so the handle is invalid from here on and messages still queued in it
  // are lost.
  all.erase(it);
  return 0;
}

int SvcMainWindowRect(int* left, int* top, int* right, int* bottom) noexcept {
  const auto& s = State();
  int l = 0, t = 0, r = 0, b = 0;
  // The real window's rectangle is preferred; without one, the answer is worked out from the
  // stored position, size and scale.
  if (Windowed() && SdlGameWindowRect(&l, &t, &r, &b)) {
    if (left) *left = l;
    if (top) *top = t;
    if (right) *right = r;
    if (bottom) *bottom = b;
    return 0;
  }
  // A width of 640 at scale 1.25 gives 800; the result is at least 1, however small the scale.
  const int w = std::max(1, static_cast<int>(std::lround(s.options.graphW * s.window.scaleX)));
  const int h = std::max(1, static_cast<int>(std::lround(s.options.graphH * s.window.scaleY)));
  if (left) *left = s.window.x;
  if (top) *top = s.window.y;
  if (right) *right = s.window.x + w;
  if (bottom) *bottom = s.window.y + h;
  return 0;
}

int SvcShellOpen(const char* pathOrUrl) noexcept {
  if (!pathOrUrl || !*pathOrUrl) return -1;
  try {
    const auto& s = State();
    // Without a window the target is only recorded, and no process is started.
    if (s.headless || !s.started) {
      RecordedShellOpens().emplace_back(pathOrUrl);
      return 0;
    }
    // A path that starts with "-" would be read as an option of the opener.
    std::string target = pathOrUrl;
    if (target[0] == '-') target = "./" + target;
    // A writable array, because argv takes char* and a string literal is const.
    char opener[] = "xdg-open";
    char* argv[] = {opener, target.data(), nullptr};
    pid_t pid = 0;
    // The opener is looked up in PATH and gets the target as one argument, with no shell in
    // between. Success means that the opener started, not that it could open the target.
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return -1;
    // The opener is reaped aside, so the game never waits on it and no
    // finished process is left behind.
    std::thread([pid] {
      // The thread has its own copy of pid, since it may still be waiting after this function has
      // returned.
      int status = 0;
      waitpid(pid, &status, 0);
    }).detach();
    return 0;
  } catch (...) {
    return -1;
  }
}

// The debug dialog with a window: a second SDL window beside the game's,
// drawn in software with the platform's own fonts: the text view above, the
// label and the "save log" button in a bar below. Its close box and button
// become messages posted to the dialog's record.
#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/sdl_backend.h"
#include "platform/backend/sdl_canvas.h"
#include "platform/backend/debug_dialog.h"
#include "platform/backend/x11_window.h"
#include "platform/text/fonts.h"

namespace narv::platform {

namespace {
constexpr const char* kTitle = "デバッグウィンドウ";
constexpr const char* kButtonText = "ログ保存";
constexpr int kLineHeight = 14;  // the record's line height
constexpr int kBar = 36;
constexpr int kButtonW = 96, kButtonH = 24;
constexpr uint32_t kFace = 0xF0F0F0, kPaper = 0xFFFFFF, kFrame = 0x808080, kButton = 0xE1E1E1;
}  // namespace

// The owner is borrowed and must outlive this. Deleting the struct frees the font but not the SDL
// window, which CloseDialogWindow destroys first.
struct DialogWindow {
  SDL_Window* window = nullptr;
  Uint32 id = 0;
  DebugDialog* owner = nullptr;
  std::unique_ptr<Font> font;
  bool pressing = false;
  bool closeAsked = false;  // destroyed from outside, its close posted
};

namespace {

// The open dialog windows, oldest first, as plain pointers that own nothing. OpenDialogWindow adds
// to the list and CloseDialogWindow takes away; events and probes find their window through it.
std::vector<DialogWindow*>& Open() {
  static std::vector<DialogWindow*> open;
  return open;
}

// Worked out from the record's size on each call, so drawing and hit tests agree after a resize:
// 400 by 300 puts the button at x = 296, y = 270.
SDL_Rect ButtonRect(const DebugDialog& d) {
  return SDL_Rect{d.width - kButtonW - 8, d.height - kBar + (kBar - kButtonH) / 2, kButtonW, kButtonH};
}

// Repaints the whole window from the record, so callers change the record first and then draw.
void Draw(DialogWindow& win) {
  DebugDialog& d = *win.owner;
  Canvas c;
  if (!win.font || !c.StartFor(win.window, kFace)) return;

  // The text view.
  const int viewH = std::max(0, c.h - kBar);
  c.Fill(2, 2, c.w - 4, viewH - 4, kPaper);
  c.Frame(2, 2, c.w - 4, viewH - 4, kFrame);
  const std::vector<std::string> lines = d.Lines();
  int y = 4;
  // Stops once a line would start too low: with a height of 300, viewH is 264 and lines start at y
  // = 4, 18 and so on to 256, 19 in all. The last one is cut by the clip at viewH - 3.
  for (size_t i = static_cast<size_t>(std::max(0, d.firstLine)); i < lines.size() && y < viewH - 4; ++i) {
    c.Text(*win.font, lines[i], 5 - d.scrollX, y, 3, c.w - 3, 3, viewH - 3);
    y += kLineHeight;
  }

  // The bar: the label and the button.
  const SDL_Rect b = ButtonRect(d);
  // The clip ends 4 pixels short of the button, so a long label can't run under it.
  c.Text(*win.font, d.label, 8, b.y + 5, 8, b.x - 4, 0, c.h);
  c.Fill(b.x, b.y, b.w, b.h, win.pressing ? kFrame : kButton);
  c.Frame(b.x, b.y, b.w, b.h, kFrame);
  const int tw = Canvas::Width(*win.font, kButtonText);
  c.Text(*win.font, kButtonText, b.x + (b.w - tw) / 2, b.y + (b.h - win.font->Height()) / 2, b.x + 1, b.x + b.w - 1,
         b.y + 1, b.y + b.h - 1);

  c.Show(win.window);
}

bool Inside(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

}  // namespace

// Gives back a hidden window that the caller must end with CloseDialogWindow, or null when the
// font, the window or its surface can't be had.
DialogWindow* OpenDialogWindow(DebugDialog& d) {
  auto win = std::make_unique<DialogWindow>();
  FontSpec request;
  request.face = "MS Gothic";
  request.size = 12;
  request.type = 2;
  win->font = Font::Open(request);
  if (!win->font) return nullptr;
  win->window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, d.width, d.height,
                                 SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SKIP_TASKBAR);
  if (!win->window) return nullptr;
  // The window's first surface may build the window anew where it was
  // created, which would undo a move made before it; so the surface comes
  // first, while the window is still hidden and unmoved.
  if (!SDL_GetWindowSurface(win->window)) {
    // The unique_ptr frees only the struct and its font, so the SDL window has to be destroyed by
    // hand here.
    SDL_DestroyWindow(win->window);
    return nullptr;
  }
  win->id = SDL_GetWindowID(win->window);
  win->owner = &d;
  X11WatchWindow(win->window);
  X11SetLegacyTitle(win->window, kTitle);
  // The position was left to the window system, so the record takes over the place it chose.
  SDL_GetWindowPosition(win->window, &d.x, &d.y);
  // Listed only after the last step that can return null, so the list holds no half-built window.
  Open().push_back(win.get());
  return win.release();
}

void RedrawDialogWindow(DebugDialog& d) {
  if (d.window && d.shown) Draw(*d.window);
}

void MoveDialogWindow(DebugDialog& d) {
  if (d.window) SDL_SetWindowPosition(d.window->window, d.x, d.y);
}

// Draws directly instead of through RedrawDialogWindow, which does nothing until the record's
// shown flag is set. The game window is raised last, to take back focus the new window may have
// gained.
void ShowDialogWindow(DebugDialog& d) {
  if (!d.window) return;
  SDL_ShowWindow(d.window->window);
  Draw(*d.window);
  RaiseGameWindow();
}

void FocusDialogWindow(DebugDialog& d) {
  if (!d.window) return;
  SDL_RaiseWindow(d.window->window);
  GiveInputFocus(d.window->window);
}

void CloseDialogWindow(DialogWindow* w) {
  if (!w) return;
  auto& open = Open();
  // Taken off the list before it is freed, so no later event can reach a dead pointer. The
  // record's own window pointer is left alone; the caller must not use it afterwards.
  open.erase(std::remove(open.begin(), open.end(), w), open.end());
  if (w->window) X11DestroyWindow(w->window);
  delete w;
}

// True means the event was for a dialog window and is used up, even if nothing was done with it;
// false leaves it to the rest of the program.
bool HandleDialogWindowEvent(const SDL_Event& e) {
  if (e.type == SDL_SYSWMEVENT) {
    // A dialog window destroyed by another program closes as its close
    // box closes it; the event is the game window's as well.
    X11NoteEvent(e);
    for (DialogWindow* w : Open()) {
      // closeAsked keeps the close message to one, since the window would still be found gone at
      // each later system event.
      if (!w->closeAsked && X11WindowGone(w->window)) {
        w->closeAsked = true;
        PostDialogMessage(*w->owner, kMsgClose, 0);
      }
    }
    return false;
  }
  const Uint32 id = EventWindowId(e);
  if (id == 0) return false;
  DialogWindow* win = nullptr;
  for (DialogWindow* w : Open()) {
    if (w->id == id) win = w;
  }
  if (!win) return false;
  DebugDialog& d = *win->owner;
  switch (e.type) {
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          PostDialogMessage(d, kMsgClose, 0);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          d.width = e.window.data1;
          d.height = e.window.data2;
          // A new size can leave the old scroll position out of range, so it is clamped before
          // drawing.
          d.ClampScroll();
          Draw(*win);
          break;
        case SDL_WINDOWEVENT_MOVED:
          d.x = e.window.data1;
          d.y = e.window.data2;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          Draw(*win);
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && Inside(ButtonRect(d), e.button.x, e.button.y)) {
        win->pressing = true;
        Draw(*win);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      // A release anywhere ends the press, but only one still over the button counts as a click;
      // dragging off it cancels.
      if (e.button.button == SDL_BUTTON_LEFT && win->pressing) {
        win->pressing = false;
        Draw(*win);
        if (Inside(ButtonRect(d), e.button.x, e.button.y)) PostDialogMessage(d, kMsgCommand, kDialogSaveButton);
      }
      break;
    case SDL_MOUSEWHEEL: {
      // Flipped scrolling reports the opposite sign, so it is turned back. One notch up then takes
      // firstLine from 10 to 7.
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      d.firstLine -= notches * 3;
      d.ClampScroll();
      Draw(*win);
      break;
    }
    default:
      break;  // keys typed into the dialog are not the game's
  }
  return true;
}

namespace sdl_probe {
namespace {
DialogWindow* First() { return Open().empty() ? nullptr : Open().front(); }
bool Push(SDL_Event& e) {
  e.common.timestamp = SDL_GetTicks();
  // SDL answers 1 when the event is queued, 0 when a filter drops it and a negative number on
  // error; only 1 counts.
  return SDL_PushEvent(&e) == 1;
}
}  // namespace

const char* DialogTitle() { return First() ? SDL_GetWindowTitle(First()->window) : ""; }

bool DialogPosition(int* x, int* y) {
  if (!First()) return false;
  SDL_GetWindowPosition(First()->window, x, y);
  return true;
}

int KeyboardFocus() {
  // What the window system said since is read first; the events stay queued
  // for the game's own pump.
  SDL_PumpEvents();
  SDL_Window* focus = SDL_GetKeyboardFocus();
  if (!focus) return kFocusNone;
  if (SDL_GetWindowID(focus) == ActiveWindowId()) return kFocusGame;
  // Only the oldest dialog is checked, so focus on a second one reads as kFocusNone.
  return First() && First()->window == focus ? kFocusDialog : kFocusNone;
}

bool FocusDialogAsAClickWould() {
  if (!First() || SDL_SetWindowInputFocus(First()->window) != 0) return false;
  // Pumped so that the focus change is taken in before the caller asks about it.
  SDL_PumpEvents();
  return true;
}

bool PushKeyToFocus(int scancode) {
  SDL_PumpEvents();
  SDL_Window* focus = SDL_GetKeyboardFocus();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  // With no focused window the id is 0, which HandleDialogWindowEvent passes on as not its own.
  e.key.windowID = focus ? SDL_GetWindowID(focus) : 0;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  return Push(e);
}

bool ReadDialog(std::vector<uint32_t>* pixels, int* w, int* h) {
  DialogWindow* win = First();
  if (!win) return false;
  SDL_Surface* surface = SDL_GetWindowSurface(win->window);
  if (!surface) return false;
  *w = surface->w;
  *h = surface->h;
  pixels->assign(static_cast<size_t>(*w) * *h, 0);
  if (SDL_ConvertPixels(*w, *h, surface->format->format, surface->pixels, surface->pitch, SDL_PIXELFORMAT_ARGB8888,
                        pixels->data(), *w * 4) != 0) {
    return false;
  }
  // The conversion may fill the top byte with alpha; clearing it leaves plain 0x00RRGGBB to
  // compare.
  for (auto& p : *pixels) p &= 0xFFFFFF;
  return true;
}

bool PushDialogClick(int x, int y) {
  DialogWindow* win = First();
  if (!win) return false;
  SDL_Event e{};
  // Press and release go to the same point, so the handler sees a full click if that point is on
  // the button.
  for (const bool down : {true, false}) {
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = win->id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    if (!Push(e)) return false;
  }
  return true;
}

bool PushDialogClose() {
  DialogWindow* win = First();
  if (!win) return false;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = win->id;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  return Push(e);
}

// Addressed to the dialog wherever the focus is, unlike PushKeyToFocus.
bool PushDialogKey(int scancode) {
  DialogWindow* win = First();
  if (!win) return false;
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = win->id;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  return Push(e);
}

}  // namespace sdl_probe

}  // namespace narv::platform

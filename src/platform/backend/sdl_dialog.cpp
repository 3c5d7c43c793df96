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
#include "platform/services/debug_dialog.h"
#include "platform/files/utf8.h"
#include "platform/text/fonts.h"

namespace narv::platform {

namespace {
constexpr const char* kTitle = "デバッグウィンドウ";
constexpr const char* kButtonText = "ログ保存";
constexpr int kLineHeight = 14;  // the record's line height
constexpr int kBar = 36;
constexpr int kButtonW = 96, kButtonH = 24;
constexpr uint32_t kFace = 0xF0F0F0, kPaper = 0xFFFFFF, kInk = 0x000000, kFrame = 0x808080, kButton = 0xE1E1E1;
}  // namespace

struct DialogWindow {
  SDL_Window* window = nullptr;
  Uint32 id = 0;
  DebugDialog* owner = nullptr;
  std::unique_ptr<Font> font;
  bool pressing = false;
};

namespace {

std::vector<DialogWindow*>& Open() {
  static std::vector<DialogWindow*> open;
  return open;
}

struct Canvas {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  void Fill(int x, int y, int bw, int bh, uint32_t c) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(w, x + bw), y1 = std::min(h, y + bh);
    for (int yy = y0; yy < y1; ++yy) std::fill(px.begin() + yy * w + x0, px.begin() + yy * w + x1, c);
  }
  void Frame(int x, int y, int bw, int bh, uint32_t c) {
    Fill(x, y, bw, 1, c);
    Fill(x, y + bh - 1, bw, 1, c);
    Fill(x, y, 1, bh, c);
    Fill(x + bw - 1, y, 1, bh, c);
  }
  // Draws a line of text with its cell's top-left at (x, y), clipped to the
  // box; answers its advance.
  int Text(Font& font, const std::string& s, int x, int y, int clipX0, int clipX1, int clipY0, int clipY1) {
    int pen = x;
    const int baseline = y + font.Ascent();
    size_t i = 0;
    while (i < s.size()) {
      uint32_t c = 0;
      const int used = DecodeUtf8(s, i, &c);
      if (used < 0) c = 0xFFFD;  // a malformed run shows as one replacement character
      i += static_cast<size_t>(used < 0 ? -used : used);
      if (c < 0x20 && c != '\t') continue;
      if (c == '\t') c = ' ';
      const Glyph& g = font.Get(c);
      const Coverage& cov = g.fill;
      for (int r = 0; r < cov.h; ++r) {
        const int py = baseline - cov.top + r;
        if (py < clipY0 || py >= clipY1) continue;
        const uint8_t* row = cov.Row(r);
        for (int k = 0; k < cov.w; ++k) {
          const int pxx = pen + cov.left + k;
          if (pxx < clipX0 || pxx >= clipX1 || row[k] == 0) continue;
          uint32_t& d = px[static_cast<size_t>(py) * w + pxx];
          const uint32_t a = row[k];
          auto mix = [&](int shift) {
            const uint32_t dc = (d >> shift) & 0xFF, ic = (kInk >> shift) & 0xFF;
            return ((dc * (255 - a) + ic * a + 127) / 255) << shift;
          };
          d = mix(16) | mix(8) | mix(0);
        }
      }
      pen += g.advance;
    }
    return pen - x;
  }
};

SDL_Rect ButtonRect(const DebugDialog& d) {
  return SDL_Rect{d.width - kButtonW - 8, d.height - kBar + (kBar - kButtonH) / 2, kButtonW, kButtonH};
}

void Draw(DialogWindow& win) {
  DebugDialog& d = *win.owner;
  SDL_Surface* surface = SDL_GetWindowSurface(win.window);
  if (!surface || !win.font) return;
  Canvas c;
  c.w = surface->w;
  c.h = surface->h;
  c.px.assign(static_cast<size_t>(c.w) * c.h, kFace);

  // The text view.
  const int viewH = std::max(0, c.h - kBar);
  c.Fill(2, 2, c.w - 4, viewH - 4, kPaper);
  c.Frame(2, 2, c.w - 4, viewH - 4, kFrame);
  const std::vector<std::string> lines = d.Lines();
  int y = 4;
  for (size_t i = static_cast<size_t>(std::max(0, d.firstLine)); i < lines.size() && y < viewH - 4; ++i) {
    c.Text(*win.font, lines[i], 5 - d.scrollX, y, 3, c.w - 3, 3, viewH - 3);
    y += kLineHeight;
  }

  // The bar: the label and the button.
  const SDL_Rect b = ButtonRect(d);
  c.Text(*win.font, d.label, 8, b.y + 5, 8, b.x - 4, 0, c.h);
  c.Fill(b.x, b.y, b.w, b.h, win.pressing ? kFrame : kButton);
  c.Frame(b.x, b.y, b.w, b.h, kFrame);
  // Centred by measuring once off the canvas.
  Canvas probe;
  const int tw = probe.Text(*win.font, kButtonText, 0, 0, 0, 0, 0, 0);
  c.Text(*win.font, kButtonText, b.x + (b.w - tw) / 2, b.y + (b.h - win.font->Height()) / 2, b.x + 1, b.x + b.w - 1,
         b.y + 1, b.y + b.h - 1);

  SDL_ConvertPixels(c.w, c.h, SDL_PIXELFORMAT_ARGB8888, c.px.data(), c.w * 4, surface->format->format,
                    surface->pixels, surface->pitch);
  SDL_UpdateWindowSurface(win.window);
}

bool Inside(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

Uint32 EventWindowId(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
  }
}

}  // namespace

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
    SDL_DestroyWindow(win->window);
    return nullptr;
  }
  win->id = SDL_GetWindowID(win->window);
  win->owner = &d;
  SDL_GetWindowPosition(win->window, &d.x, &d.y);
  Open().push_back(win.get());
  return win.release();
}

void RedrawDialogWindow(DebugDialog& d) {
  if (d.window && d.shown) Draw(*d.window);
}

void MoveDialogWindow(DebugDialog& d) {
  if (d.window) SDL_SetWindowPosition(d.window->window, d.x, d.y);
}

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
  open.erase(std::remove(open.begin(), open.end(), w), open.end());
  if (w->window) SDL_DestroyWindow(w->window);
  delete w;
}

bool HandleDialogWindowEvent(const SDL_Event& e) {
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
      if (e.button.button == SDL_BUTTON_LEFT && win->pressing) {
        win->pressing = false;
        Draw(*win);
        if (Inside(ButtonRect(d), e.button.x, e.button.y)) PostDialogMessage(d, kMsgCommand, kDialogSaveButton);
      }
      break;
    case SDL_MOUSEWHEEL: {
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
  return First() && First()->window == focus ? kFocusDialog : kFocusNone;
}

bool FocusDialogAsAClickWould() {
  if (!First() || SDL_SetWindowInputFocus(First()->window) != 0) return false;
  SDL_PumpEvents();
  return true;
}

bool PushKeyToFocus(int scancode) {
  SDL_PumpEvents();
  SDL_Window* focus = SDL_GetKeyboardFocus();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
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
  for (auto& p : *pixels) p &= 0xFFFFFF;
  return true;
}

bool PushDialogClick(int x, int y) {
  DialogWindow* win = First();
  if (!win) return false;
  SDL_Event e{};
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

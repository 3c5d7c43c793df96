// The message box is a window of its own with a wait of its own: the text
// wrapped to the box's width above, the buttons in a bar below. While it
// waits, the input meant for other windows is dropped, as a modal box's
// owner hears none, and their other events are kept for the game's pump.
#include "platform/backend/sdl_message_box.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/sdl_backend.h"
#include "platform/backend/sdl_canvas.h"
#include "platform/services.h"
#include "platform/text/fonts.h"

namespace narv::platform {
namespace {

constexpr int kFontSize = 14;
constexpr int kMargin = 16;         // around the text
constexpr int kMaxTextWidth = 480;  // where lines wrap
constexpr int kMinWidth = 240;
constexpr int kBar = 46;
constexpr int kButtonW = 88, kButtonH = 26, kButtonGap = 8, kButtonMargin = 12;
constexpr uint32_t kPaper = 0xFFFFFF, kFace = 0xF0F0F0, kFrame = 0xADADAD, kButton = 0xE1E1E1,
                   kPressed = 0xCCE4F7, kDefaultFrame = 0x0078D7;

// The faces a box may be drawn with, best first: the first that has every
// character of the box is taken, so a Korean or Chinese text is not drawn
// with a Japanese face that lacks its characters.
constexpr const char* kFaces[] = {"MS UI Gothic", "Malgun Gothic", "Microsoft YaHei", "Microsoft JhengHei"};

sdl_probe::BoxShownHook g_shownHook = nullptr;

std::unique_ptr<Font> OpenFace(const char* face) {
  FontSpec request;
  request.face = face;
  request.size = kFontSize;
  request.type = 2;  // antialiased
  return Font::Open(request);
}

bool CoversAll(Font& font, const std::string& s) {
  bool all = true;
  ForEachShownChar(s, [&](char32_t c, size_t, size_t) { all = all && (c == ' ' || font.Covers(c)); });
  return all;
}

std::unique_ptr<Font> FontFor(const std::string& shown) {
  std::unique_ptr<Font> first;
  for (const char* face : kFaces) {
    std::unique_ptr<Font> font = OpenFace(face);
    if (!font) continue;
    if (CoversAll(*font, shown)) return font;
    if (!first) first = std::move(font);
  }
  return first;
}

// The text's lines: broken at CR LF, LF or CR, then wrapped to `width` at
// the last blank that fits, else between any two characters (Japanese and
// Chinese lines have no blanks to break at).
std::vector<std::string> WrapText(Font& font, const std::string& text, int width) {
  std::vector<std::string> paragraphs(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      paragraphs.emplace_back();
    } else {
      paragraphs.back() += text[i];
    }
  }
  struct Char {
    size_t pos, len;
    int advance;
    bool blank;
  };
  std::vector<std::string> lines;
  for (const std::string& p : paragraphs) {
    std::vector<Char> chars;
    ForEachShownChar(p, [&](char32_t c, size_t pos, size_t len) {
      chars.push_back(Char{pos, len, font.Get(c).advance, c == ' '});
    });
    if (chars.empty()) lines.emplace_back();
    size_t i = 0;
    while (i < chars.size()) {
      int w = 0;
      size_t j = i;
      size_t lastBlank = i;
      while (j < chars.size() && (j == i || w + chars[j].advance <= width)) {
        if (chars[j].blank) lastBlank = j;
        w += chars[j].advance;
        ++j;
      }
      size_t end = j, next = j;
      if (j < chars.size() && chars[j].blank) {
        next = j + 1;  // the blank the line ended at
      } else if (j < chars.size() && lastBlank > i) {
        end = lastBlank;
        next = lastBlank + 1;
      }
      const size_t from = chars[i].pos, to = chars[end - 1].pos + chars[end - 1].len;
      lines.push_back(p.substr(from, to - from));
      i = next;
    }
  }
  return lines;
}

struct Box {
  SDL_Window* window = nullptr;
  Uint32 id = 0;
  std::unique_ptr<Font> font;
  std::vector<std::string> lines;
  int lineH = 0;
  int w = 0, h = 0;
  bool withCancel = false;
  int pressed = -1;  // the button the mouse went down on

  int Buttons() const { return withCancel ? 2 : 1; }
  // Button 0 is OK, 1 Cancel, from the left.
  SDL_Rect Button(int i) const {
    const int n = Buttons();
    const int x0 = w - kButtonMargin - n * kButtonW - (n - 1) * kButtonGap;
    return SDL_Rect{x0 + i * (kButtonW + kButtonGap), h - kBar + (kBar - kButtonH) / 2, kButtonW, kButtonH};
  }
  int ButtonAt(int x, int y) const {
    for (int i = 0; i < Buttons(); ++i) {
      const SDL_Rect r = Button(i);
      if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return i;
    }
    return -1;
  }
  int Answer(int button) const { return button == 1 ? kSvcCancel : kSvcOk; }
  int Escape() const { return withCancel ? kSvcCancel : kSvcOk; }

  void Draw(Canvas* out = nullptr) {
    Canvas c;
    if (!c.StartFor(window, kPaper)) return;
    int y = kMargin;
    for (const std::string& line : lines) {
      c.Text(*font, line, kMargin, y, 0, w, 0, h - kBar);
      y += lineH;
    }
    c.Fill(0, h - kBar, w, kBar, kFace);
    static const char* const kLabels[] = {"OK", "Cancel"};
    for (int i = 0; i < Buttons(); ++i) {
      const SDL_Rect r = Button(i);
      c.Fill(r.x, r.y, r.w, r.h, pressed == i ? kPressed : kButton);
      c.Frame(r.x, r.y, r.w, r.h, i == 0 ? kDefaultFrame : kFrame);
      if (i == 0) c.Frame(r.x + 1, r.y + 1, r.w - 2, r.h - 2, kDefaultFrame);  // the default button
      const int tw = Canvas::Width(*font, kLabels[i]);
      c.Text(*font, kLabels[i], r.x + (r.w - tw) / 2, r.y + (r.h - font->Height()) / 2, r.x + 2, r.x + r.w - 2, r.y + 2,
             r.y + r.h - 2);
    }
    c.Show(window);
    if (out) *out = std::move(c);
  }
};

bool IsInput(Uint32 type) {
  switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_TEXTEDITING_EXT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      return true;
    default:
      return false;
  }
}

void Drop(SDL_Event& e) {
  if (e.type == SDL_TEXTEDITING_EXT) SDL_free(e.editExt.text);
}

// Where the box goes: centred on the owner, else on the screen, and wholly
// on the owner's display.
void Place(SDL_Window* owner, int w, int h, int* x, int* y) {
  int display = 0;
  SDL_Rect area{0, 0, 0, 0};
  if (owner) {
    int ox = 0, oy = 0, ow = 0, oh = 0;
    SDL_GetWindowPosition(owner, &ox, &oy);
    SDL_GetWindowSize(owner, &ow, &oh);
    *x = ox + (ow - w) / 2;
    *y = oy + (oh - h) / 2;
    display = std::max(0, SDL_GetWindowDisplayIndex(owner));
  } else {
    if (SDL_GetDisplayBounds(0, &area) != 0) area = SDL_Rect{0, 0, w, h};
    *x = area.x + (area.w - w) / 2;
    *y = area.y + (area.h - h) / 2;
  }
  if (SDL_GetDisplayBounds(display, &area) == 0) {
    *x = std::clamp(*x, area.x, std::max(area.x, area.x + area.w - w));
    *y = std::clamp(*y, area.y, std::max(area.y, area.y + area.h - h));
  }
}

int MaxHeight(SDL_Window* owner) {
  SDL_Rect area;
  const int display = owner ? std::max(0, SDL_GetWindowDisplayIndex(owner)) : 0;
  if (SDL_GetDisplayUsableBounds(display, &area) != 0 || area.h <= 0) return 600;
  return std::max(kBar + 2 * kMargin + kFontSize, area.h * 9 / 10);
}

// SDL's own box, for when no font can be opened to draw ours.
int ShowSdlBox(SDL_Window* owner, const char* text, const char* caption, int buttons) {
  SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kSvcOk, "OK"};
  SDL_MessageBoxButtonData both[2] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kSvcOk, "OK"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kSvcCancel, "Cancel"},
  };
  const bool withCancel = buttons == kSvcButtonsOkCancel;
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION;
  data.window = owner;
  data.title = caption ? caption : "";
  data.message = text ? text : "";
  data.numbuttons = withCancel ? 2 : 1;
  data.buttons = withCancel ? both : &ok;
  int answer = -1;
  if (SDL_ShowMessageBox(&data, &answer) != 0) return -1;
  if (answer < 0) return withCancel ? kSvcCancel : kSvcOk;  // closed without a button
  return answer;
}

// Waits for the box's answer. Events of other windows that are no input are
// kept in `kept`.
int Wait(Box& box, std::vector<SDL_Event>* kept) {
  for (;;) {
    SDL_Event e;
    // A close signal asks the game to end, as a quit does; the game's own
    // pump hears it after the box.
    if (CloseRequested()) return box.Escape();
    if (!SDL_WaitEventTimeout(&e, 100)) continue;
    if (e.type == SDL_QUIT) {
      // The game is asked to end: the box goes as its Escape would, and the
      // game hears the request after it.
      kept->push_back(e);
      return box.Escape();
    }
    if (EventWindowId(e) != box.id && !(e.type == SDL_TEXTEDITING_EXT && e.editExt.windowID == box.id)) {
      if (IsInput(e.type)) Drop(e);
      else kept->push_back(e);
      continue;
    }
    switch (e.type) {
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) return box.Escape();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) box.Draw();
        break;
      case SDL_KEYDOWN:
        // A key held since before the box opened does not answer it.
        if (e.key.repeat) break;
        if (e.key.keysym.scancode == SDL_SCANCODE_RETURN || e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) {
          return kSvcOk;
        }
        if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) return box.Escape();
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          box.pressed = box.ButtonAt(e.button.x, e.button.y);
          box.Draw();
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && box.pressed >= 0) {
          const int pressed = box.pressed;
          box.pressed = -1;
          if (box.ButtonAt(e.button.x, e.button.y) == pressed) return box.Answer(pressed);
          box.Draw();
        }
        break;
      default:
        Drop(e);
        break;
    }
  }
}

}  // namespace

int ShowOwnMessageBox(SDL_Window* owner, const char* text, const char* caption, int buttons) {
  // On a window nobody sees nobody answers: the box's line is all it shows.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) return -1;
  const std::string title = caption ? caption : "", body = text ? text : "";
  Box box;
  box.font = FontFor(title + body);
  if (!box.font) return ShowSdlBox(owner, text, caption, buttons);
  box.withCancel = buttons == kSvcButtonsOkCancel;
  box.lineH = box.font->Height() + 3;
  box.lines = WrapText(*box.font, body, kMaxTextWidth);
  int textW = 0;
  for (const std::string& line : box.lines) textW = std::max(textW, Canvas::Width(*box.font, line));
  const int buttonsW = 2 * kButtonMargin + box.Buttons() * kButtonW + (box.Buttons() - 1) * kButtonGap;
  box.w = std::max({kMinWidth, textW + 2 * kMargin, buttonsW});
  // A text taller than the screen is cut at its foot.
  box.h = std::min(MaxHeight(owner), static_cast<int>(box.lines.size()) * box.lineH + 2 * kMargin + kBar);
  int x = 0, y = 0;
  Place(owner, box.w, box.h, &x, &y);
  box.window = SDL_CreateWindow(title.c_str(), x, y, box.w, box.h, SDL_WINDOW_HIDDEN);
  if (!box.window) return ShowSdlBox(owner, text, caption, buttons);
  box.id = SDL_GetWindowID(box.window);
  if (owner) SDL_SetWindowModalFor(box.window, owner);
  // Typed text is not the box's; the game's pump starts it again.
  SDL_StopTextInput();
  SDL_ShowWindow(box.window);
  SDL_RaiseWindow(box.window);
  GiveInputFocus(box.window);
  Canvas shown;
  box.Draw(&shown);
  if (g_shownHook) {
    sdl_probe::ShownBox probe;
    SDL_GetWindowPosition(box.window, &probe.x, &probe.y);
    probe.w = shown.w;
    probe.h = shown.h;
    probe.pixels = shown.px;
    probe.title = SDL_GetWindowTitle(box.window);
    for (int i = 0; i < box.Buttons(); ++i) {
      const SDL_Rect r = box.Button(i);
      probe.buttons.push_back({r.x + r.w / 2, r.y + r.h / 2});
    }
    probe.textX = kMargin;
    probe.textY = kMargin;
    probe.lineHeight = box.lineH;
    probe.lines = box.lines;
    g_shownHook(probe);
  }
  std::vector<SDL_Event> kept;
  const int answer = Wait(box, &kept);
  SDL_DestroyWindow(box.window);
  // What the box's window still had queued goes with it; a quit that came
  // with its close is the box's own, when it was the last window.
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (EventWindowId(e) == box.id || IsInput(e.type) || (!owner && e.type == SDL_QUIT)) Drop(e);
    else kept.push_back(e);
  }
  if (owner) RaiseGameWindow();
  for (SDL_Event& k : kept) SDL_PushEvent(&k);
  return answer;
}

namespace sdl_probe {
void SetBoxShownHook(BoxShownHook hook) { g_shownHook = hook; }
}  // namespace sdl_probe

}  // namespace narv::platform

// The message box is a window of its own with a wait of its own: the text
// wrapped to the box's width above, the buttons in a bar below. While it
// waits, the input meant for other windows is dropped, as a modal box's
// owner hears none, and their other events are kept for the game's pump.
#include "platform/backend/sdl_message_box.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/box_lines.h"
#include "platform/backend/sdl_backend.h"
#include "platform/backend/x11_window.h"
#include "platform/backend/sdl_canvas.h"
#include "platform/services.h"
#include "platform/state/state.h"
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

std::vector<std::string> WrapText(Font& font, const std::string& text, int width) {
  return WrapBoxText(text, width, [&](char32_t c) { return font.Get(c).advance; });
}

struct Box {
  SDL_Window* window = nullptr;
  Uint32 id = 0;
  std::unique_ptr<Font> font;
  std::vector<std::string> lines;
  int lineH = 0;
  int w = 0, h = 0;
  bool withCancel = false;
  bool japanese = false;
  int pressed = -1;  // the button the mouse went down on
  int focused = 0;   // the button Enter and Space press
  bool spaceDown = false;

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
  const char* Label(int button) const { return button == 1 ? (japanese ? "キャンセル" : "Cancel") : "OK"; }
  int Answer(int button) const { return button == 1 ? kSvcCancel : kSvcOk; }
  int Escape() const { return withCancel ? kSvcCancel : kSvcOk; }
  // Tab and the arrow keys walk the buttons, round.
  void Move(int by) {
    focused = (focused + by + Buttons()) % Buttons();
    spaceDown = false;
    Draw();
  }

  void Draw(Canvas* out = nullptr) {
    Canvas c;
    if (!c.StartFor(window, kPaper)) return;
    int y = kMargin;
    for (const std::string& line : lines) {
      c.Text(*font, line, kMargin, y, 0, w, 0, h - kBar);
      y += lineH;
    }
    c.Fill(0, h - kBar, w, kBar, kFace);
    for (int i = 0; i < Buttons(); ++i) {
      const SDL_Rect r = Button(i);
      const bool down = pressed == i || (spaceDown && focused == i);
      c.Fill(r.x, r.y, r.w, r.h, down ? kPressed : kButton);
      c.Frame(r.x, r.y, r.w, r.h, i == focused ? kDefaultFrame : kFrame);
      if (i == focused) c.Frame(r.x + 1, r.y + 1, r.w - 2, r.h - 2, kDefaultFrame);  // the button Enter presses
      const int tw = Canvas::Width(*font, Label(i));
      c.Text(*font, Label(i), r.x + (r.w - tw) / 2, r.y + (r.h - font->Height()) / 2, r.x + 2, r.x + r.w - 2, r.y + 2,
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

// The window manager's frame around the box, as far as it can be known
// before the box shows: the owner's, which a window manager draws alike,
// and a title bar's worth where the owner has none.
struct Frame {
  int top = 0, left = 0, bottom = 0, right = 0;
};
Frame FrameGuess(SDL_Window* owner) {
  Frame f;
  if (owner && SDL_GetWindowBordersSize(owner, &f.top, &f.left, &f.bottom, &f.right) == 0 && f.top > 0) return f;
  return Frame{28, 4, 4, 4};
}

// Where the box goes: centred on the owner, else on the screen, and wholly
// on the owner's display, frame and all. A window manager puts either the
// frame's corner or the client area's where it was asked to, so the box
// keeps room for the frame on both sides.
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
  if (SDL_GetDisplayUsableBounds(display, &area) == 0 || SDL_GetDisplayBounds(display, &area) == 0) {
    const Frame f = FrameGuess(owner);
    const int across = f.left + f.right, down = f.top + f.bottom;
    *x = std::clamp(*x, area.x + f.left, std::max(area.x + f.left, area.x + area.w - w - across));
    *y = std::clamp(*y, area.y + f.top, std::max(area.y + f.top, area.y + area.h - h - down));
  }
}

int MaxHeight(SDL_Window* owner) {
  SDL_Rect area;
  const int display = owner ? std::max(0, SDL_GetWindowDisplayIndex(owner)) : 0;
  if (SDL_GetDisplayUsableBounds(display, &area) != 0 || area.h <= 0) return 600;
  return std::max(kBar + 2 * kMargin + kFontSize, area.h * 9 / 10);
}

// SDL shows its box from a process of its own: it forks from the thread
// that asks for the box (to run the box there, or a helper program), and
// waits for that child to end, through a close signal too, which our
// handler only notes. The child tells us its pid as it begins: a fork
// handler reports it through a pipe of ours, in a child of the asking
// thread alone, so a child another thread starts meanwhile is never taken
// for the box.
struct BoxChildReport {
  std::atomic<bool> armed{false};
  std::atomic<pthread_t> asker{};
  std::atomic<int> readEnd{-1}, writeEnd{-1};
};
BoxChildReport g_boxChild;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pthread_t>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "read in a child just forked");

// Runs in every child the program forks, before fork returns there.
void ReportBoxChild() {
  if (!g_boxChild.armed.load() || !pthread_equal(pthread_self(), g_boxChild.asker.load())) return;
  const pid_t self = getpid();
  const int out = g_boxChild.writeEnd.load();
  if (write(out, &self, sizeof self) != static_cast<ssize_t>(sizeof self)) {
    // Nobody to tell: the box goes on as SDL shows it.
  }
  close(out);
  close(g_boxChild.readEnd.load());
}

// The box's process: ended once a close signal has come, through a handle
// on that very process, so a pid the system has given again is never hit.
class BoxProcess {
 public:
  explicit BoxProcess(pid_t pid) : pid_(pid), handle_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {
    // Gone already (SDL has reaped it): nothing is ended. Only a kernel
    // without process handles leaves the pid to go by.
    byPid_ = handle_ < 0 && errno == ENOSYS;
  }
  ~BoxProcess() {
    if (handle_ >= 0) close(handle_);
  }
  BoxProcess(const BoxProcess&) = delete;
  BoxProcess& operator=(const BoxProcess&) = delete;
  void End() {
    if (handle_ >= 0) {
      syscall(SYS_pidfd_send_signal, handle_, SIGKILL, nullptr, 0);
    } else if (byPid_ && StillOurChild()) {
      kill(pid_, SIGKILL);
    }
  }

 private:
  // Without process handles (an older kernel): the pid still names a child
  // of ours, which SDL has not reaped.
  bool StillOurChild() const {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid_) + "/stat").c_str(), "r");
    if (!f) return false;
    char buf[512];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // "pid (name) state ppid ...": the name may hold anything but ends at
    // the last parenthesis.
    const char* close = std::strrchr(buf, ')');
    int ppid = 0;
    char state = 0;
    return close && std::sscanf(close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid();
  }
  pid_t pid_;
  int handle_;
  bool byPid_ = false;
};

// Shows SDL's box; meanwhile a watcher ends the box's process once a close
// signal has come.
bool ShowSdlBoxUntilClosed(const SDL_MessageBoxData& data, int* answer) {
  static const bool handlerSet = pthread_atfork(nullptr, nullptr, &ReportBoxChild) == 0;
  int ends[2] = {-1, -1};
  if (!handlerSet || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Nothing would tell the box's process apart: the box waits for its
    // answer alone.
    return SDL_ShowMessageBox(&data, answer) == 0;
  }
  g_boxChild.readEnd = ends[0];
  g_boxChild.writeEnd = ends[1];
  g_boxChild.asker = pthread_self();
  g_boxChild.armed = true;
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    std::vector<std::unique_ptr<BoxProcess>> boxes;
    while (!done.load()) {
      pollfd ready{ends[0], POLLIN, 0};
      if (poll(&ready, 1, 50) > 0) {
        pid_t pid = 0;
        while (read(ends[0], &pid, sizeof pid) == static_cast<ssize_t>(sizeof pid)) {
          boxes.push_back(std::make_unique<BoxProcess>(pid));
        }
      }
      if (CloseSignalled()) {
        for (const auto& box : boxes) box->End();
      }
    }
  });
  const bool shown = SDL_ShowMessageBox(&data, answer) == 0;
  g_boxChild.armed = false;
  done = true;
  watcher.join();
  close(ends[0]);
  close(ends[1]);
  g_boxChild.readEnd = g_boxChild.writeEnd = -1;
  return shown;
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
  const bool shown = ShowSdlBoxUntilClosed(data, &answer);
  // Closed without a button, or by a close signal: as Escape would.
  if (CloseSignalled() || (shown && answer < 0)) return withCancel ? kSvcCancel : kSvcOk;
  return shown ? answer : -1;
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
    if (e.type == SDL_SYSWMEVENT) {
      // Destroyed by another program: as its close box would.
      X11NoteEvent(e);
      kept->push_back(e);
      if (X11WindowGone(box.window)) return box.Escape();
      continue;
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
        switch (e.key.keysym.scancode) {
          case SDL_SCANCODE_RETURN:
          case SDL_SCANCODE_KP_ENTER:
            return box.Answer(box.focused);
          case SDL_SCANCODE_ESCAPE:
            return box.Escape();
          case SDL_SCANCODE_SPACE:
            // Space presses the button as the mouse does: it answers when
            // it is let go.
            box.spaceDown = true;
            box.Draw();
            break;
          case SDL_SCANCODE_TAB:
            box.Move((e.key.keysym.mod & KMOD_SHIFT) != 0 ? -1 : 1);
            break;
          case SDL_SCANCODE_LEFT:
          case SDL_SCANCODE_UP:
            box.Move(-1);
            break;
          case SDL_SCANCODE_RIGHT:
          case SDL_SCANCODE_DOWN:
            box.Move(1);
            break;
          default:
            break;
        }
        break;
      case SDL_KEYUP:
        if (e.key.keysym.scancode == SDL_SCANCODE_SPACE && box.spaceDown) return box.Answer(box.focused);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          box.pressed = box.ButtonAt(e.button.x, e.button.y);
          if (box.pressed >= 0) box.focused = box.pressed;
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
  // The buttons speak the language of the system's messages, as a
  // desktop's own boxes speak the desktop's.
  box.japanese = MessagesJapanese();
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
  X11WatchWindow(box.window);
  X11SetLegacyTitle(box.window, title);
  if (owner) {
    // Transient for the owner and modal: the window manager hands a click
    // on the blocked owner's window on to the box.
    SDL_SetWindowModalFor(box.window, owner);
    X11MarkModal(box.window);
  }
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
      probe.labels.push_back(box.Label(i));
    }
    probe.textX = kMargin;
    probe.textY = kMargin;
    probe.lineHeight = box.lineH;
    probe.lines = box.lines;
    g_shownHook(probe);
  }
  std::vector<SDL_Event> kept;
  const int answer = Wait(box, &kept);
  X11DestroyWindow(box.window);
  if (X11ConnectionLost()) return answer;
  // What the box's window still had queued goes with it; a quit that came
  // with its close is the box's own, when it was the last window.
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (EventWindowId(e) == box.id || IsInput(e.type) || (!owner && e.type == SDL_QUIT)) Drop(e);
    else kept.push_back(e);
  }
  if (owner) RaiseGameWindow();
  // The owner's focus changes held while the box waited are over: after
  // the box the owner is active as the window system has it now. Should
  // the focus come back to it later, that comes as an event of its own.
  const Uint32 ownerId = owner ? SDL_GetWindowID(owner) : 0;
  kept.erase(std::remove_if(kept.begin(), kept.end(),
                            [&](const SDL_Event& k) {
                              return ownerId != 0 && k.type == SDL_WINDOWEVENT && k.window.windowID == ownerId &&
                                     (k.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                                      k.window.event == SDL_WINDOWEVENT_FOCUS_LOST);
                            }),
             kept.end());
  for (SDL_Event& k : kept) SDL_PushEvent(&k);
  if (owner) {
    SDL_PumpEvents();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.timestamp = SDL_GetTicks();
    focus.window.windowID = ownerId;
    focus.window.event =
        SDL_GetKeyboardFocus() == owner ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
  }
  return answer;
}

namespace sdl_probe {
void SetBoxShownHook(BoxShownHook hook) { g_shownHook = hook; }
}  // namespace sdl_probe

}  // namespace narv::platform

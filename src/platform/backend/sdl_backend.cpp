// The windowed backend: an SDL window and renderer presenting the front
// buffer through a streaming texture, letterboxed into the client area, and
// SDL's events turned into the same input and window state the headless
// backend fills from its script.
#include "platform/backend/sdl_backend.h"

#include <SDL.h>
#include <png.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>

#include "platform/backend/backend.h"
#include "platform/backend/present.h"
#include "platform/backend/renderer_probe.h"
#include "platform/backend/sdl_message_box.h"
#include "platform/backend/x11_window.h"
#include "platform/input/dik_map.h"
#include "platform/input/pads.h"
#include "platform/services.h"
#include "platform/backend/debug_dialog.h"
#include "platform/state/state.h"

namespace narv::platform {
namespace {

constexpr int kGameIconId = 100;

class SdlBackend;
SdlBackend* g_active = nullptr;

// A hang-up, a termination or an interrupt asks the game to close, as the
// window's close box does, so it ends through its own shut-down and keeps
// its settings. The handler only notes it; the next pump acts on it, and
// the watcher of SDL's own box asks for it from a thread of its own: a
// lock-free atomic is both safe to set in a handler and shared between
// threads without a race.
std::atomic<bool> g_closeSignal{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets the flag");
constexpr int kCloseSignals[] = {SIGHUP, SIGTERM, SIGINT};
struct sigaction g_savedActions[std::size(kCloseSignals)];
bool g_signalsTaken = false;

void OnCloseSignal(int) { g_closeSignal.store(true); }

// A signal noted before the game window opened (while a box showed) is
// kept for the window's first pump; the window's close forgets it.
void TakeCloseSignals() {
  if (g_signalsTaken) return;
  struct sigaction a {};
  a.sa_handler = &OnCloseSignal;
  sigemptyset(&a.sa_mask);
  for (size_t i = 0; i < std::size(kCloseSignals); ++i) {
    // One the player was started with ignored (as under nohup) stays so.
    sigaction(kCloseSignals[i], nullptr, &g_savedActions[i]);
    if (g_savedActions[i].sa_handler != SIG_IGN) sigaction(kCloseSignals[i], &a, nullptr);
  }
  g_signalsTaken = true;
}

void GiveBackCloseSignals() {
  if (!g_signalsTaken) return;
  for (size_t i = 0; i < std::size(kCloseSignals); ++i) sigaction(kCloseSignals[i], &g_savedActions[i], nullptr);
  g_signalsTaken = false;
}

// Set before SDL's video starts, wherever it is first started.
void SetVideoHints() {
  // The window's surface is put on the screen by the window system itself,
  // not through an OpenGL texture: the software presentation would
  // otherwise run a software OpenGL as well.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The close signals are ours (TakeCloseSignals).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The click that brings a window to the front is a click in it too, as
  // the player meant it: on the game window and on a box's button alike.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
}

// A display named that could not be opened is named: the player set it,
// and it is that one that does not answer.
void SayNoDisplay() {
  std::vector<std::string> named;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) named.push_back(std::string("the display ") + v + " that " + name + " names");
  }
  if (named.empty()) {
    std::fprintf(stderr,
                 "narv-player: no display to open a window on (set DISPLAY or WAYLAND_DISPLAY, or "
                 "SDL_VIDEODRIVER=offscreen for a window nobody sees)\n");
  } else if (named.size() == 1) {
    std::fprintf(stderr, "narv-player: %s could not be opened (no server answers there, or it does not let "
                 "this user in)\n", named[0].c_str());
  } else {
    std::fprintf(stderr, "narv-player: neither %s nor %s could be opened\n", named[0].c_str(), named[1].c_str());
  }
}

// Whether a display is named at all. Without one SDL is not started: its
// Wayland attempt alone would print a line of its own.
bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

// SDL started on a real display. Without one SDL falls back to its
// offscreen driver: a window nobody sees, so a player would wait on
// nothing. Only when asked for.
bool OnADisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return !(driver && std::strcmp(driver, "offscreen") == 0 && !(asked && std::strcmp(asked, "offscreen") == 0));
}

int MouseBit(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
  }
}

// icon.png of the game folder, as an SDL surface; null when there is none.
SDL_Surface* LoadIconPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return nullptr;
  image.format = PNG_FORMAT_BGRA;
  if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024) {
    png_image_free(&image);
    return nullptr;
  }
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
                                                     static_cast<int>(image.height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surf) {
    png_image_free(&image);
    return nullptr;
  }
  if (!png_image_finish_read(&image, nullptr, surf->pixels, surf->pitch, nullptr)) {
    SDL_FreeSurface(surf);
    return nullptr;
  }
  return surf;
}

class SdlBackend final : public Backend {
 public:
  ~SdlBackend() override { Close(); }

  bool Open(PlatformState& s) override {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // Compositions longer than a short event's buffer arrive whole.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SetVideoHints();
    if (!DisplayNamed() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      SayNoDisplay();
      return false;
    }
    video_ = true;
    X11WatchConnection();
    if (!OnADisplay()) {
      SayNoDisplay();
      Close();
      return false;
    }
    pads_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;

    const int display = ChooseDisplay(s.options.displayIndex);
    if (!MakeWindow(s, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display))) {
      std::fprintf(stderr, "window: %s\n", SDL_GetError());
      Close();
      return false;
    }
    // The default mode takes the accelerated renderer where OpenGL runs on
    // a graphics card, else the software presentation of the software mode.
    // Where that cannot be asked apart, the accelerated renderer made here
    // is asked, and the window made again without OpenGL when it is a
    // rasteriser on the processor.
    const GlAnswer gl = s.options.hardware ? AskOpenGlApart() : GlAnswer::kPresentInSoftware;
    softPresent_ = gl == GlAnswer::kPresentInSoftware;
    if (!MakeRenderer(s)) {
      std::fprintf(stderr, "renderer: %s\n", SDL_GetError());
      Close();
      return false;
    }
    if (gl == GlAnswer::kNoAnswer && RasterisesOnTheProcessor(renderer_)) {
      int x = 0, y = 0;
      SDL_GetWindowPosition(window_, &x, &y);
      DropWindow();
      softPresent_ = true;
      if (!MakeWindow(s, x, y) || !MakeRenderer(s)) {
        std::fprintf(stderr, "window: %s\n", SDL_GetError());
        Close();
        return false;
      }
    }
    auto& w = s.window;
    SDL_ShowWindow(window_);
    X11SetLegacyTitle(window_, w.title);
    TakeCloseSignals();
    // Typed text is only wanted while a text input is active.
    SDL_StopTextInput();
    SDL_ShowCursor(s.extras.mouseVisible ? SDL_ENABLE : SDL_DISABLE);
    SDL_GetWindowPosition(window_, &w.x, &w.y);
    if (w.icon == kGameIconId) ApplyIcon();
    g_active = this;
    return true;
  }

  void Close() override {
    if (g_active == this) g_active = nullptr;
    if (state_) padReader_.Close(state_->input);
    DropWindow();
    GiveBackCloseSignals();
    g_closeSignal.store(false);
    if (pads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    // Past a lost connection SDL's video would wait on the server for good.
    if (video_) X11UnwatchConnection();
    if (video_ && !X11ConnectionLost()) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    pads_ = video_ = false;
    state_ = nullptr;
  }

  void Present(PlatformState& s, const PixelBuffer& front) override {
    if (!renderer_) return;
    if (!texture_ || textureW_ != front.Width() || textureH_ != front.Height()) {
      if (!MakeTexture(front.Width(), front.Height())) return;
    }
    SDL_UpdateTexture(texture_, nullptr, front.Data(), front.StrideBytes());
    Draw(s);
    SDL_RenderPresent(renderer_);
    ++presents_;
  }

  void Pump(PlatformState& s) override {
    state_ = &s;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(s, e);
    NoteCloseRequests(s);
    GoOnReturning(s);
    // Without always-run an inactive window waits here until it is active
    // again or goes away.
    // The debug dialog, which may hold the focus, still answers meanwhile.
    while (!s.extras.active && !s.extras.alwaysRun && !s.closed) {
      if (SDL_WaitEventTimeout(&e, 100)) Handle(s, e);
      DeliverDialogMessages();
      NoteCloseRequests(s);
    }
    // Outside the window the pointer sends no motion; it is read where it
    // is now, in the window's own coordinates.
    if (pointerOutside_ && !s.closed) {
      int x = 0, y = 0;
      if (!X11PointerInWindow(window_, &x, &y)) {
        int wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_GetWindowPosition(window_, &wx, &wy);
        x -= wx;
        y -= wy;
      }
      MouseAt(s, x, y);
    }
    padReader_.Poll(s.input);
    ReadTouches(s);
    if (s.input.textInputWanted != (SDL_IsTextInputActive() == SDL_TRUE)) {
      if (s.input.textInputWanted) SDL_StartTextInput();
      else SDL_StopTextInput();
    }
    // The candidate list of the input method opens beside the caret.
    if (s.input.textInputWanted && s.input.caretMoved) {
      s.input.caretMoved = false;
      const Letterbox box = WindowBox(s);
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      BufferToWindow(box, s.options.graphW, s.options.graphH, s.input.caretX, s.input.caretY, &x0, &y0);
      BufferToWindow(box, s.options.graphW, s.options.graphH, s.input.caretX + 2,
                     s.input.caretY + s.input.caretHeight, &x1, &y1);
      SDL_Rect r{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
      SDL_SetTextInputRect(&r);
    }
  }

  void WindowChanged(PlatformState& s, WindowChange what) override {
    if (!window_) return;
    auto& w = s.window;
    switch (what) {
      case WindowChange::kTitle:
        SDL_SetWindowTitle(window_, w.title.c_str());
        X11SetLegacyTitle(window_, w.title);
        break;
      case WindowChange::kSize:
        SDL_SetWindowSize(window_, ScaledWidth(s), ScaledHeight(s));
        break;
      case WindowChange::kPosition:
        SDL_SetWindowPosition(window_, w.x, w.y);
        break;
      case WindowChange::kMode:
        SDL_SetWindowFullscreen(window_, w.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
      case WindowChange::kStyle:
        // A borderless window is the start of a maximised one: its place
        // as a window is kept for the way back.
        if (w.style == 2) KeepPlace(s);
        SDL_SetWindowBordered(window_, w.style == 2 ? SDL_FALSE : SDL_TRUE);
        SDL_SetWindowResizable(window_, Resizable(s) ? SDL_TRUE : SDL_FALSE);
        if (w.style != 2 && !w.maximized) {
          ReturnToPlace(s);
          placeKept_ = false;
        }
        break;
      case WindowChange::kResizable:
        SDL_SetWindowResizable(window_, Resizable(s) ? SDL_TRUE : SDL_FALSE);
        break;
      case WindowChange::kIcon:
        if (w.icon == kGameIconId) ApplyIcon();
        break;
      case WindowChange::kCursor:
        SDL_ShowCursor(s.extras.mouseVisible ? SDL_ENABLE : SDL_DISABLE);
        break;
      case WindowChange::kMousePosition: {
        int wx = 0, wy = 0;
        BufferToWindow(WindowBox(s), s.options.graphW, s.options.graphH, s.input.mouseX, s.input.mouseY, &wx, &wy);
        SDL_WarpMouseInWindow(window_, wx, wy);
        break;
      }
      case WindowChange::kMaximize:
        if (w.maximized) {
          KeepPlace(s);
          SDL_MaximizeWindow(window_);
        } else {
          // Restored, the window goes back where it was before.
          SDL_RestoreWindow(window_);
          ReturnToPlace(s);
        }
        break;
      case WindowChange::kCursorConfine: {
        const SDL_Rect r{0, 0, w.confineW, w.confineH};
        SDL_SetWindowMouseRect(window_, w.cursorConfined ? &r : nullptr);
        break;
      }
    }
  }

  bool Headless() const override { return false; }

  int MessageBox(const char* text, const char* caption, int buttons) override {
    return ShowOwnMessageBox(window_, text, caption, buttons);
  }

  // ---- for the probes and the display queries ----
  SDL_Window* Window() const { return window_; }
  int Presents() const { return presents_; }
  bool ReadBack(std::vector<uint32_t>* pixels, int* w, int* h) {
    if (!renderer_ || !texture_ || !state_) return false;
    if (SDL_GetRendererOutputSize(renderer_, w, h) != 0) return false;
    Draw(*state_);
    pixels->assign(static_cast<size_t>(*w) * *h, 0);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->data(), *w * 4) != 0) return false;
    for (auto& p : *pixels) p &= 0xFFFFFF;
    return true;
  }

 private:
  static int ScaledWidth(const PlatformState& s) {
    return std::max(1, static_cast<int>(std::lround(s.options.graphW * s.window.scaleX)));
  }
  static int ScaledHeight(const PlatformState& s) {
    return std::max(1, static_cast<int>(std::lround(s.options.graphH * s.window.scaleY)));
  }
  // Style 7 is a normal, resizable window; a borderless one is resizable
  // only when the game allows it.
  static bool Resizable(const PlatformState& s) { return s.window.resizable || s.window.style != 2; }

  static int ChooseDisplay(int index) {
    const int count = SDL_GetNumVideoDisplays();
    if (count <= 0) return 0;
    if (index >= 0) return index < count ? index : 0;
    int mx = 0, my = 0;
    SDL_GetGlobalMouseState(&mx, &my);
    const SDL_Point p{mx, my};
    for (int i = 0; i < count; ++i) {
      SDL_Rect r;
      if (SDL_GetDisplayBounds(i, &r) == 0 && SDL_PointInRect(&p, &r)) return i;
    }
    return 0;
  }

  // The game window, hidden until its renderer is made: making an OpenGL
  // renderer may make the window again.
  bool MakeWindow(PlatformState& s, int x, int y) {
    const auto& w = s.window;
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (!w.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (w.style == 2) flags |= SDL_WINDOW_BORDERLESS;
    if (Resizable(s)) flags |= SDL_WINDOW_RESIZABLE;
    if (w.maximized) flags |= SDL_WINDOW_MAXIMIZED;
    window_ = SDL_CreateWindow(w.title.c_str(), x, y, ScaledWidth(s), ScaledHeight(s), flags);
    // Watched from its birth: another client may destroy it before it shows.
    X11WatchWindow(window_);
    windowId_ = window_ ? SDL_GetWindowID(window_) : 0;
    return window_ != nullptr;
  }

  void DropWindow() {
    const bool lost = X11ConnectionLost();
    if (texture_ && !lost) SDL_DestroyTexture(texture_);
    if (renderer_ && !lost) SDL_DestroyRenderer(renderer_);
    if (window_) X11DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    windowId_ = 0;
  }

  // The window's place as a window, kept while it is maximised or
  // borderless on the way there.
  void KeepPlace(const PlatformState& s) {
    if (placeKept_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0) return;
    placeKept_ = true;
    keptX_ = s.window.x;
    keptY_ = s.window.y;
  }

  void ReturnToPlace(PlatformState& s) {
    if (!placeKept_ || !s.window.windowed) return;
    s.window.x = keptX_;
    s.window.y = keptY_;
    SDL_SetWindowPosition(window_, keptX_, keptY_);
    // A window manager gives the frame back a moment later, and a place
    // asked for before SDL has heard the frame's size is off by it: once
    // the window has come to rest elsewhere, the place is asked for again.
    returning_ = kReturnPumps;
    restingPumps_ = 0;
    asksLeft_ = 3;
  }

  void GoOnReturning(PlatformState& s) {
    if (returning_ <= 0) return;
    --returning_;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    if (s.window.maximized || (x == keptX_ && y == keptY_) || asksLeft_ <= 0) {
      returning_ = 0;
      return;
    }
    restingPumps_ = (x == lastX_ && y == lastY_) ? restingPumps_ + 1 : 0;
    lastX_ = x;
    lastY_ = y;
    if (restingPumps_ < kRestingPumps) return;
    restingPumps_ = 0;
    --asksLeft_;
    s.window.x = keptX_;
    s.window.y = keptY_;
    SDL_SetWindowPosition(window_, keptX_, keptY_);
  }

  // A close signal, or the window destroyed by another program, closes the
  // game as the window's close box does.
  void NoteCloseRequests(PlatformState& s) {
    if (CloseRequested()) s.closed = true;
  }

  bool MakeRenderer(PlatformState& s) {
    renderer_ = softPresent_ ? nullptr : SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    state_ = &s;
    return renderer_ != nullptr && MakeTexture(s.options.graphW, s.options.graphH);
  }

  bool MakeTexture(int w, int h) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    textureW_ = texture_ ? w : 0;
    textureH_ = texture_ ? h : 0;
    return texture_ != nullptr;
  }

  Letterbox WindowBox(const PlatformState& s) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return FitLetterbox(s.options.graphW, s.options.graphH, w, h);
  }

  void Draw(const PlatformState& s) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const Letterbox box = FitLetterbox(textureW_, textureH_, ow, oh);
    bool nearest = box.wholeScale;
    if (!s.window.windowed) nearest = s.options.fullScreenScaling == 1;  // 0 smooth, 1 nearest
    SDL_SetTextureScaleMode(texture_, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect dst{box.x, box.y, box.w, box.h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  }

  void ApplyIcon() {
    SDL_Surface* icon = LoadIconPng(SvcExeFolder() + "/icon.png");
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }

  void HandleWindowEvent(PlatformState& s, const SDL_WindowEvent& e) {
    if (e.windowID != windowId_) return;
    auto& w = s.window;
    switch (e.event) {
      case SDL_WINDOWEVENT_CLOSE:
        s.closed = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        s.extras.active = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        s.extras.active = false;
        // Keys held while the focus went would otherwise stay down.
        s.input.ReleaseAll();
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The scale callers read is what the window shows now.
        w.scaleX = static_cast<double>(e.data1) / s.options.graphW;
        w.scaleY = static_cast<double>(e.data2) / s.options.graphH;
        break;
      case SDL_WINDOWEVENT_MOVED:
        // Only a window's own place is recorded; a maximised one's is the
        // screen's corner, and the way back must not go there.
        if (w.windowed && !w.maximized &&
            (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)) == 0) {
          w.x = e.data1;
          w.y = e.data2;
        }
        break;
      case SDL_WINDOWEVENT_ENTER:
        pointerOutside_ = false;
        break;
      case SDL_WINDOWEVENT_LEAVE:
        pointerOutside_ = true;
        break;
      case SDL_WINDOWEVENT_MAXIMIZED:
        w.maximized = true;
        if (s.extras.hook) s.extras.hook(DxGetMainWindowHandle(), kMsgSysCommand, kScMaximize, 0);
        break;
      case SDL_WINDOWEVENT_RESTORED:
        if (w.maximized) {
          w.maximized = false;
          if (s.extras.hook) s.extras.hook(DxGetMainWindowHandle(), kMsgSysCommand, kScRestore, 0);
        }
        break;
      default:
        break;
    }
  }

  // The fingers down now on the touch screens. A touch pad's fingers are
  // places on the pad, not on the screen, so they are left out.
  void ReadTouches(PlatformState& s) {
    auto& touches = s.input.touches;
    touches.clear();
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const Letterbox box = WindowBox(s);
    for (int d = 0, devices = SDL_GetNumTouchDevices(); d < devices; ++d) {
      const SDL_TouchID device = SDL_GetTouchDevice(d);
      if (SDL_GetTouchDeviceType(device) != SDL_TOUCH_DEVICE_DIRECT) continue;
      for (int f = 0, fingers = SDL_GetNumTouchFingers(device); f < fingers; ++f) {
        const SDL_Finger* finger = SDL_GetTouchFinger(device, f);
        if (!finger) continue;
        // Fingers come normalised to the window.
        TouchPoint t;
        t.id = static_cast<int>(finger->id);
        t.device = static_cast<int>(device);
        WindowToBuffer(box, s.options.graphW, s.options.graphH, static_cast<int>(std::floor(finger->x * w)),
                       static_cast<int>(std::floor(finger->y * h)), &t.x, &t.y);
        touches.push_back(t);
      }
    }
  }

  void MouseAt(PlatformState& s, int wx, int wy) {
    WindowToBuffer(WindowBox(s), s.options.graphW, s.options.graphH, wx, wy, &s.input.mouseX, &s.input.mouseY);
  }

  void Handle(PlatformState& s, const SDL_Event& e) {
    // The debug dialog's window has events of its own, never the game's.
    if (HandleDialogWindowEvent(e)) return;
    auto& in = s.input;
    switch (e.type) {
      case SDL_QUIT:
        s.closed = true;
        break;
      case SDL_WINDOWEVENT:
        HandleWindowEvent(s, e.window);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const int dik = DikFromScancode(e.key.keysym.scancode);
        if (dik == 0) break;
        if (e.type == SDL_KEYDOWN) in.KeyDown(dik);
        else in.KeyUp(dik);
        break;
      }
      case SDL_TEXTINPUT:
        in.typed += e.text.text;
        break;
      case SDL_TEXTEDITING:
        in.Compose(e.edit.text, e.edit.start, e.edit.length);
        break;
      case SDL_TEXTEDITING_EXT:
        in.Compose(e.editExt.text ? e.editExt.text : "", e.editExt.start, e.editExt.length);
        SDL_free(e.editExt.text);
        break;
      case SDL_MOUSEMOTION:
        MouseAt(s, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
        MouseAt(s, e.button.x, e.button.y);
        in.SetMouseButtons(in.mouseButtons | MouseBit(e.button.button));
        break;
      case SDL_MOUSEBUTTONUP:
        MouseAt(s, e.button.x, e.button.y);
        in.SetMouseButtons(in.mouseButtons & ~MouseBit(e.button.button));
        break;
      case SDL_MOUSEWHEEL:
        in.wheel += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        break;
      case SDL_CONTROLLERDEVICEADDED:
        padReader_.Added(e.cdevice.which, in);
        break;
      case SDL_JOYDEVICEADDED:
        // Controllers announce themselves twice; the controller event opens them.
        if (!SDL_IsGameController(e.jdevice.which)) padReader_.Added(e.jdevice.which, in);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_JOYDEVICEREMOVED:
        padReader_.Removed(e.jdevice.which, in);
        break;
      case SDL_SYSWMEVENT:
        X11NoteEvent(e);
        if (X11WindowGone(window_)) s.closed = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
        // The texture's pixels may be gone; the next present refills it.
        MakeTexture(textureW_, textureH_);
        break;
      case SDL_RENDER_DEVICE_RESET:
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = nullptr;
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        MakeRenderer(s);
        break;
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  Uint32 windowId_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
  bool video_ = false, pads_ = false;
  // Presented by SDL's software renderer onto the window's own surface.
  bool softPresent_ = false;
  bool placeKept_ = false;
  int keptX_ = 0, keptY_ = 0;
  static constexpr int kReturnPumps = 180, kRestingPumps = 5;
  int returning_ = 0, restingPumps_ = 0, asksLeft_ = 0, lastX_ = 0, lastY_ = 0;
  bool pointerOutside_ = false;
  PadReader padReader_;
  PlatformState* state_ = nullptr;
  int presents_ = 0;
};

bool PushEvent(SDL_Event& e) {
  if (!g_active) return false;
  e.common.timestamp = SDL_GetTicks();
  return SDL_PushEvent(&e) == 1;
}

}  // namespace

uint32_t ActiveWindowId() { return g_active && g_active->Window() ? SDL_GetWindowID(g_active->Window()) : 0; }

bool CloseSignalled() { return g_closeSignal.load(); }

bool CloseRequested() {
  return g_closeSignal.load() || X11ConnectionLost() || (g_active && X11WindowGone(g_active->Window()));
}

std::unique_ptr<Backend> MakeSdlBackend() { return std::make_unique<SdlBackend>(); }

int ShowWindowedMessageBox(const char* text, const char* caption, int buttons) {
  if (g_active && g_active->Window()) return ShowOwnMessageBox(g_active->Window(), text, caption, buttons);
  // Before the game window the display is held only while the box shows,
  // and the close signals are ours while it does.
  SetVideoHints();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
  X11WatchConnection();
  const bool took = !g_signalsTaken;
  TakeCloseSignals();
  const int answer = ShowOwnMessageBox(nullptr, text, caption, buttons);
  if (took) GiveBackCloseSignals();
  X11UnwatchConnection();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return answer;
}

bool StartSdlVideo() {
  static int started = -1;
  if (started < 0) {
    SetVideoHints();
    started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : 0;
    // Held for the process, as the video is.
    if (started == 1) X11WatchConnection();
  }
  return started == 1;
}

bool SdlHasDisplay() {
  if (DisplayNamed() && StartSdlVideo() && OnADisplay()) {
    // From here on the close signals are the player's: one that comes while
    // the start-up runs, before the window shows, is kept for the window's
    // first pump, so the shut-down still puts back what the start-up wrote.
    TakeCloseSignals();
    return true;
  }
  SayNoDisplay();
  return false;
}

int SdlWindowDisplay() {
  if (!g_active || !g_active->Window()) return 0;
  const int i = SDL_GetWindowDisplayIndex(g_active->Window());
  return i < 0 ? 0 : i;
}

void GiveInputFocus(SDL_Window* window) {
  // A window manager hands the focus over when asked by the raise; without
  // one nobody does, and the focus stays with the last window shown.
  SDL_SetWindowInputFocus(window);
}

void RaiseGameWindow() {
  if (!g_active || !g_active->Window()) return;
  SDL_RaiseWindow(g_active->Window());
  GiveInputFocus(g_active->Window());
}

bool SdlGameWindowRect(int* left, int* top, int* right, int* bottom) {
  if (!g_active || !g_active->Window()) return false;
  SDL_Window* w = g_active->Window();
  int x = 0, y = 0, cw = 0, ch = 0, bt = 0, bl = 0, bb = 0, br = 0;
  SDL_GetWindowPosition(w, &x, &y);
  SDL_GetWindowSize(w, &cw, &ch);
  if (SDL_GetWindowBordersSize(w, &bt, &bl, &bb, &br) != 0) bt = bl = bb = br = 0;
  *left = x - bl;
  *top = y - bt;
  *right = x + cw + br;
  *bottom = y + ch + bb;
  return true;
}

namespace sdl_probe {

bool PushKey(int scancode, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = ActiveWindowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
  return PushEvent(e);
}

bool PushTextInput(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = ActiveWindowId();
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return PushEvent(e);
}

bool PushTextEditing(const char* utf8, int start, int length, bool extended) {
  SDL_Event e{};
  if (extended) {
    e.type = SDL_TEXTEDITING_EXT;
    e.editExt.windowID = ActiveWindowId();
    e.editExt.text = SDL_strdup(utf8);
    e.editExt.start = start;
    e.editExt.length = length;
  } else {
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = ActiveWindowId();
    SDL_strlcpy(e.edit.text, utf8, sizeof e.edit.text);
    e.edit.start = start;
    e.edit.length = length;
  }
  if (PushEvent(e)) return true;
  if (extended) SDL_free(e.editExt.text);
  return false;
}

bool TextInputActive() { return SDL_IsTextInputActive() == SDL_TRUE; }

bool PushMouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = ActiveWindowId();
  e.motion.x = x;
  e.motion.y = y;
  return PushEvent(e);
}

bool PushMouseButton(int button, bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = ActiveWindowId();
  e.button.button = static_cast<Uint8>(button);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return PushEvent(e);
}

bool PushWheel(int notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = ActiveWindowId();
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return PushEvent(e);
}

bool PushFocus(bool gained) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = ActiveWindowId();
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  return PushEvent(e);
}

bool PushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return PushEvent(e);
}

bool WindowSize(int* w, int* h) {
  if (!g_active || !g_active->Window()) return false;
  SDL_GetWindowSize(g_active->Window(), w, h);
  return true;
}

bool ClientPosition(int* x, int* y) {
  if (!g_active || !g_active->Window()) return false;
  SDL_GetWindowPosition(g_active->Window(), x, y);
  return true;
}

bool WindowFlags(bool* fullscreen, bool* borderless, bool* resizable) {
  if (!g_active || !g_active->Window()) return false;
  const Uint32 f = SDL_GetWindowFlags(g_active->Window());
  *fullscreen = (f & SDL_WINDOW_FULLSCREEN) != 0;
  *borderless = (f & SDL_WINDOW_BORDERLESS) != 0;
  *resizable = (f & SDL_WINDOW_RESIZABLE) != 0;
  return true;
}

const char* WindowTitle() { return g_active && g_active->Window() ? SDL_GetWindowTitle(g_active->Window()) : ""; }

int PresentCount() { return g_active ? g_active->Presents() : 0; }

namespace {
SDL_Joystick* g_virtualPad = nullptr;
int g_virtualIndex = -1;
}  // namespace

bool AttachVirtualPad(bool controller) {
  if (!g_active || g_virtualPad) return false;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  if (controller) {
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    desc.button_mask = (1u << desc.nbuttons) - 1;
    desc.axis_mask = (1u << desc.naxes) - 1;
    desc.name = "Virtual controller";
  } else {
    desc.type = SDL_JOYSTICK_TYPE_ARCADE_STICK;
    desc.naxes = 2;
    desc.nbuttons = 4;
    desc.nhats = 1;
    desc.name = "Virtual joystick";
  }
  g_virtualIndex = SDL_JoystickAttachVirtualEx(&desc);
  if (g_virtualIndex < 0) return false;
  g_virtualPad = SDL_JoystickOpen(g_virtualIndex);
  return g_virtualPad != nullptr;
}

bool SetVirtualButton(int button, bool down) {
  return g_virtualPad && SDL_JoystickSetVirtualButton(g_virtualPad, button, down ? 1 : 0) == 0;
}

bool SetVirtualAxis(int axis, int value) {
  return g_virtualPad && SDL_JoystickSetVirtualAxis(g_virtualPad, axis, static_cast<Sint16>(value)) == 0;
}

bool SetVirtualHat(int value) {
  return g_virtualPad && SDL_JoystickSetVirtualHat(g_virtualPad, 0, static_cast<Uint8>(value)) == 0;
}

bool DetachVirtualPad() {
  if (!g_virtualPad) return false;
  SDL_JoystickClose(g_virtualPad);
  g_virtualPad = nullptr;
  const bool ok = SDL_JoystickDetachVirtual(g_virtualIndex) == 0;
  g_virtualIndex = -1;
  return ok;
}

bool ReadWindow(std::vector<uint32_t>* pixels, int* w, int* h) { return g_active && g_active->ReadBack(pixels, w, h); }

bool PresentsThroughOpenGl() {
  if (!g_active || !g_active->Window()) return false;
  SDL_Renderer* renderer = SDL_GetRenderer(g_active->Window());
  SDL_RendererInfo info{};
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
  if (std::strcmp(info.name, "software") != 0) return true;
  // SDL keeps the window surface of an accelerated framebuffer under this
  // name.
  return SDL_GetWindowData(g_active->Window(), "_SDL_WindowTextureData") != nullptr;
}

bool LegacyTitle(std::string* type, std::string* bytes) {
  return g_active && g_active->Window() && X11ReadLegacyTitle(g_active->Window(), type, bytes);
}

}  // namespace sdl_probe

}  // namespace narv::platform

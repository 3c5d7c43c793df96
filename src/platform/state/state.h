// The platform's global state. Everything here is main-thread state except
// the clock and the log.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/config.h"
#include "platform/dx.h"
#include "platform/state/devices.h"
#include "platform/state/front_buffer.h"
#include "platform/state/mask_screen.h"
#include "platform/state/pixel_buffer.h"
#include "platform/state/recorded_window.h"

namespace narv::platform {

class Backend;

struct Options {
  int graphW = 640, graphH = 480, colorBits = 32;
  int charCode = 65001;
  bool directInput = true;
  bool olderBackend = false;
  bool hardware = true;
  bool oldVolumeCurve = false;
  bool resizable = false, fitToWindow = false;
  int fullScreenScaling = 0;
  int displayIndex = 0;
  bool logEnabled = false;
};

struct DrawState {
  int blendMode = 0, blendParam = 255;
  int brightR = 255, brightG = 255, brightB = 255;
  // Light added on top of the brightness by image draws under the alpha
  // blend, 0..255 a channel (0 none).
  int lightR = 0, lightG = 0, lightB = 0;
  int sampling = 0;
  int target = kDxBackScreen;
  bool useMask = false;
};

struct WindowExtras {
  bool alwaysRun = true;
  bool mouseVisible = true;
  bool active = true;
  DxMessageHook hook = nullptr;
  int hookHandled = 0;
  void* dialog = nullptr;
};

struct PlatformState {
  EnvConfig env;
  Clock clock;
  Options options;
  DrawState draw;
  PlatformWindowState window;
  WindowExtras extras;
  InputDevices input;
  MaskScreen maskScreen;

  bool started = false;   // between DxInit and DxEnd
  bool closed = false;    // the window is gone (sticky)
  bool headless = true;
  std::unique_ptr<Backend> backend;
  std::shared_ptr<PixelBuffer> back;
  FrontBuffer front;
  // Where the back buffer was drawn on since it was last cleared.
  DrawnArea backDrawn;
  int framesPresented = 0;
  bool backDrawsLeftOut = false;  // DxSetBackBufferDrawsLeftOut
  int64_t presentedAtMicros = 0;  // the clock when the last frame was presented
  std::function<void(int frame)> presentHook;  // tests: after each presented frame
  std::thread::id mainThread = std::this_thread::get_id();

  void (*restoreCallback)() = nullptr;
  int pendingReset = 0;  // 1 soft, 2 hard

  // The modal waits open now, the innermost last; when the innermost last
  // had input from the script (or began); the wait a headless run ended.
  std::vector<std::string> modalWaits;
  int64_t modalInputAtMicros = 0;
  std::string abandonedWait;

  PlatformMessageBox lastBox;
  // The text last put on the clipboard (the only clipboard of a headless run).
  std::string clipboard;
  std::function<void(int)> exitHook;
  std::function<void()> initHook;
  // A headless restart's stand-in program and the last process it started.
  std::string restartProgram;
  int restartedChild = -1;
};

// Never destroyed at exit: destructors of other globals (the sound
// manager's) still call into the platform while the program ends, in an
// order between files that nothing fixes.
extern PlatformState* g_state;
PlatformState& CreateState();
// Inline: every draw and setter asks for it, hundreds of times a frame.
inline PlatformState& State() { return g_state ? *g_state : CreateState(); }
void ResetState();
// Whether the system's own messages speak Japanese now, so that the buttons
// of a message box speak the language of its text. Any thread may set it.
void SetMessagesJapanese(bool japanese);
bool MessagesJapanese();
bool OnMainThread();

}  // namespace narv::platform

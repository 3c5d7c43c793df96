// Options, start, end and the message pump.
#include <algorithm>
#include <cstdio>

#include "platform/audio/mixer.h"
#include "platform/backend/backend.h"
#include "platform/backend/sdl_backend.h"
#include "platform/core/shutdown_hooks.h"
#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "platform/gfx/masking.h"
#include "platform/movies/movie.h"
#include "platform/services.h"
#include "platform/backend/debug_dialog.h"
#include "platform/state/state.h"
#include "platform/input/input_script.h"

using narv::platform::State;

namespace narv::platform {
namespace {
bool MakeBuffers(PlatformState& s) {
  s.back = PixelBuffer::Create(s.options.graphW, s.options.graphH, false);
  s.front = PixelBuffer::Create(s.options.graphW, s.options.graphH, false);
  // Fresh pixels are black: the first clear has nothing to clear.
  s.backDrawn.None();
  return s.back && s.front;
}
}  // namespace

}  // namespace narv::platform

int DxSetLogEnabled(int on) noexcept {
  State().options.logEnabled = on != 0;
  return 0;
}

int DxSetCharCodeFormat(int cp) noexcept {
  // Narrow strings are always UTF-8 here.
  return cp == 65001 ? 0 : -1;
}

int DxSetUseDirectInput(int on) noexcept {
  State().options.directInput = on != 0;
  return 0;
}

int DxSelectGraphicsBackend(int older) noexcept {
  State().options.olderBackend = older != 0;
  return 0;
}

int DxSetUseHardwareRendering(int on) noexcept {
  State().options.hardware = on != 0;
  return 0;
}

int DxIsHardwareRendering() noexcept { return State().options.hardware ? 1 : 0; }

int DxSetVolumeCurve(int old) noexcept {
  State().options.oldVolumeCurve = old != 0;
  return 0;
}

int DxSetGraphMode(int w, int h, int bits, int hz) noexcept {
  using narv::platform::kMaxImageSide;
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return -1;
  if (bits != 16 && bits != 32) return -1;
  auto& s = State();
  s.options.graphW = w;
  s.options.graphH = h;
  s.options.colorBits = bits;
  if (s.started) {
    auto back = narv::platform::PixelBuffer::Create(w, h, false);
    auto front = narv::platform::PixelBuffer::Create(w, h, false);
    if (!back || !front) return -1;
    s.back = std::move(back);
    s.front = std::move(front);
    s.backDrawn.None();
    s.draw.target = kDxBackScreen;
    if (s.backend) s.backend->WindowChanged(s, narv::platform::WindowChange::kSize);
  }
  return 0;
}

int DxGetGraphMode(int* w, int* h, int* bits) noexcept {
  const auto& o = State().options;
  if (w) *w = o.graphW;
  if (h) *h = o.graphH;
  if (bits) *bits = o.colorBits;
  return 0;
}

int DxSetWindowResizable(int allow, int fit) noexcept {
  auto& s = State();
  s.options.resizable = allow != 0;
  s.options.fitToWindow = fit != 0;
  s.window.resizable = allow != 0;
  if (s.backend) s.backend->WindowChanged(s, narv::platform::WindowChange::kResizable);
  return 0;
}

int DxSetFullScreenScalingMode(int mode, int reserved) noexcept {
  State().options.fullScreenScaling = mode;
  return 0;
}

int DxGetDisplayCount() noexcept {
  // The monitor list answers SDL's displays, or the one fixed desktop of a
  // headless run.
  const size_t count = SvcMonitorRects().size();
  return count > 0 ? static_cast<int>(count) : -1;
}

int DxSetDisplayIndex(int i) noexcept {
  if (i < -1) return -1;
  State().options.displayIndex = i;
  return 0;
}

int DxInit() noexcept {
  using namespace narv::platform;
  try {
    auto& s = State();
    if (s.started) return 0;
    s.mainThread = std::this_thread::get_id();
    s.closed = false;
    // The player never falls back to a headless run: a game nobody sees
    // would play on. Headless runs ask for it.
    std::unique_ptr<Backend> backend = WantHeadless(s.env) ? MakeHeadlessBackend() : MakeSdlBackend();
    if (!backend || !MakeBuffers(s)) return -1;
    if (!backend->Open(s)) return -1;
    s.headless = backend->Headless();
    s.backend = std::move(backend);
    s.window.open = true;
    s.started = true;
    audio::TheMixer().Start(!s.headless);
    if (s.initHook) s.initHook();
    if (!s.env.inputScript.empty() && !ActiveInputScript().Loaded()) {
      std::string err;
      if (!ActiveInputScript().LoadFile(s.env.inputScript, &err)) {
        std::fprintf(stderr, "input script: %s\n", err.c_str());
      }
    }
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxCheckDisplay() noexcept {
  using namespace narv::platform;
  try {
    return WantHeadless(State().env) || SdlHasDisplay() ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int DxEnd() noexcept {
  using namespace narv::platform;
  auto& s = State();
  if (!s.started) return 0;
  RunShutdownHooks();
  audio::TheMixer().Stop();
  if (s.backend) s.backend->Close();
  s.backend.reset();
  s.started = false;
  s.window.open = false;
  return 0;
}

int DxProcessMessages() noexcept {
  using namespace narv::platform;
  auto& s = State();
  if (!s.started || s.closed) return -1;
  if (s.pendingReset != 0) {
    if (s.pendingReset == 2) {
      SpoilLoadedImagesForReset();
      LoseMasksForReset();
    }
    s.pendingReset = 0;
    if (s.restoreCallback) s.restoreCallback();
  }
  s.backend->Pump(s);
  DeliverDialogMessages();
  // Each pump moves virtual time on a little, so a busy wait on the clock ends.
  if (OnMainThread()) s.clock.Advance(100);
  // Movies move on to the present first, so their sound is there when the
  // mixer renders the time that passed.
  AdvanceMovies();
  // Without a device the mixer follows the clock: once a frame it renders
  // the time that has passed.
  audio::TheMixer().Lock();
  return s.closed ? -1 : 0;
}

int DxGetDisplayChangeCloseFlag() noexcept { return State().closed ? 1 : 0; }

int DxSetGraphicsRestoreCallback(void (*fn)()) noexcept {
  State().restoreCallback = fn;
  return 0;
}

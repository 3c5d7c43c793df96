// Draw targets, the drawing state, clears, flips and boxes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/state/backend_interface.h"
#include "platform/dx.h"
#include "platform/gfx/compositor.h"
#include "platform/gfx/png_writer.h"
#include "platform/state/state.h"

using namespace narv::platform;

namespace {
// NARV_FRAME_DUMP=dir[:every] saves presented frames for a look afterwards.
void DumpFrameIfAsked(const FrontBuffer& presented, int frame) {
  static const char* env = std::getenv("NARV_FRAME_DUMP");
  if (!env || !*env) return;
  std::string dir = env;
  int every = 1;
  if (auto colon = dir.rfind(':'); colon != std::string::npos) {
    every = std::max(1, std::atoi(dir.c_str() + colon + 1));
    dir.resize(colon);
  }
  if (frame % every != 0) return;
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%06d.png", frame);
  const PixelBuffer& front = *presented;
  SavePng(front, 0, 0, front.Width(), front.Height(), (dir + name).c_str(), 1);
}
}  // namespace

int DxSetDrawScreen(int target) noexcept {
  auto& s = State();
  if (target == kDxBackScreen) {
    s.draw.target = target;
    return 0;
  }
  const ImageRecord* img = Images().Get(target);
  if (!img || !img->drawable) return -1;
  s.draw.target = target;
  return 0;
}

int DxGetDrawScreen() noexcept { return State().draw.target; }

int DxClearDrawScreen() noexcept {
  auto& s = State();
  if (s.back && TargetIsBackBuffer()) {
    if (s.backDrawsLeftOut) return 0;
    // A frame loop clears every pass: a back buffer that holds the presented
    // frame hands it to the front instead of copying it there, and only what
    // was drawn on the buffer since its last clear is cleared.
    s.front.TradeWith(s.back, s.backDrawn);
    const DrawnArea& a = s.backDrawn;
    const int x1 = std::max(a.x1, 0), x2 = std::min(a.x2, s.back->Width());
    const int y1 = std::max(a.y1, 0), y2 = std::min(a.y2, s.back->Height());
    if (x1 < x2 && y1 < y2) {
      if (x1 == 0 && x2 == s.back->Width()) {
        std::memset(s.back->Row(y1), 0, static_cast<size_t>(s.back->StrideBytes()) * (y2 - y1));
      } else {
        for (int y = y1; y < y2; ++y) std::fill(s.back->Row(y) + x1, s.back->Row(y) + x2, 0u);
      }
    }
    s.backDrawn.None();
    return 0;
  }
  const Surface t = CurrentTarget();
  if (!t) return -1;
  for (int y = 0; y < t.h; ++y) std::fill_n(t.buffer->Row(t.y + y) + t.x, t.w, 0u);
  return 0;
}

int DxFlipScreen() noexcept {
  auto& s = State();
  if (!s.started || !s.back || !s.front) return -1;
  s.front.PresentLater(s.back, s.backDrawn);
  ++s.framesPresented;
  s.presentedAtMicros = s.clock.Micros();
  // The headless backend shows nothing, so the copy waits for a reader.
  if (s.backend && !s.backend->Headless()) s.backend->Present(s, *s.front);
  DumpFrameIfAsked(s.front, s.framesPresented);
  if (s.presentHook) s.presentHook(s.framesPresented);
  return 0;
}

int DxSetBackBufferDrawsLeftOut(int on) noexcept {
  State().backDrawsLeftOut = on != 0;
  return 0;
}

int DxSetDrawBlendMode(int mode, int param) noexcept {
  auto& d = State().draw;
  d.blendParam = std::clamp(param, 0, 255);
  if (!IsKnownBlendMode(mode)) {
    d.blendMode = kBlendNone;
    return -1;
  }
  d.blendMode = mode;
  return 0;
}

int DxGetDrawBlendMode(int* mode, int* param) noexcept {
  const auto& d = State().draw;
  if (mode) *mode = d.blendMode;
  if (param) *param = d.blendParam;
  return 0;
}

int DxSetDrawBright(int r, int g, int b) noexcept {
  auto& d = State().draw;
  d.brightR = std::clamp(r, 0, 255);
  d.brightG = std::clamp(g, 0, 255);
  d.brightB = std::clamp(b, 0, 255);
  return 0;
}

int DxSetDrawLight(int r, int g, int b) noexcept {
  auto& d = State().draw;
  d.lightR = std::clamp(r, 0, 255);
  d.lightG = std::clamp(g, 0, 255);
  d.lightB = std::clamp(b, 0, 255);
  return 0;
}

int DxGetDrawBright(int* r, int* g, int* b) noexcept {
  const auto& d = State().draw;
  if (r) *r = d.brightR;
  if (g) *g = d.brightG;
  if (b) *b = d.brightB;
  return 0;
}

int DxSetDrawMode(int mode) noexcept {
  // 1 and any larger value mean bilinear: callers pass a raw data byte.
  State().draw.sampling = mode <= 0 ? 0 : 1;
  return 0;
}

int DxGetDrawMode() noexcept { return State().draw.sampling; }

unsigned DxGetColor(int r, int g, int b) noexcept {
  return (static_cast<unsigned>(std::clamp(r, 0, 255)) << 16) |
         (static_cast<unsigned>(std::clamp(g, 0, 255)) << 8) | static_cast<unsigned>(std::clamp(b, 0, 255));
}

int DxDrawBox(int x1, int y1, int x2, int y2, unsigned col, int fill) noexcept {
  if (BackBufferDrawLeftOut()) return 0;
  const Surface t = CurrentTargetMarkedByDraw();
  if (!t) return -1;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const uint32_t c = BrightenedColor(col);
  // A box may span the whole int range: its size is taken wide.
  if (fill || int64_t{x2} - x1 <= 2 || int64_t{y2} - y1 <= 2) {
    FillSolid(t, x1, y1, x2, y2, c);
    return 0;
  }
  // Four edges that never overlap, so blended outlines stay even.
  FillSolid(t, x1, y1, x2, y1 + 1, c);
  FillSolid(t, x1, y2 - 1, x2, y2, c);
  FillSolid(t, x1, y1 + 1, x1 + 1, y2 - 1, c);
  FillSolid(t, x2 - 1, y1 + 1, x2, y2 - 1, c);
  return 0;
}

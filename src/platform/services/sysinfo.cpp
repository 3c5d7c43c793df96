/*
 * Answers questions about the system: language, displays, cursor and memory. Display queries go to
 * SDL when a real display is available and otherwise fall back to the desktop size held in the
 * platform state's environment. Memory figures come from the kernel's text files under /proc,
 * except that available memory is a fixed or test-set value in headless runs.
 */
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend/sdl_backend.h"
#include "platform/services.h"
#include "platform/state/state.h"
#include "platform/testing.h"

using narv::platform::State;

namespace {
// Only the prefix is compared, so "ja" and "ja_JP.UTF-8" both match.
bool StartsWithJa(const char* v) { return v && v[0] == 'j' && v[1] == 'a'; }

// Headless runs answer the fixed desktop of their environment; windowed runs
// ask SDL, whose video subsystem these queries may start on their own.
bool RealDisplay() {
  const auto& s = State();
  const bool headless = s.started ? s.headless : narv::platform::WantHeadless(s.env);
  // The order matters: a headless run must stop before SDL video is started, and displays can be
  // counted only after it.
  return !headless && narv::platform::StartSdlVideo() && SDL_GetNumVideoDisplays() > 0;
}

// SDL gives a width and height, SvcRect holds edges: x 1920 with width 1280 becomes left 1920,
// right 3200.
SvcRect ToRect(const SDL_Rect& r) { return SvcRect{r.x, r.y, r.x + r.w, r.y + r.h}; }
}  // namespace

std::string SvcSystemLanguageName() noexcept {
  const auto& env = State().env;
  if (!env.lang.empty()) return StartsWithJa(env.lang.c_str()) ? "Japanese" : "English";
  // This is the POSIX order of precedence. The first variable that is not empty decides, so
  // LC_ALL=C gives English even when LANG is Japanese.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return StartsWithJa(v) ? "Japanese" : "English";
  }
  return "English";
}

int SvcDesktopColorDepth() noexcept {
  SDL_DisplayMode mode;
  // A 24-bit X desktop stores 32 bits a pixel: only a 2-byte mode is 16.
  if (RealDisplay() && SDL_GetDesktopDisplayMode(0, &mode) == 0 && SDL_BYTESPERPIXEL(mode.format) == 2) return 16;
  return 32;
}

bool SvcCursorScreenPos(int* x, int* y) noexcept {
  if (RealDisplay()) {
    int mx = 0, my = 0;
    SDL_GetGlobalMouseState(&mx, &my);
    if (x) *x = mx;
    if (y) *y = my;
    return true;
  }
  const auto& env = State().env;
  // With no real display the cursor is reported at the centre of the desktop.
  if (x) *x = env.desktopW / 2;
  if (y) *y = env.desktopH / 2;
  return true;
}

SvcRect SvcMonitorRectAt(int x, int y) noexcept {
  if (RealDisplay()) {
    // The monitor holding the point, else the first one, as the system's
    // nearest-monitor lookup would answer for a point off every screen.
    const SDL_Point p{x, y};
    SDL_Rect r;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      // The right and bottom edges are outside the rectangle, so with a 1920-wide first monitor, x
      // = 1920 already belongs to the one beside it.
      if (SDL_GetDisplayBounds(i, &r) == 0 && SDL_PointInRect(&p, &r)) return ToRect(r);
    }
    if (SDL_GetDisplayBounds(0, &r) == 0) return ToRect(r);
  }
  const auto& env = State().env;
  return SvcRect{0, 0, env.desktopW, env.desktopH};
}

std::vector<SvcRect> SvcMonitorRects() noexcept {
  try {
    if (RealDisplay()) {
      std::vector<SvcRect> out;
      SDL_Rect r;
      for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        if (SDL_GetDisplayBounds(i, &r) == 0) out.push_back(ToRect(r));
      }
      if (!out.empty()) return out;
    }
    // Reached when there is no display or none gave its bounds, so the list still holds one
    // rectangle.
    return {SvcMonitorRectAt(0, 0)};
  } catch (...) {
    return {};
  }
}

// Usable bounds leave out areas the desktop reserves, such as panels, and belong to the display
// SdlWindowDisplay names. The fallback is the whole desktop.
void SvcFullScreenClientSize(int* w, int* h) noexcept {
  SDL_Rect r;
  if (RealDisplay() && SDL_GetDisplayUsableBounds(narv::platform::SdlWindowDisplay(), &r) == 0) {
    if (w) *w = r.w;
    if (h) *h = r.h;
    return;
  }
  const auto& env = State().env;
  if (w) *w = env.desktopW;
  if (h) *h = env.desktopH;
}

namespace {
constexpr uint64_t kHeadlessAvailableMemory = uint64_t{8} << 30;
// Zero means no test value is set, so a test cannot simulate zero bytes available.
std::atomic<uint64_t> g_testAvailableMemory{0};
}  // namespace

void PlatformTest_SetAvailableMemory(uint64_t bytes) { g_testAvailableMemory = bytes; }

uint64_t SvcAvailablePhysicalMemory() noexcept {
  const auto& s = State();
  const bool headless = s.started ? s.headless : narv::platform::WantHeadless(s.env);
  if (headless) {
    // Read once into a local, so the value tested is the value returned even if another thread
    // changes it.
    const uint64_t set = g_testAvailableMemory;
    return set ? set : kHeadlessAvailableMemory;
  }
  // "MemAvailable:   123456 kB" in the kernel's memory figures.
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  uint64_t kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long v;
    if (std::sscanf(line, "MemAvailable: %llu kB", &v) == 1) {
      kb = v;
      break;
    }
  }
  std::fclose(f);
  // The kernel's kB are 1024 bytes: 123456 becomes 126418944. If no line matched, the result is 0,
  // the same as when the file cannot be opened.
  return kb * 1024;
}

uint64_t SvcProcessWorkingSet() noexcept {
  // "VmRSS:   123456 kB" in the process's own status.
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  uint64_t kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long v;
    // The space in the format matches any run of blanks, including the tab and padding the kernel
    // puts before the number.
    if (std::sscanf(line, "VmRSS: %llu kB", &v) == 1) {
      kb = v;
      break;
    }
  }
  std::fclose(f);
  return kb * 1024;
}

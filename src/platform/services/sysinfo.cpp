#include <cstdlib>
#include <string>

#include "platform/core/state.h"
#include "platform/services.h"

using narv::platform::State;

namespace {
bool StartsWithJa(const char* v) { return v && v[0] == 'j' && v[1] == 'a'; }
}  // namespace

std::string SvcSystemLanguageName() noexcept {
  const auto& env = State().env;
  if (!env.lang.empty()) return StartsWithJa(env.lang.c_str()) ? "Japanese" : "English";
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return StartsWithJa(v) ? "Japanese" : "English";
  }
  return "English";
}

int SvcDesktopColorDepth() noexcept { return 32; }

bool SvcCursorScreenPos(int* x, int* y) noexcept {
  const auto& env = State().env;
  if (x) *x = env.desktopW / 2;
  if (y) *y = env.desktopH / 2;
  return true;
}

SvcRect SvcMonitorRectAt(int, int) noexcept {
  const auto& env = State().env;
  return SvcRect{0, 0, env.desktopW, env.desktopH};
}

std::vector<SvcRect> SvcMonitorRects() noexcept {
  try {
    return {SvcMonitorRectAt(0, 0)};
  } catch (...) {
    return {};
  }
}

void SvcFullScreenClientSize(int* w, int* h) noexcept {
  const auto& env = State().env;
  if (w) *w = env.desktopW;
  if (h) *h = env.desktopH;
}

int SvcOsPlatformId() noexcept { return 2; }

/*
 * Reads the NARV_ environment variables into an EnvConfig, where an unset one leaves the field's
 * default, and decides from the result whether the run is headless.
 */
#include "platform/core/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace narv::platform {
namespace {
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}
}  // namespace

EnvConfig ReadEnvConfig() {
  EnvConfig c;
  const std::string backend = Env("NARV_BACKEND");
  if (backend == "headless") c.backend = BackendChoice::kHeadless;
  else if (backend == "sdl") c.backend = BackendChoice::kSdl;
  const std::string clock = Env("NARV_CLOCK");
  if (!clock.empty()) {
    c.clockGiven = true;
    // Any text but "real" picks the virtual clock, a misspelt word included.
    c.virtualClock = clock != "real";
  }
  const std::string screen = Env("NARV_SCREEN");
  int w = 0, h = 0;
  // Both numbers must be there and in 1..16384, or both defaults stay: "1280x720" is taken,
  // "1280x" yields one number and is not.
  if (std::sscanf(screen.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384) {
    c.desktopW = w;
    c.desktopH = h;
  }
  c.lang = Env("NARV_LANG");
  c.inputScript = Env("NARV_INPUT_SCRIPT");
  const std::string maxBytes = Env("NARV_HTTP_MAX_BYTES");
  if (!maxBytes.empty()) {
    char* end = nullptr;
    const long long v = std::strtoll(maxBytes.c_str(), &end, 10);
    // The number must end the text: "64M" stops at the M and leaves the default.
    if (end && *end == '\0' && v > 0) c.httpMaxResponseBytes = v;
  }
  return c;
}

bool WantHeadless(const EnvConfig& c) {
  switch (c.backend) {
    case BackendChoice::kHeadless: return true;
    case BackendChoice::kSdl: return false;
    case BackendChoice::kAuto: return false;  // the player: a window, or no game
  }
  return true;
}

}  // namespace narv::platform

// Environment settings read once per platform start.
#pragma once

#include <cstdint>
#include <string>

namespace narv::platform {

enum class BackendChoice { kAuto, kHeadless, kSdl };

struct EnvConfig {
  BackendChoice backend = BackendChoice::kAuto;
  bool virtualClock = true;      // only meaningful for headless runs
  bool clockGiven = false;       // NARV_CLOCK was set
  int desktopW = 1920, desktopH = 1080;
  std::string lang;              // NARV_LANG, may be empty
  std::string inputScript;       // NARV_INPUT_SCRIPT
  // NARV_HTTP_MAX_BYTES: the largest HTTP response body a request accepts.
  int64_t httpMaxResponseBytes = int64_t{64} << 20;
};

EnvConfig ReadEnvConfig();

// Whether this run is headless: only when asked for.
bool WantHeadless(const EnvConfig& c);

}  // namespace narv::platform

// Feeds arbitrary text to the Game.ini reader, and what it read back through
// the writer's text and the reader again. Nothing may crash or read out of
// bounds, and the written form must read as the values it was written from.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/game_ini.h"
#include "shell/shell_globals.h"
#include "state/run_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const narv::GameIniCore core = narv::ParseGameIni(text);
  // One-character values are all the file keeps of the flags.
  if (core.softMode < 0 || core.softMode > 9 || core.soundMode < 0 || core.soundMode > 9) return 0;
  narv::g_RunSettings.softMode = core.softMode;
  narv::g_RunSettings.windowMode = core.windowMode;
  narv::g_RunSettings.soundMode = core.soundMode;
  const narv::GameIniCore again = narv::ParseGameIni(narv::FormatGameIni(core.startMarker, 0));
  if (again.startMarker != core.startMarker || again.softMode != core.softMode ||
      again.soundMode != core.soundMode) {
    __builtin_trap();
  }
  return 0;
}

// Feeds arbitrary text to the headless runner's input-script parser.
// Nothing may crash or read out of bounds, and a refused script says why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  narv::platform::InputScript script;
  std::string error;
  const bool ok = script.Parse(std::string(reinterpret_cast<const char*>(data), size), &error);
  if (!ok && error.empty()) __builtin_trap();
  narv::platform::KeyCodeFromName(std::string(reinterpret_cast<const char*>(data), size < 16 ? size : 16));
  return 0;
}

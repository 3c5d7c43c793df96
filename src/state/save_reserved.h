// The values a save holds that nothing in the running game reads, a slice of
// SystemState. The save library (narv_save) owns it: a load takes them from
// the file and the next save writes them back as they came, so a save passes
// through this program without losing them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace narv {

struct SaveReserved {
  std::array<uint8_t, 2> reservedBytes{};
  int32_t reservedInt = 0;
  int32_t reservedInt121 = 0;
  int32_t reservedInt137 = 0;
  std::array<std::string, 3> reservedTexts;
  std::string reservedText138;
};

}  // namespace narv

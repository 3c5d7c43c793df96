/*
 * Gives the record its built-in defaults, so lookups work before any load, and holds the shared
 * record that loads overwrite.
 */
#include "data/basic_data.h"

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/scrambler.h"

namespace narv {
namespace {
constexpr int8_t kDefaultOptionBytes[35] = {32, 8, 8, 1, 60, 1, 0, 3, 0, 0, 0, 6, 6, 0, 0,     4, 4, 1,
                                            0,  1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
constexpr int16_t kDefaultSettings[21] = {0, 1, 1, 2, 2, 4, 4, 8, 8, 16, 16, 32, 32, 64, 64, 10000, 640, 480, 318, 0, 0};

// Both bands, 13000 to 18999 and 24500 to 30499, fit int16_t for non-negative draws.
int16_t DrawEditMarker() {
  if (RuntimeRand() % 10 <= 4) return static_cast<int16_t>(24500 + RuntimeRand() % 6000);
  return static_cast<int16_t>(13000 + RuntimeRand() % 6000);
}
}  // namespace

BasicDataRecord g_BasicData;
// Stays 0 until a load succeeds; the constructor's draw is not copied here.
int g_EditMarker = 0;

BasicDataRecord::BasicDataRecord()
    : optionBytes(std::begin(kDefaultOptionBytes), std::end(kDefaultOptionBytes)),
      strings(13),
      settings(std::begin(kDefaultSettings), std::end(kDefaultSettings)) {
  strings[kStringTitle] = LocalizeMessage("新規ゲーム名");
  // The table fills indexes 0 to 20, so this lands at kSettingEditMarker.
  settings.push_back(DrawEditMarker());
}

// The static fallback keeps the returned reference valid past the end.
const std::string& BasicDataRecord::String(size_t i) const {
  static const std::string empty;
  return i < strings.size() ? strings[i] : empty;
}

const char* BasicDataRecord::LocaleName() const { return CurrentLocaleName(); }

}  // namespace narv

// The basic data of Game.dat: option bytes, strings and numbered 16-bit
// settings, with the data version that switches old behaviour everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace narv {

struct BasicDataRecord {
  std::vector<int8_t> optionBytes;  // at least 35
  std::vector<std::string> strings;  // at least 13
  std::vector<int16_t> settings;     // at least 22
  int textIsUtf8 = -1;               // -1 before the first read

  BasicDataRecord();  // the defaults; setting 21 draws from the run-time generator

  // Option byte, string and setting by index; past the end 0 or empty.
  int Option(size_t i) const { return i < optionBytes.size() ? optionBytes[i] : 0; }
  const std::string& String(size_t i) const;
  int Setting(size_t i) const { return i < settings.size() ? settings[i] : 0; }
  // The editor version that wrote the game data (setting 15).
  int DataVersion() const { return Setting(15); }
  // The locale of strings that are not UTF-8 (the row the last read chose).
  const char* LocaleName() const;

  // Reads the file: 1 when it was read, 0 when it was missing or damaged.
  // `allowBoxes` allows its message boxes. Entries the file does not reach
  // keep their values; a failed read changes nothing.
  int Load(const std::string& path, bool allowBoxes);
  // The same over the file's bytes (for readers that have them in memory).
  int LoadBytes(const std::string& path, std::vector<uint8_t> bytes, bool allowBoxes);
};

extern BasicDataRecord g_BasicData;
// Setting 21 of the last successful read; the common-event loader compares it.
extern int g_EditMarker;

// This program's own version in hundredths, compared with setting 18.
inline constexpr int kEngineVersion = 318;

}  // namespace narv

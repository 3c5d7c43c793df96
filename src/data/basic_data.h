// The basic data of Game.dat: option bytes, strings and numbered 16-bit
// settings, with the data version that switches old behaviour everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace narv {

// The option bytes, strings and numbered settings this program reads by
// meaning; readers use these names rather than the numbers.
inline constexpr size_t kOptionTileSize = 0;      // 16, 32, 40 or 48 pixels
inline constexpr size_t kOptionUsesMidi = 3;      // 1: the MIDI player is loaded
inline constexpr size_t kOptionFrameRate = 4;     // frames per second
inline constexpr size_t kOptionMidiDevice = 6;    // 0 the player's device, else the other one
inline constexpr size_t kOptionHeroPatterns = 7;  // animation patterns per direction: 3 or 5
inline constexpr size_t kOptionWholeTileSteps = 8;  // 1: characters step by whole tiles
inline constexpr size_t kOptionCollision = 9;     // 1 sets the hero's flag
inline constexpr size_t kOptionGlyphSetting = 14;  // 0 antialiased message glyphs, 1 plain, 2 plain with an edge
inline constexpr size_t kOptionRaisedA = 15;      // 15 and 16 are raised to 4 at start-up
inline constexpr size_t kOptionRaisedB = 16;
inline constexpr size_t kOptionLocaleRow = 17;    // locale row of text that is not UTF-8
inline constexpr size_t kOptionSmoothDrawing = 18;  // the sampling mode of scaled drawing
inline constexpr size_t kOptionRunsInactive = 19;   // 1: the game runs while its window is inactive
inline constexpr size_t kOptionLanguage = 20;     // 0 Japanese, 1 English, with locale row 1
inline constexpr size_t kOptionScreenSize = 21;   // 0: 20 x 15 tiles, else settings 16 and 17

inline constexpr size_t kStringTitle = 0;
inline constexpr size_t kStringHeroGraphic = 7;
inline constexpr size_t kStringTitleSuffix = 8;

inline constexpr size_t kSettingDataVersion = 15;
inline constexpr size_t kSettingWidth = 16;
inline constexpr size_t kSettingHeight = 17;
inline constexpr size_t kSettingEditorVersion = 18;
inline constexpr size_t kSettingEditMarker = 21;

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
  // The editor version that wrote the game data.
  int DataVersion() const { return Setting(kSettingDataVersion); }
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

// Strings of save data as the current game reads them.
#pragma once

#include <string>

#include "data/save_stream.h"

namespace narv {

// Reads a save string (a count of `countBytes` that includes the zero, then
// the bytes) and converts it for the save being read: from the locale row's
// code page when the save is not UTF-8 (escapes kept byte for byte), then,
// for saves older than format 125, through the escape upgrade. False (with
// the reader's error raised) when it does not fit into the save data.
bool ReadSaveText(SaveReader& in, std::string* out, int countBytes);

// The save format from which texts carry the current escape form.
inline constexpr int kSaveFormatCurrentEscapes = 125;

// The rewrite of older control escapes into the current form; the message
// subsystem installs it. Without one, texts pass unchanged.
class LegacyEscapeUpgrade {
 public:
  virtual ~LegacyEscapeUpgrade() = default;
  virtual std::string Upgrade(const std::string& text);
};
LegacyEscapeUpgrade& CurrentLegacyEscapeUpgrade();
// Installs the upgrade (null puts the default back); the caller keeps it
// alive while it is installed.
void SetLegacyEscapeUpgrade(LegacyEscapeUpgrade* upgrade);

}  // namespace narv

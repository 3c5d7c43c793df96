/*
 * Turns a stored save string into current text in a fixed order: read the bytes, convert them to
 * UTF-8 if needed, then pass old escapes through the one upgrade object installed for the whole
 * process.
 */
#include "data/save_text.h"

#include "data/data_file.h"
#include "data/text_helpers.h"

namespace narv {
namespace {
LegacyEscapeUpgrade g_NoUpgrade;
LegacyEscapeUpgrade* g_Upgrade = &g_NoUpgrade;
}  // namespace

std::string LegacyEscapeUpgrade::Upgrade(const std::string& text) { return text; }

LegacyEscapeUpgrade& CurrentLegacyEscapeUpgrade() { return *g_Upgrade; }
void SetLegacyEscapeUpgrade(LegacyEscapeUpgrade* upgrade) { g_Upgrade = upgrade ? upgrade : &g_NoUpgrade; }

bool ReadSaveText(SaveReader& in, std::string* out, int countBytes) {
  std::string text;
  // `out` is assigned only at the end, so a failed read leaves the caller's string untouched.
  if (!in.ReadString(&text, countBytes)) {
    in.Fail();
    return false;
  }
  if (!in.TextIsUtf8()) text = CodePageToUtf8KeepEscapes(text.c_str(), CurrentLocaleName());
  // Runs after the conversion, so an upgrade works on converted text, not on code page bytes.
  if (in.FormatVersion() < kSaveFormatCurrentEscapes) text = CurrentLegacyEscapeUpgrade().Upgrade(text);
  *out = std::move(text);
  return true;
}

}  // namespace narv

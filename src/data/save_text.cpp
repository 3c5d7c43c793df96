#include "data/save_text.h"

#include "data/data_file.h"
#include "data/text_helpers.h"

namespace narv {
namespace {
std::function<std::string(const std::string&)>& Upgrade() {
  static std::function<std::string(const std::string&)> upgrade;
  return upgrade;
}
}  // namespace

void SetLegacyEscapeUpgrade(std::function<std::string(const std::string&)> upgrade) {
  Upgrade() = std::move(upgrade);
}

bool ReadSaveText(std::string* out, int countBytes) {
  std::string text;
  if (!SaveDataStream::ReadString(&text, countBytes)) {
    g_SaveError = 1;
    return false;
  }
  if (!g_SaveTextIsUtf8) text = CodePageToUtf8KeepEscapes(text.c_str(), CurrentLocaleName());
  if (g_SaveFormatVersion < kSaveFormatCurrentEscapes && Upgrade()) text = Upgrade()(text);
  *out = std::move(text);
  return true;
}

}  // namespace narv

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

bool ReadSaveText(SaveReader& in, std::string* out, int countBytes) {
  std::string text;
  if (!in.ReadString(&text, countBytes)) {
    in.Fail();
    return false;
  }
  if (!in.TextIsUtf8()) text = CodePageToUtf8KeepEscapes(text.c_str(), CurrentLocaleName());
  if (in.FormatVersion() < kSaveFormatCurrentEscapes && Upgrade()) text = Upgrade()(text);
  *out = std::move(text);
  return true;
}

}  // namespace narv

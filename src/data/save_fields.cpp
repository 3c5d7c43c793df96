#include "data/save_fields.h"

#include <utility>

#include "data/data_file.h"
#include "data/save_text.h"
#include "data/text_helpers.h"

namespace narv {
namespace {

// A text that does not fit fails the reader: the fields after it cannot be
// found.
bool ReadStored(SaveReader& in, std::string& text, int countBytes) {
  if (in.ReadString(&text, countBytes)) return true;
  in.Fail();
  return false;
}

// A stored text in UTF-8: as stored in a UTF-8 save, otherwise from the
// locale row's code page, its control escapes kept byte for byte or not.
bool ConvertedText(SaveReader& in, std::string& out, int countBytes, bool keepEscapes) {
  std::string stored;
  if (!ReadStored(in, stored, countBytes)) return false;
  if (in.TextIsUtf8()) {
    out = std::move(stored);
  } else {
    out = keepEscapes ? CodePageToUtf8KeepEscapes(stored.c_str(), CurrentLocaleName())
                      : CodePageToUtf8(stored.c_str(), CurrentLocaleName());
  }
  return true;
}

}  // namespace

bool SaveFieldReader::TextFrom(std::string& text, bool (*read)(SaveReader&, std::string&, int), int countBytes) {
  if (kept_) {
    if (kept_->nextText_ >= kept_->texts_.size()) return false;
    text = kept_->texts_[kept_->nextText_++];
    return true;
  }
  if (!read(*in_, text, countBytes)) return false;
  if (keep_) keep_->texts_.push_back(text);
  return true;
}

bool SaveFieldReader::Text(std::string& text, int countBytes) {
  return TextFrom(
      text, [](SaveReader& in, std::string& out, int n) { return ConvertedText(in, out, n, true); }, countBytes);
}

bool SaveFieldReader::UpgradedText(std::string& text, int countBytes) {
  return TextFrom(
      text, [](SaveReader& in, std::string& out, int n) { return ReadSaveText(in, &out, n); }, countBytes);
}

bool SaveFieldReader::FileName(std::string& text, int countBytes) {
  return TextFrom(
      text, [](SaveReader& in, std::string& out, int n) { return ConvertedText(in, out, n, false); }, countBytes);
}

}  // namespace narv

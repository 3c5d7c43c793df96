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

}  // namespace

bool SaveFieldReader::Text(std::string& text, int countBytes) {
  std::string stored;
  if (!ReadStored(in_, stored, countBytes)) return false;
  text = in_.TextIsUtf8() ? std::move(stored) : CodePageToUtf8KeepEscapes(stored.c_str(), CurrentLocaleName());
  return true;
}

bool SaveFieldReader::UpgradedText(std::string& text, int countBytes) { return ReadSaveText(in_, &text, countBytes); }

bool SaveFieldReader::FileName(std::string& text, int countBytes) {
  std::string stored;
  if (!ReadStored(in_, stored, countBytes)) return false;
  text = in_.TextIsUtf8() ? std::move(stored) : CodePageToUtf8(stored.c_str(), CurrentLocaleName());
  return true;
}

}  // namespace narv

// Database types as CSV files: every value quoted or plain, one line per row,
// the first line naming the fields.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/data_report.h"
#include "data/database.h"
#include "data/text_helpers.h"
#include "platform/services_write.h"

namespace narv {

namespace {
constexpr const char* kReadErrorCaption = "読み込みエラー";
constexpr const char* kMissingCsv = "データファイル %s がありません";
constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr uint8_t kEscapeByte = 1;

// Decimal text as far as it goes: leading blanks and a sign, then digits;
// no digits gives 0. Values past the int range stop at its ends.
int32_t ParseCsvInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) break;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Length of the display escape at `pos`: its length byte plus one, within
// the text and at least the escape byte itself.
size_t EscapeLength(const std::string& text, size_t pos) {
  const size_t length = pos + 1 < text.size() ? static_cast<uint8_t>(text[pos + 1]) + size_t{1} : 1;
  return std::min(std::max<size_t>(length, 1), text.size() - pos);
}

// Quotes inside the text are doubled, the form the importer reads back as
// one quote; display escapes are copied whole, as the importer reads them.
void AppendQuotedText(std::string& out, const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<uint8_t>(text[i]) == kEscapeByte) {
      const size_t take = EscapeLength(text, i);
      out.append(text, i, take);
      i += take;
      continue;
    }
    if (text[i] == '"') out += '"';
    out += text[i++];
  }
}

// Where the values of one ParseCsv go.
struct CsvSink {
  Database& db;
  int type;
  bool convert;  // the text is in the game's code page

  // A value for field k of row r: ints by their decimal text, strings as
  // they are (converted when the text is not UTF-8); fields past the type
  // and fields without storage take nothing.
  void Store(int row, int field, const std::string& value) const {
    if (field >= db.GetFieldCount(type)) return;
    if (db.IsIntField(type, field)) {
      db.SetInt(type, row, field, ParseCsvInt(value));
    } else if (db.GetStringPtr(type, row, field)) {
      db.SetString(type, row, field, convert ? CodePageToUtf8KeepEscapes(value.c_str(), CurrentLocaleName()) : value);
    }
  }
};
}  // namespace

std::string Database::BuildCsv(int type, int first, int count) const {
  std::string out = kBom;
  const int fields = GetFieldCount(type);
  for (int k = 0; k < fields; ++k) {
    out += '"';
    out += GetFieldName(type, k);
    out += "\",";
  }
  out += "\r\n";
  const DbTable* table = type >= 0 && type < static_cast<int>(tables.size()) ? &tables[type] : nullptr;
  for (int r = first; table && r < first + count; ++r) {
    for (int k = 0; k < fields; ++k) {
      const int32_t entry = table->slots[static_cast<size_t>(k)];
      if (IsStringSlot(entry)) {
        out += '"';
        AppendQuotedText(out, GetString(type, r, k));
        out += "\",";
      } else {
        // A field without storage still takes its place (an empty value),
        // so the values after it stay under their own field names.
        if (IsIntSlot(entry)) out += std::to_string(GetInt(type, r, k));
        out += ',';
      }
    }
    out += "\r\n";
  }
  return out;
}

bool Database::ExportCsv(const std::string& path, int type, int first, int count) const {
  const std::string text = BuildCsv(type, first, count);
  return SvcWriteFileAtomic(path.c_str(), text.data(), text.size());
}

int Database::ParseCsv(const std::string& source, int type, int first, int maxRows, bool store) {
  if (maxRows <= 0) return 0;
  // Everything after a zero byte is ignored.
  const std::string text = source.substr(0, source.find('\0'));
  size_t pos = 0;
  bool convert = false;
  if (text.compare(0, 3, kBom) == 0) {
    pos = 3;
  } else {
    convert = !IsValidUtf8(text.c_str());
  }
  const size_t headerEnd = text.find('\n', pos);
  if (headerEnd == std::string::npos) return 0;
  pos = headerEnd + 1;

  enum class State { kBetween, kQuoted, kUnquoted, kAfterQuote };
  const CsvSink sink{*this, type, convert};
  State state = State::kBetween;
  int row = first, field = 0, done = 0;
  std::string value;
  auto storeValue = [&] {
    if (store) sink.Store(row, field, value);
    value.clear();
  };
  while (pos < text.size()) {
    const char c = text[pos];
    if (static_cast<uint8_t>(c) == kEscapeByte) {
      // A display escape is copied whole, whatever bytes it holds.
      const size_t take = EscapeLength(text, pos);
      if (state != State::kAfterQuote) {
        if (state == State::kBetween) state = State::kUnquoted;
        value.append(text, pos, take);
      }
      pos += take;
      continue;
    }
    ++pos;
    switch (c) {
      case '\r':
        break;
      case '"':
        if (state == State::kBetween) {
          state = State::kQuoted;
        } else if (state == State::kQuoted) {
          if (pos < text.size() && text[pos] == '"') {
            value += '"';
            ++pos;
          } else {
            storeValue();
            state = State::kAfterQuote;
          }
        }
        break;
      case ',':
        if (state == State::kQuoted) {
          value += ',';
        } else {
          if (state != State::kAfterQuote) storeValue();
          ++field;
          state = State::kBetween;
        }
        break;
      case '\n':
        if (state == State::kQuoted) {
          value += "\r\n";
          break;
        }
        if (state == State::kUnquoted) storeValue();
        ++row;
        ++done;
        value.clear();
        field = 0;
        state = State::kBetween;
        if (done >= maxRows) return maxRows;
        break;
      default:
        if (state == State::kBetween) state = State::kUnquoted;
        if (state != State::kAfterQuote) value += c;
        break;
    }
  }
  // A last line without its line break still holds a row; its open value
  // is kept rather than lost.
  if (state == State::kUnquoted || state == State::kQuoted) storeValue();
  return row - first + 1 - (state == State::kBetween && field == 0 ? 1 : 0);
}

int Database::ImportCsv(const std::string& path, int type, int first, int maxRows, bool store) {
  std::vector<uint8_t> bytes;
  if (ReadGameFileWhole(path.c_str(), &bytes) != DataFileOpen::kOpened) {
    ReportError(true, LocalizeMessage(kReadErrorCaption), FormatMessageText(LocalizeMessage(kMissingCsv), path.c_str()),
                CurrentEventLocation());
    return 0;
  }
  const std::string text(bytes.begin(), bytes.end());
  std::vector<uint8_t>().swap(bytes);  // only the text is kept while parsing
  return ParseCsv(text, type, first, maxRows, store);
}

}  // namespace narv

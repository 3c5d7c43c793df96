#include "catalogue/message_catalogue.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "catalogue/message_table.h"
#include "platform/services.h"
#include "platform/services_files.h"

namespace narv {

int g_MessageLanguage = 1;

void ResetMessageLanguage() { g_MessageLanguage = 1; }

namespace {

constexpr char kErrorString[] = "<ERROR STRING>";
constexpr char16_t kErrorStringW[] = u"<ERROR STRING>";
constexpr int kNoLanguage = -1;

// The rows in the order of their keys, sorted once: the rows never change,
// so the narrow lookup needs no table per language. Among rows with one
// key the later comes later.
const std::vector<uint32_t>& RowsByKey() {
  static const std::vector<uint32_t> order = [] {
    const std::span<const MessageRow> rows = MessageRows();
    std::vector<uint32_t> o(rows.size());
    for (uint32_t i = 0; i < o.size(); ++i) o[i] = i;
    std::stable_sort(o.begin(), o.end(), [&](uint32_t a, uint32_t b) { return rows[a].key < rows[b].key; });
    return o;
  }();
  return order;
}

// The last row with this key, which replaces the earlier ones; null when
// no row has it.
const MessageRow* FindRow(std::string_view key) {
  const std::span<const MessageRow> rows = MessageRows();
  const std::vector<uint32_t>& order = RowsByKey();
  auto it = std::upper_bound(order.begin(), order.end(), key,
                             [&](std::string_view k, uint32_t i) { return k < rows[i].key; });
  if (it == order.begin() || rows[*(it - 1)].key != key) return nullptr;
  return &rows[*(it - 1)];
}

// The wide lookup's table, keyed by the Japanese text and built for one
// language.
template <class Text>
struct LookupTable {
  std::map<std::string_view, Text, std::less<>> texts;
  int builtFor = kNoLanguage;

  // Rebuilds the table when the message language has changed since the last
  // build. Later rows replace earlier ones with the same key.
  template <class MakeText>
  void Refresh(MakeText make) {
    const int language = g_MessageLanguage;
    if (builtFor == language) return;
    texts.clear();
    builtFor = language;
    if (language != 0 && language != 1) return;
    for (const MessageRow& row : MessageRows()) {
      texts.insert_or_assign(row.key, make(language == 0 ? row.key : row.english));
    }
  }

  const Text* Find(std::string_view key) const {
    auto it = texts.find(key);
    return it == texts.end() ? nullptr : &it->second;
  }
};

// The wide table, shared by every thread. It owns its converted texts,
// which is why its answers die with the next rebuild.
struct SharedTables {
  std::mutex lock;
  LookupTable<std::u16string> wide;
};

// Never destroyed: the download thread may still look texts up while the
// process exits.
SharedTables& Tables() {
  static SharedTables* tables = new SharedTables;
  return *tables;
}

// The result ring of LocalizeMessage. Each thread has its own, so lookups on
// the download thread neither overwrite nor shorten the lifetime of texts
// the main thread holds, and the other way round. Each slot is a buffer
// sized once for the longest text of the table, so a slot's address never
// changes: a caller that keeps a text too long reads a newer text, never
// freed memory.
class ResultRing {
 public:
  static constexpr int kSlots = 30;

  const char* Store(std::string_view text) {
    if (!slots_[0]) Create();
    position_ = (position_ + 1) % kSlots;
    char* slot = slots_[position_].get();
    const size_t length = std::min(text.size(), slotSize_ - 1);
    std::copy_n(text.data(), length, slot);
    slot[length] = '\0';
    return slot;
  }

  void Reset() {
    position_ = 0;
    for (auto& slot : slots_) {
      if (slot) slot[0] = '\0';
    }
  }

 private:
  void Create() {
    size_t longest = 0;
    for (const MessageRow& row : MessageRows()) {
      longest = std::max({longest, row.key.size(), row.english.size()});
    }
    slotSize_ = longest + 1;
    for (auto& slot : slots_) {
      slot = std::make_unique<char[]>(slotSize_);
      slot[0] = '\0';
    }
  }

  std::array<std::unique_ptr<char[]>, kSlots> slots_;
  size_t slotSize_ = 0;
  int position_ = 0;
};

ResultRing& Ring() {
  thread_local ResultRing ring;
  return ring;
}

}  // namespace

void ResetMessageCatalogue() {
  SharedTables& tables = Tables();
  {
    std::lock_guard guard(tables.lock);
    tables.wide = {};
  }
  Ring().Reset();
  ResetMessageLanguage();
}

const char* LocalizeMessage(std::string_view key) {
  // Only the two languages have texts.
  const int language = g_MessageLanguage;
  if (language != 0 && language != 1) return kErrorString;
  const MessageRow* row = FindRow(key);
  if (!row) return kErrorString;
  // A box shows the texts it is given in the language they were answered in.
  SvcSetMessageLanguageJapanese(language == 0);
  return Ring().Store(language == 0 ? row->key : row->english);
}

const char16_t* LocalizeMessageW(std::string_view key) {
  SharedTables& tables = Tables();
  std::lock_guard guard(tables.lock);
  tables.wide.Refresh([](std::string_view row) { return SvcToWide(65001, row); });
  const std::u16string* found = tables.wide.Find(key);
  if (!found) return kErrorStringW;
  SvcSetMessageLanguageJapanese(tables.wide.builtFor == 0);
  return found->c_str();
}

}  // namespace narv

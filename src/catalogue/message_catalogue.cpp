#include "catalogue/message_catalogue.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "catalogue/message_table.h"
#include "platform/services_files.h"

namespace narv {

int g_MessageLanguage = 1;

void ResetMessageLanguage() { g_MessageLanguage = 1; }

namespace {

constexpr char kErrorString[] = "<ERROR STRING>";
constexpr char16_t kErrorStringW[] = u"<ERROR STRING>";
constexpr int kNoLanguage = -1;

// One lookup's table, keyed by the Japanese text and built for one language.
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

// Both tables, shared by every thread. The narrow one holds views of the
// constant rows; the wide one owns its converted texts, which is why its
// answers die with the next rebuild.
struct SharedTables {
  std::mutex lock;
  LookupTable<std::string_view> narrow;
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
    tables.narrow = {};
    tables.wide = {};
  }
  Ring().Reset();
  ResetMessageLanguage();
}

const char* LocalizeMessage(std::string_view key) {
  SharedTables& tables = Tables();
  std::string_view text;
  {
    std::lock_guard guard(tables.lock);
    tables.narrow.Refresh([](std::string_view row) { return row; });
    const std::string_view* found = tables.narrow.Find(key);
    if (!found) return kErrorString;
    text = *found;  // a view of the constant rows, valid after the lock
  }
  return Ring().Store(text);
}

const char16_t* LocalizeMessageW(std::string_view key) {
  SharedTables& tables = Tables();
  std::lock_guard guard(tables.lock);
  tables.wide.Refresh([](std::string_view row) { return SvcToWide(65001, row); });
  const std::u16string* found = tables.wide.Find(key);
  return found ? found->c_str() : kErrorStringW;
}

}  // namespace narv

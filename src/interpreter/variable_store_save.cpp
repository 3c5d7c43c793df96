// The variable store's record in save data, with the random seed in front.
#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

#include "data/game_database.h"
#include "data/save_fields.h"
#include "data/save_text.h"
#include "interpreter/variable_store.h"

namespace narv {
namespace {
// Saves from this format on count their strings in int32, older ones in int16.
constexpr int kSaveFormatWideStringCounts = 111;
constexpr int32_t kMaxSets = 9'999;
// Every variable ID of the sets' range names one of these, unchecked.
constexpr size_t kSetsAddressed = 10;
constexpr int32_t kMaxCommonAreas = 10'000;
constexpr int kCommonSelfIntCount = 100;
constexpr int kCommonSelfStringCount = 5;

int32_t Size(size_t n) { return static_cast<int32_t>(n); }

// A count of the store's lists, of items of at least `itemSize` bytes each.
// Read, it is refused (false, the reader's error untouched) when negative or
// above `max`, and fails the reader when it or its items cannot fit into the
// rest of the save, so nothing is allocated for a damaged count.
template <typename S>
bool StoreCount(S& s, int32_t& n, int64_t itemSize, int32_t max = INT32_MAX) {
  if (!s.I32(n)) return false;
  if constexpr (S::kReading) {
    if (n < 0 || n > max) return false;
    if (!s.Holds(static_cast<int64_t>(n) * itemSize)) {
      s.Fail();
      return false;
    }
  }
  return true;
}

// The values of one self-variable area or map event: a byte count, then the
// values; read, the area takes exactly the saved count.
template <typename S, typename Area>
bool AreaFields(S& s, Area& area, int countBytes) {
  uint8_t n = static_cast<uint8_t>(area.size());
  if (!s.U8(n)) return false;
  if constexpr (S::kReading) area.resize(n);
  for (auto& v : area) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
      if (!s.UpgradedText(v, countBytes)) return false;
    } else if (!s.I32(v)) {
      return false;
    }
  }
  return true;
}

// Every field of the store's record in the order of the file. The reader
// keeps what the running game needs beyond the save: every set the IDs
// address, at least one self-variable area per common event now loaded.
template <typename S, typename Store>
bool StoreFields(S& s, Store& store, bool live) {
  constexpr bool kReading = S::kReading;
  // Saves from format 111 on count their strings in int32, older ones in
  // int16.
  const int countBytes = s.From(kSaveFormatWideStringCounts) ? 4 : 2;
  if constexpr (kReading) {
    int32_t seed = 0;
    if (!s.I32(seed)) return false;
    if (live) CurrentVariableServices().Random(2, seed);
  } else {
    // Mode 1 answers the seed and sets a seed of 0 from the tick count first.
    s.I32(CurrentVariableServices().Random(1, 0).value_or(0));
  }

  // Map self variables: exactly those of the save.
  int32_t maps = Size(store.MapSelfVariables.size());
  if (!StoreCount(s, maps, 4)) return false;
  if constexpr (kReading) store.MapSelfVariables.resize(static_cast<size_t>(maps));
  for (auto& events : store.MapSelfVariables) {
    int32_t eventCount = Size(events.size());
    if (!StoreCount(s, eventCount, 1)) return false;
    if constexpr (kReading) events.resize(static_cast<size_t>(eventCount));
    for (auto& slots : events) {
      if constexpr (kReading) slots.clear();
      if (!AreaFields(s, slots, countBytes)) return false;
    }
  }

  // Int sets keep at least the length the current data gives them.
  int32_t sets = Size(store.VariableSets.size());
  if (!StoreCount(s, sets, 4, kMaxSets)) return false;
  if constexpr (kReading) {
    // A save with fewer sets than the IDs address keeps them all: the ones
    // it lacks read as if it held them empty, at their length with every
    // value 0.
    store.VariableSets.resize(std::max(static_cast<size_t>(sets), kSetsAddressed));
    for (size_t k = static_cast<size_t>(sets); k < store.VariableSets.size(); ++k) {
      std::fill(store.VariableSets[k].begin(), store.VariableSets[k].end(), 0);
    }
  }
  for (int32_t k = 0; k < sets; ++k) {
    auto& set = store.VariableSets[static_cast<size_t>(k)];
    int32_t n = Size(set.size());
    if (!StoreCount(s, n, 4)) return false;
    if constexpr (kReading) {
      if (set.size() < static_cast<size_t>(n)) set.resize(static_cast<size_t>(n));
    }
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
      if (!s.I32(set[i])) return false;
    }
    if constexpr (kReading) std::fill(set.begin() + n, set.end(), 0);
  }

  int32_t strings = Size(store.StringVariables.size());
  if (!StoreCount(s, strings, countBytes)) return false;
  if constexpr (kReading) {
    if (store.StringVariables.size() < static_cast<size_t>(strings)) {
      store.StringVariables.resize(static_cast<size_t>(strings));
    }
  }
  for (size_t i = 0; i < store.StringVariables.size(); ++i) {
    if (i >= static_cast<size_t>(strings)) {
      if constexpr (kReading) store.StringVariables[i].clear();
    } else if (!s.UpgradedText(store.StringVariables[i], countBytes)) {
      return false;
    }
  }

  // Common events' self variables: read, at least one area per common
  // event now loaded, plus whatever the save holds beyond.
  const auto areas = [&s, countBytes](auto& list, size_t perArea) {
    int32_t n = Size(list.size());
    if (!StoreCount(s, n, 1, kMaxCommonAreas)) return false;
    if constexpr (kReading) {
      const size_t commons = g_CommonEvents.size();
      if (static_cast<size_t>(n) < commons) {
        list.resize(commons);
        for (size_t i = static_cast<size_t>(n); i < commons; ++i) list[i].resize(perArea);
      } else {
        list.resize(static_cast<size_t>(n));
      }
    }
    for (int32_t i = 0; i < n; ++i) {
      if (!AreaFields(s, list[static_cast<size_t>(i)], countBytes)) return false;
    }
    return true;
  };
  return areas(store.CommonSelfInts, kCommonSelfIntCount) && areas(store.CommonSelfStrings, kCommonSelfStringCount);
}

}  // namespace

bool VariableStore::WriteSave(SaveWriter& out) {
  SaveFieldWriter s(out);
  return StoreFields(s, *this, false);
}

bool VariableStore::ReadSave(SaveReader& in, bool live) {
  SaveFieldReader s(in);
  return ReadSave(s, live);
}

bool VariableStore::ReadSave(SaveFieldReader& s, bool live) {
  RaiseStorageGeneration();
  if (!StoreFields(s, *this, live)) return false;
  RaiseStorageGeneration();
  return true;
}

}  // namespace narv

// The variable store's record in save data, with the random seed in front.
#include <algorithm>
#include <cstdint>

#include "data/game_database.h"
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

int StringCountBytes(const SaveReader& in) { return in.FormatVersion() < kSaveFormatWideStringCounts ? 2 : 4; }

// A count of items of at least `itemSize` bytes each. Refused (false, the
// reader's error untouched) when negative or above `max`; false with the
// error raised when it or its items cannot fit into the rest of the save, so
// nothing is allocated for a damaged count.
bool ReadSaveCount(SaveReader& in, int32_t* out, int64_t itemSize, int32_t max = INT32_MAX) {
  if (!in.ReadInt32(out)) return false;
  if (*out < 0 || *out > max) return false;
  if (static_cast<int64_t>(*out) * itemSize > in.Remaining()) {
    in.Fail();
    return false;
  }
  return true;
}

bool ReadValues(SaveReader& in, std::vector<int32_t>& into, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!in.ReadInt32(&into[i])) return false;
  }
  return true;
}

void WriteStrings(SaveWriter& out, const std::vector<std::string>& strings) {
  for (const std::string& s : strings) out.WriteString(s, 4);
}

int32_t Size(size_t n) { return static_cast<int32_t>(n); }
}  // namespace

bool VariableStore::WriteSave(SaveWriter& out) {
  const VariableServices& services = CurrentVariableServices();
  // Mode 1 answers the seed and sets a seed of 0 from the tick count first.
  out.WriteInt32(services.random ? services.random(1, 0) : 0);

  out.WriteInt32(Size(MapSelfVariables.size()));
  for (const auto& events : MapSelfVariables) {
    out.WriteInt32(Size(events.size()));
    for (const std::vector<int32_t>& slots : events) {
      out.WriteByte(static_cast<uint8_t>(slots.size()));
      for (int32_t v : slots) out.WriteInt32(v);
    }
  }
  out.WriteInt32(Size(VariableSets.size()));
  for (const std::vector<int32_t>& set : VariableSets) {
    out.WriteInt32(Size(set.size()));
    for (int32_t v : set) out.WriteInt32(v);
  }
  out.WriteInt32(Size(StringVariables.size()));
  WriteStrings(out, StringVariables);
  out.WriteInt32(Size(CommonSelfInts.size()));
  for (const std::vector<int32_t>& area : CommonSelfInts) {
    out.WriteByte(static_cast<uint8_t>(area.size()));
    for (int32_t v : area) out.WriteInt32(v);
  }
  out.WriteInt32(Size(CommonSelfStrings.size()));
  for (const std::vector<std::string>& area : CommonSelfStrings) {
    out.WriteByte(static_cast<uint8_t>(area.size()));
    WriteStrings(out, area);
  }
  return true;
}

bool VariableStore::ReadSave(SaveReader& in, bool restoreSeed) {
  RaiseStorageGeneration();
  const int countBytes = StringCountBytes(in);
  int32_t seed = 0;
  if (!in.ReadInt32(&seed)) return false;
  if (restoreSeed && CurrentVariableServices().random) CurrentVariableServices().random(2, seed);

  // Map self variables: exactly those of the save.
  int32_t maps = 0;
  if (!ReadSaveCount(in, &maps, 4)) return false;
  MapSelfVariables.resize(static_cast<size_t>(maps));
  for (auto& events : MapSelfVariables) {
    int32_t eventCount = 0;
    if (!ReadSaveCount(in, &eventCount, 1)) return false;
    events.resize(static_cast<size_t>(eventCount));
    for (std::vector<int32_t>& slots : events) {
      uint8_t n = 0;
      if (!in.ReadByte(&n)) return false;
      slots.assign(n, 0);
      if (!ReadValues(in, slots, n)) return false;
    }
  }

  // Int sets keep at least the length the current data gives them.
  int32_t sets = 0;
  if (!ReadSaveCount(in, &sets, 4, kMaxSets)) return false;
  // A save with fewer sets than the IDs address keeps them all: the ones it
  // lacks read as if it held them empty, at their length with every value 0.
  VariableSets.resize(std::max(static_cast<size_t>(sets), kSetsAddressed));
  for (size_t k = static_cast<size_t>(sets); k < VariableSets.size(); ++k) {
    std::fill(VariableSets[k].begin(), VariableSets[k].end(), 0);
  }
  for (int32_t k = 0; k < sets; ++k) {
    std::vector<int32_t>& set = VariableSets[static_cast<size_t>(k)];
    int32_t n = 0;
    if (!ReadSaveCount(in, &n, 4)) return false;
    if (set.size() < static_cast<size_t>(n)) set.resize(static_cast<size_t>(n));
    if (!ReadValues(in, set, static_cast<size_t>(n))) return false;
    std::fill(set.begin() + n, set.end(), 0);
  }

  int32_t strings = 0;
  if (!ReadSaveCount(in, &strings, countBytes)) return false;
  if (StringVariables.size() < static_cast<size_t>(strings)) StringVariables.resize(static_cast<size_t>(strings));
  for (size_t i = 0; i < StringVariables.size(); ++i) {
    if (i >= static_cast<size_t>(strings)) {
      StringVariables[i].clear();
    } else if (!ReadSaveText(in, &StringVariables[i], countBytes)) {
      return false;
    }
  }

  // Common events' self variables: at least one area per common event now
  // loaded, plus whatever the save holds beyond.
  const size_t commons = g_CommonEvents.size();
  int32_t intAreas = 0;
  if (!ReadSaveCount(in, &intAreas, 1, kMaxCommonAreas)) return false;
  if (static_cast<size_t>(intAreas) < commons) {
    CommonSelfInts.resize(commons);
    for (size_t i = static_cast<size_t>(intAreas); i < commons; ++i) CommonSelfInts[i].resize(kCommonSelfIntCount, 0);
  } else {
    CommonSelfInts.resize(static_cast<size_t>(intAreas));
  }
  for (int32_t i = 0; i < intAreas; ++i) {
    uint8_t n = 0;
    if (!in.ReadByte(&n)) return false;
    std::vector<int32_t>& area = CommonSelfInts[static_cast<size_t>(i)];
    area.resize(n, 0);
    if (!ReadValues(in, area, n)) return false;
  }

  int32_t stringAreas = 0;
  if (!ReadSaveCount(in, &stringAreas, 1, kMaxCommonAreas)) return false;
  if (static_cast<size_t>(stringAreas) < commons) {
    CommonSelfStrings.resize(commons);
    for (size_t i = static_cast<size_t>(stringAreas); i < commons; ++i) {
      CommonSelfStrings[i].resize(kCommonSelfStringCount);
    }
  } else {
    CommonSelfStrings.resize(static_cast<size_t>(stringAreas));
  }
  for (int32_t i = 0; i < stringAreas; ++i) {
    uint8_t n = 0;
    if (!in.ReadByte(&n)) return false;
    std::vector<std::string>& area = CommonSelfStrings[static_cast<size_t>(i)];
    area.resize(n);
    for (std::string& s : area) {
      if (!ReadSaveText(in, &s, countBytes)) return false;
    }
  }
  RaiseStorageGeneration();
  return true;
}

}  // namespace narv

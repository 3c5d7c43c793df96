// The start conditions of a map-event page, read through the variable store.
#include <cstdint>

#include "data/map_data.h"
#include "interpreter/variable_store.h"

namespace narv {
namespace {
// An id within first..last, both inclusive, becomes base + eventId * 10 + its own last digit.
struct IdRange {
  int32_t first, last, base;
};
// The event's own self variables and its information fields.
constexpr IdRange kSelfVariables{1'000'000, 1'199'999, 1'000'000};
// Narrower than the range above: for event 3, 1'000'052 on the variable side becomes 1'000'032,
// but on the value side it stays as written; 1'100'002 becomes 1'000'032 on both.
constexpr IdRange kSelfVariablesOfThis{1'100'000, 1'199'999, 1'000'000};
constexpr IdRange kEventInfo{9'190'000, 9'199'999, 9'100'000};

int32_t Translate(int32_t id, const IdRange& range, int32_t eventId) {
  if (id < range.first || id > range.last) return id;
  // Wraps rather than overflows for ids no map holds.
  return static_cast<int32_t>(static_cast<uint32_t>(range.base) + static_cast<uint32_t>(eventId) * 10u +
                              static_cast<uint32_t>(id % 10));
}

bool Holds(int op, int32_t variable, int32_t value) {
  switch (op) {
    case kConditionGreater: return variable > value;
    case kConditionAtLeast: return variable >= value;
    case kConditionEqual: return variable == value;
    case kConditionAtMost: return variable <= value;
    case kConditionLess: return variable < value;
    case kConditionNotEqual: return variable != value;
    // Each bit of value must be set in variable: 6 passes against 2 but not against 9, and a value
    // of 0 passes for any variable.
    case kConditionBitsSet: return (variable & value) == value;
    default: return false;
  }
}
}  // namespace

bool EventPage::CheckConditions(int32_t eventId) const {
  for (size_t i = 0; i < conditionFlags.size(); ++i) {
    const uint8_t flag = conditionFlags[i];
    // The first slot with bit 0 clear ends the list, so later slots are ignored even if set, and a
    // clear first slot lets the page pass unconditionally.
    if (!(flag & 1)) return true;
    int32_t variableId = Translate(conditionVariables[i], kSelfVariables, eventId);
    variableId = Translate(variableId, kEventInfo, eventId);
    int32_t valueId = Translate(conditionValues[i], kSelfVariablesOfThis, eventId);
    valueId = Translate(valueId, kEventInfo, eventId);
    const int32_t variable = g_VariableStore.ReadInt(variableId);
    const int32_t value = g_VariableStore.ReadInt(valueId);
    // The operator sits in the high four bits: 0x21 is an active slot with operator 2.
    if (!Holds(flag >> 4, variable, value)) return false;
  }
  return true;
}

}  // namespace narv

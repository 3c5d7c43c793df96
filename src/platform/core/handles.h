// Handles: bit 31 clear, bits 26-30 the kind, bits 16-25 a generation
// (1..1023), bits 0-15 the slot. A stale handle never reaches a newer object
// because the slot's generation moves on whenever the slot is freed.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace narv::platform {

enum HandleKind : int {
  kKindImage = 1,
  kKindSoftImage = 2,
  kKindSound = 3,
  kKindFont = 4,
  kKindMask = 5,
  kKindKeyInput = 6,
  kKindHttp = 7,
  kKindFile = 17,
  kKindCount = 32,
};

constexpr int kMaxGeneration = 1023;

constexpr int MakeHandle(int kind, int generation, int slot) {
  return (kind << 26) | (generation << 16) | slot;
}
constexpr int HandleKindOf(int h) { return h <= 0 ? 0 : (h >> 26) & 31; }
constexpr int HandleGeneration(int h) { return (h >> 16) & 1023; }
constexpr int HandleSlot(int h) { return h & 0xFFFF; }

inline int NextGeneration(int g) { return g >= kMaxGeneration ? 1 : g + 1; }

template <class T>
class HandleTable {
 public:
  HandleTable(int kind, int capacity) : kind_(kind), capacity_(capacity) {}

  // -1 when the table is full.
  int Add(T value) {
    int slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else if (static_cast<int>(slots_.size()) < capacity_) {
      slot = static_cast<int>(slots_.size());
      slots_.emplace_back();
    } else {
      return -1;
    }
    slots_[slot].value.emplace(std::move(value));
    ++live_;
    return MakeHandle(kind_, slots_[slot].generation, slot);
  }

  T* Get(int h) {
    const int slot = Find(h);
    return slot < 0 ? nullptr : &*slots_[slot].value;
  }
  const T* Get(int h) const { return const_cast<HandleTable*>(this)->Get(h); }

  // Takes the value out of its slot; the handle is dead afterwards.
  std::optional<T> Take(int h) {
    const int slot = Find(h);
    if (slot < 0) return std::nullopt;
    std::optional<T> out = std::move(slots_[slot].value);
    Release(slot);
    return out;
  }

  bool Remove(int h) { return Take(h).has_value(); }

  // Frees every slot; every handle given out so far becomes stale.
  void Clear() {
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
      if (slots_[i].value) Release(i);
    }
  }

  int LiveCount() const { return live_; }
  int Kind() const { return kind_; }

  template <class F>
  void ForEach(F&& f) {
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
      if (slots_[i].value) f(MakeHandle(kind_, slots_[i].generation, i), *slots_[i].value);
    }
  }

 private:
  struct Slot {
    std::optional<T> value;
    int generation = 1;
  };

  int Find(int h) const {
    if (HandleKindOf(h) != kind_) return -1;
    const int slot = HandleSlot(h);
    if (slot >= static_cast<int>(slots_.size())) return -1;
    const Slot& s = slots_[slot];
    if (!s.value || s.generation != HandleGeneration(h)) return -1;
    return slot;
  }

  void Release(int slot) {
    slots_[slot].value.reset();
    slots_[slot].generation = NextGeneration(slots_[slot].generation);
    free_.push_back(slot);
    --live_;
  }

  int kind_;
  int capacity_;
  int live_ = 0;
  std::vector<Slot> slots_;
  std::vector<int> free_;
};

// DxDeleteHandle dispatches on the kind through this table; each family
// registers its own delete routine when it makes its handle table.
using KindDeleter = int (*)(int handle);
void RegisterKindDeleter(int kind, KindDeleter fn);
KindDeleter KindDeleterFor(int kind);

}  // namespace narv::platform

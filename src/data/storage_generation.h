// One counter for every operation that can move the cells of the variable
// store or of a database (a store reset or load, a row or type count that
// changes, a whole store or database assigned). A reference that keeps a
// cell's address keeps the generation it took it in and looks the address up
// again when the counter has moved on.
#pragma once

#include <cstdint>

namespace narv {

inline uint64_t g_StorageGeneration = 1;

inline void RaiseStorageGeneration() { ++g_StorageGeneration; }

// A member that raises the generation whenever its owner is assigned whole,
// so memberwise assignment of a store or database stays memberwise.
struct StorageMark {
  StorageMark() = default;
  StorageMark(const StorageMark&) = default;
  StorageMark(StorageMark&&) noexcept = default;
  StorageMark& operator=(const StorageMark&) {
    RaiseStorageGeneration();
    return *this;
  }
  StorageMark& operator=(StorageMark&&) noexcept {
    RaiseStorageGeneration();
    return *this;
  }
};

}  // namespace narv

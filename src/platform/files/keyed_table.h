// Open files and searches handed out as plain numbers. Each number is a key
// into a table, so a stale or made-up value is refused instead of reaching
// memory. Safe to use from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace narv::platform {

template <class T>
class KeyedTable {
 public:
  // Keys start at 1 and are never reused.
  uint64_t Add(T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t key = next_++;
    items_.emplace(key, std::move(value));
    return key;
  }

  // Runs fn on the item under the table's lock; false when there is none.
  template <class F>
  bool With(uint64_t key, F&& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = items_.find(key);
    if (it == items_.end()) return false;
    fn(it->second);
    return true;
  }

  std::optional<T> Take(uint64_t key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = items_.find(key);
    if (it == items_.end()) return std::nullopt;
    std::optional<T> out(std::move(it->second));
    items_.erase(it);
    return out;
  }

 private:
  std::mutex mutex_;
  uint64_t next_ = 1;
  std::map<uint64_t, T> items_;
};

}  // namespace narv::platform

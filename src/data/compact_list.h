// Lists that keep event commands small. A game's command lists hold
// millions of commands, most of them with a few arguments and no texts, so
// a command must cost little memory and no allocation when it is plain:
// - SlimList: one pointer while empty, a vector once something is stored;
// - InlineInts: up to two values inside the command, more on the heap;
// - SlimListWith: a SlimList with one more record in its block.
// All copy deeply; a move takes the values and leaves the source empty.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace narv {

template <typename T>
class SlimList {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  SlimList() = default;
  SlimList(std::initializer_list<T> init) {
    if (init.size()) v_ = std::make_unique<std::vector<T>>(init);
  }
  SlimList(const SlimList& o) : v_(o.empty() ? nullptr : std::make_unique<std::vector<T>>(*o.v_)) {}
  SlimList& operator=(const SlimList& o) {
    if (this != &o) v_ = o.empty() ? nullptr : std::make_unique<std::vector<T>>(*o.v_);
    return *this;
  }
  SlimList(SlimList&&) noexcept = default;
  SlimList& operator=(SlimList&&) noexcept = default;

  size_t size() const { return v_ ? v_->size() : 0; }
  bool empty() const { return size() == 0; }
  T* data() { return v_ ? v_->data() : nullptr; }
  const T* data() const { return v_ ? v_->data() : nullptr; }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T& operator[](size_t i) { return (*v_)[i]; }
  const T& operator[](size_t i) const { return (*v_)[i]; }
  T& front() { return v_->front(); }
  const T& front() const { return v_->front(); }
  T& back() { return v_->back(); }
  const T& back() const { return v_->back(); }

  void clear() { v_.reset(); }
  void push_back(T value) { Grow().push_back(std::move(value)); }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    return Grow().emplace_back(std::forward<Args>(args)...);
  }
  void resize(size_t n) { n ? Grow().resize(n) : clear(); }
  void assign(size_t n, const T& value) { n ? Grow().assign(n, value) : clear(); }

  bool operator==(const SlimList& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }
  bool operator==(const std::vector<T>& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

 private:
  std::vector<T>& Grow() {
    if (!v_) v_ = std::make_unique<std::vector<T>>();
    return *v_;
  }
  std::unique_ptr<std::vector<T>> v_;
};

// A SlimList whose block also holds one record of type `Extra`, for a
// reader that wants both behind the same pointer. The record is there, as
// `Extra` builds it by default, exactly while the list has a block; every
// change of the values but writing one in place starts it afresh.
template <typename T, typename Extra>
class SlimListWith {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  SlimListWith() = default;
  SlimListWith(std::initializer_list<T> init) {
    if (init.size()) Fresh().v.assign(init);
  }
  SlimListWith(const SlimListWith& o) : b_(o.empty() ? nullptr : std::make_unique<Block>(*o.b_)) {}
  SlimListWith& operator=(const SlimListWith& o) {
    if (this != &o) b_ = o.empty() ? nullptr : std::make_unique<Block>(*o.b_);
    return *this;
  }
  SlimListWith(SlimListWith&&) noexcept = default;
  SlimListWith& operator=(SlimListWith&&) noexcept = default;

  size_t size() const { return b_ ? b_->v.size() : 0; }
  bool empty() const { return size() == 0; }
  T* data() { return b_ ? b_->v.data() : nullptr; }
  const T* data() const { return b_ ? b_->v.data() : nullptr; }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T& operator[](size_t i) { return b_->v[i]; }
  const T& operator[](size_t i) const { return b_->v[i]; }
  T& front() { return b_->v.front(); }
  const T& front() const { return b_->v.front(); }
  T& back() { return b_->v.back(); }
  const T& back() const { return b_->v.back(); }

  void clear() { b_.reset(); }
  void push_back(T value) { Changed().v.push_back(std::move(value)); }
  void resize(size_t n) { n ? Changed().v.resize(n) : clear(); }
  void assign(size_t n, const T& value) { n ? Changed().v.assign(n, value) : clear(); }

  bool operator==(const SlimListWith& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }
  bool operator==(const std::vector<T>& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

  // The record, or null while the list is empty. The list is the record's
  // owner, not its guard: a const list hands out a record that may change.
  Extra* extra() const { return b_ ? &b_->extra : nullptr; }

 private:
  struct Block {
    Extra extra;
    std::vector<T> v;
  };
  Block& Fresh() {
    b_ = std::make_unique<Block>();
    return *b_;
  }
  Block& Changed() {
    if (!b_) return Fresh();
    b_->extra = Extra();
    return *b_;
  }
  std::unique_ptr<Block> b_;
};

class InlineInts {
 public:
  using value_type = int32_t;
  using iterator = int32_t*;
  using const_iterator = const int32_t*;

  InlineInts() = default;
  InlineInts(std::initializer_list<int32_t> init) { CopyFrom(init.begin(), init.size()); }
  InlineInts(const InlineInts& o) { CopyFrom(o.data(), o.size_); }
  InlineInts& operator=(const InlineInts& o) {
    if (this != &o) {
      Release();
      CopyFrom(o.data(), o.size_);
    }
    return *this;
  }
  InlineInts(InlineInts&& o) noexcept { Take(o); }
  InlineInts& operator=(InlineInts&& o) noexcept {
    if (this != &o) {
      Release();
      Take(o);
    }
    return *this;
  }
  ~InlineInts() { Release(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int32_t* data() { return capacity_ > kInline ? heap_ : local_; }
  const int32_t* data() const { return capacity_ > kInline ? heap_ : local_; }
  int32_t* begin() { return data(); }
  int32_t* end() { return data() + size_; }
  const int32_t* begin() const { return data(); }
  const int32_t* end() const { return data() + size_; }
  int32_t& operator[](size_t i) { return data()[i]; }
  int32_t operator[](size_t i) const { return data()[i]; }
  int32_t& front() { return data()[0]; }
  int32_t front() const { return data()[0]; }
  int32_t& back() { return data()[size_ - 1]; }
  int32_t back() const { return data()[size_ - 1]; }

  void clear() { size_ = 0; }
  void push_back(int32_t v) {
    Reserve(size_ + 1);
    data()[size_++] = v;
  }
  void resize(size_t n, int32_t v = 0) {
    Reserve(n);
    for (size_t i = size_; i < n; ++i) data()[i] = v;
    size_ = static_cast<uint32_t>(n);
  }
  void assign(size_t n, int32_t v) {
    clear();
    resize(n, v);
  }

  bool operator==(const InlineInts& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }
  bool operator==(const std::vector<int32_t>& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

 private:
  static constexpr uint32_t kInline = 2;

  void Reserve(size_t n) {
    if (n <= capacity_) return;
    const uint32_t cap = static_cast<uint32_t>(std::max<size_t>(n, capacity_ * 2));
    int32_t* fresh = new int32_t[cap];
    if (size_) std::memcpy(fresh, data(), size_ * sizeof(int32_t));
    Release();
    heap_ = fresh;
    capacity_ = cap;
  }
  void Release() {
    if (capacity_ > kInline) delete[] heap_;
    capacity_ = kInline;
  }
  void CopyFrom(const int32_t* from, size_t n) {
    size_ = 0;
    Reserve(n);
    if (n) std::memcpy(data(), from, n * sizeof(int32_t));
    size_ = static_cast<uint32_t>(n);
  }
  void Take(InlineInts& o) {
    size_ = o.size_;
    capacity_ = o.capacity_;
    if (capacity_ > kInline) {
      heap_ = o.heap_;
    } else {
      std::memcpy(local_, o.local_, sizeof(local_));
    }
    o.size_ = 0;
    o.capacity_ = kInline;
  }

  // The inline ints start at zero, so that a move of an empty list, which
  // copies them whole, reads no undefined value.
  union {
    int32_t local_[kInline] = {};
    int32_t* heap_;
  };
  uint32_t size_ = 0;
  uint32_t capacity_ = kInline;
};

}  // namespace narv

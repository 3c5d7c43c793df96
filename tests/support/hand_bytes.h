// Builders of bytes written out by hand from a file's table: little-endian
// integers and the counted texts of data files and saves. Which bytes a test
// writes stays in the test; only the way a value becomes bytes is shared, so
// a hand-built file never goes through the fixture writer's own reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace narv::test {

// Appends the low `n` bytes of `v`, lowest first, to a byte vector or string.
template <typename Out>
void PutLe(Out& out, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<typename Out::value_type>((v >> (8 * i)) & 0xFF));
}
template <typename Out>
void PutLe16(Out& out, uint32_t v) {
  PutLe(out, v, 2);
}
template <typename Out>
void PutLe32(Out& out, uint32_t v) {
  PutLe(out, v, 4);
}

// Writes the four bytes of `v` over those at `at`, lowest first.
template <typename Out>
void SetLe32(Out& out, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<typename Out::value_type>((v >> (8 * i)) & 0xFF);
}

// A byte list built value by value, each call naming the width it writes.
struct HandBytes {
  std::vector<uint8_t> b;

  HandBytes& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  HandBytes& I16(int32_t v) {
    PutLe16(b, static_cast<uint32_t>(v));
    return *this;
  }
  HandBytes& I32(int32_t v) {
    PutLe32(b, static_cast<uint32_t>(v));
    return *this;
  }
  HandBytes& I32s(std::initializer_list<int32_t> vs) {
    for (int32_t v : vs) I32(v);
    return *this;
  }
  HandBytes& Raw(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  HandBytes& Add(const std::vector<uint8_t>& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  // A text with a 16-bit count that includes the closing zero.
  HandBytes& Text16(const std::string& s) {
    I16(static_cast<int32_t>(s.size() + 1));
    return Raw(s).U8(0);
  }
  // A text with a 32-bit count that includes the closing zero.
  HandBytes& Text32(const std::string& s) {
    I32(static_cast<int32_t>(s.size() + 1));
    return Raw(s).U8(0);
  }
  // A text whose count is `countBytes` (2 or 4) wide.
  HandBytes& Text(const std::string& s, int countBytes) { return countBytes == 2 ? Text16(s) : Text32(s); }
};

}  // namespace narv::test

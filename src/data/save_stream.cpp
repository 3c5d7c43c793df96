/*
 * Turns integers and texts into little-endian bytes and back, moving one position through a
 * buffer. Every write reserves its bytes through Space, which in a measuring pass only counts
 * them. Every read goes through Take, whose failure flag stays up, so a caller may check the
 * result after several reads. Texts travel as a count that includes the closing zero, then the
 * bytes.
 */
#include "data/save_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace narv {
namespace {
// Each byte is widened before the shift, since a byte of 0x80 or more moved up 24 bits would not
// fit a signed int. The bytes 8C 00 give 140.
uint32_t LittleEndian(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

void PutLittleEndian(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string TextUpToZero(const uint8_t* p, size_t n) {
  const void* zero = std::memchr(p, 0, n);
  return std::string(reinterpret_cast<const char*>(p), zero ? static_cast<const uint8_t*>(zero) - p : n);
}
}  // namespace

// ---- Writer ---------------------------------------------------------------

uint8_t* SaveWriter::Space(int n) {
  const int at = pos_;
  pos_ += n;
  if (measureOnly_) return nullptr;
  // The buffer only grows: after a Seek back, a write replaces bytes in place and keeps those
  // behind it.
  if (buffer_.size() < static_cast<size_t>(pos_)) buffer_.resize(static_cast<size_t>(pos_));
  return buffer_.data() + at;
}

void SaveWriter::WriteInt32(int32_t value) {
  if (uint8_t* p = Space(4)) PutLittleEndian(p, static_cast<uint32_t>(value), 4);
}
void SaveWriter::WriteInt16(int16_t value) {
  if (uint8_t* p = Space(2)) PutLittleEndian(p, static_cast<uint16_t>(value), 2);
}
void SaveWriter::WriteByte(uint8_t value) {
  if (uint8_t* p = Space(1)) *p = value;
}

void SaveWriter::WriteString(const std::string& text, int countBytes) {
  // One is left for the zero: 0xFFFE bytes of text give the count 0xFFFF, the largest that two
  // bytes hold.
  const size_t limit = countBytes == 2 ? 0xFFFE : static_cast<size_t>(std::numeric_limits<int32_t>::max() - 1);
  const size_t length = std::min(text.size(), limit);
  if (countBytes == 2) {
    WriteInt16(static_cast<int16_t>(length + 1));
  } else {
    WriteInt32(static_cast<int32_t>(length + 1));
  }
  const int n = static_cast<int>(length + 1);
  if (uint8_t* p = Space(n)) {
    std::memcpy(p, text.data(), length);
    p[length] = 0;
  }
}

// ---- Reader ---------------------------------------------------------------

SaveReader::SaveReader(const uint8_t* bytes, size_t size)
    : bytes_(bytes), size_(static_cast<int>(std::min<size_t>(size, std::numeric_limits<int>::max()))) {}

const uint8_t* SaveReader::Take(int64_t n) {
  // The sum is 64-bit, so a huge count cannot wrap past the test. Seek takes any position, hence
  // the test for a negative one.
  if (failed_ || n < 0 || pos_ < 0 || pos_ + n > size_) {
    failed_ = true;
    return nullptr;
  }
  const uint8_t* p = bytes_ + pos_;
  pos_ += static_cast<int>(n);
  return p;
}

bool SaveReader::TakeInt32(int32_t* out) {
  const uint8_t* p = Take(4);
  if (p) *out = static_cast<int32_t>(LittleEndian(p, 4));
  return p != nullptr;
}

[[gnu::noinline, gnu::cold]] bool SaveReader::ReadTracedInt32(int32_t* out) {
  const int start = pos_;
  if (!TakeInt32(out)) return false;
  wordStarts_->push_back(start);
  return true;
}

bool SaveReader::ReadInt32(int32_t* out) {
  if (wordStarts_) [[unlikely]] return ReadTracedInt32(out);
  return TakeInt32(out);
}
bool SaveReader::ReadInt16(int16_t* out) {
  const uint8_t* p = Take(2);
  if (p) *out = static_cast<int16_t>(LittleEndian(p, 2));
  return p != nullptr;
}
bool SaveReader::ReadByte(uint8_t* out) {
  const uint8_t* p = Take(1);
  if (p) *out = *p;
  return p != nullptr;
}

bool SaveReader::ReadCount(int32_t* out, int minItemSize) {
  const int start = pos_;
  int32_t count = 0;
  if (!ReadInt32(&count)) return false;
  const int64_t remaining = Remaining();
  // Dividing avoids an overflowing product: with 10 bytes left and items of 4, a count of 2 passes
  // and 3 is refused.
  if (count < 0 || (minItemSize > 0 && count > remaining / minItemSize)) {
    pos_ = start;
    failed_ = true;
    return false;
  }
  *out = count;
  return true;
}

bool SaveReader::ReadString(std::string* out, int countBytes) {
  const int start = pos_;
  // A 4-byte count is an int32 item of its own, traced as one.
  int64_t count = 0;
  if (countBytes == 2) {
    int16_t c = 0;
    if (!ReadInt16(&c)) return false;
    // Counts above 32767 arrive negative; the cast turns -1 back into 65535.
    count = static_cast<uint16_t>(c);
  } else {
    int32_t c = 0;
    if (!ReadInt32(&c)) return false;
    count = c;
  }
  // A negative 4-byte count fails here too, leaving the caller's text untouched.
  const uint8_t* bytes = Take(count);
  if (!bytes) {
    pos_ = start;
    return false;
  }
  *out = TextUpToZero(bytes, static_cast<size_t>(count));
  return true;
}

}  // namespace narv

// The two directions of a save part's field list. A part lists its fields
// once, in a function template that takes either stream and the record
// (const for the writer): the writer stores each field in the current form,
// the reader takes it from the format being read. Every call answers whether
// the field fitted; the writer's always do, and the field list stops at the
// first that did not, so a short save leaves the later fields as they were.
#pragma once

#include <cstdint>
#include <string>

#include "data/save_stream.h"

namespace narv {

class SaveFieldWriter {
 public:
  static constexpr bool kReading = false;

  explicit SaveFieldWriter(SaveWriter& out) : out_(out) {}

  // The writer writes the current format: every field is there.
  int Version() const { return kSaveFormatVersion; }
  bool From(int /*firstVersion*/) const { return true; }

  template <typename T>
  bool I32(const T& v) {
    out_.WriteInt32(static_cast<int32_t>(v));
    return true;
  }
  template <typename T>
  bool I16(const T& v) {
    out_.WriteInt16(static_cast<int16_t>(v));
    return true;
  }
  template <typename T>
  bool U8(const T& v) {
    out_.WriteByte(static_cast<uint8_t>(v));
    return true;
  }
  // A value the current form stores and readers step over.
  bool Unread32(int32_t v) { return I32(v); }
  // A count of `minBytes`-sized items; the reader refuses one the rest of
  // the save cannot hold.
  bool Count(const int32_t& n, int /*minBytes*/) { return I32(n); }
  // The three text forms differ only in how a reader converts them.
  bool Text(const std::string& text, int countBytes) {
    out_.WriteString(text, countBytes);
    return true;
  }
  bool UpgradedText(const std::string& text, int countBytes) { return Text(text, countBytes); }
  bool FileName(const std::string& text, int countBytes) { return Text(text, countBytes); }

  SaveWriter& Stream() { return out_; }

 private:
  SaveWriter& out_;
};

class SaveFieldReader {
 public:
  static constexpr bool kReading = true;

  explicit SaveFieldReader(SaveReader& in) : in_(in) {}

  int Version() const { return in_.FormatVersion(); }
  // Whether the format being read has the fields that came in with
  // `firstVersion`.
  bool From(int firstVersion) const { return in_.FormatVersion() >= firstVersion; }

  // A field kept in another integer type than the stored one takes the
  // stored value converted; a short read stores nothing.
  template <typename T>
  bool I32(T& v) {
    int32_t stored = 0;
    if (!in_.ReadInt32(&stored)) return false;
    v = static_cast<T>(stored);
    return true;
  }
  template <typename T>
  bool I16(T& v) {
    int16_t stored = 0;
    if (!in_.ReadInt16(&stored)) return false;
    v = static_cast<T>(stored);
    return true;
  }
  template <typename T>
  bool U8(T& v) {
    uint8_t stored = 0;
    if (!in_.ReadByte(&stored)) return false;
    v = static_cast<T>(stored);
    return true;
  }
  bool Unread32(int32_t /*v*/) {
    int32_t skipped = 0;
    return in_.ReadInt32(&skipped);
  }
  bool Count(int32_t& n, int minBytes) { return in_.ReadCount(&n, minBytes); }
  // From the locale row's code page when the save is not UTF-8, control
  // escapes kept byte for byte.
  bool Text(std::string& text, int countBytes);
  // Older control escapes also brought to the current form.
  bool UpgradedText(std::string& text, int countBytes);
  // A file name holds no control escapes: converted plainly.
  bool FileName(std::string& text, int countBytes);

  SaveReader& Stream() { return in_; }

 private:
  SaveReader& in_;
};

}  // namespace narv

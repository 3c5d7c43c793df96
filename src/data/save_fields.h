// The two directions of a save part's field list. A part lists its fields
// once, in a function template that takes either stream and the record
// (const for the writer): the writer stores each field in the current form,
// the reader takes it from the format being read, from the file or from the
// fields it kept of one. Every call answers whether the field fitted; the
// writer's always do, and the field list stops at the first that did not, so
// a short save leaves the later fields as they were.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <vector>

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

// The fields a reader took from a save, kept in the order it took them: a
// live load reads the file once into a snapshot and then lays these over
// the running game with the same field lists, without reading, converting
// or checking the file's bytes again.
class SavedFields {
 public:
  explicit SavedFields(int version = kSaveFormatVersion) : version_(version) {}
  int Version() const { return version_; }

 private:
  friend class SaveFieldReader;
  int version_;
  std::vector<int32_t> numbers_;  // every integer as it was stored
  std::vector<std::string> texts_;  // every text as the reader gave it
  std::vector<std::any> records_;  // records read whole by their own reader
  size_t nextNumber_ = 0, nextText_ = 0, nextRecord_ = 0;
};

class SaveFieldReader {
 public:
  static constexpr bool kReading = true;

  // Reads the file; fields taken are also kept in `keep` when one is given.
  explicit SaveFieldReader(SaveReader& in, SavedFields* keep = nullptr) : in_(&in), keep_(keep) {}
  // Gives back the fields kept from a file that has passed whole, in the
  // order they were kept; such a reader never fails.
  explicit SaveFieldReader(SavedFields& kept) : kept_(&kept) {}

  int Version() const { return kept_ ? kept_->version_ : in_->FormatVersion(); }
  // Whether the format being read has the fields that came in with
  // `firstVersion`.
  bool From(int firstVersion) const { return Version() >= firstVersion; }

  // A field kept in another integer type than the stored one takes the
  // stored value converted; a short read stores nothing.
  template <typename T>
  bool I32(T& v) {
    return Stored<int32_t>(v, &SaveReader::ReadInt32);
  }
  template <typename T>
  bool I16(T& v) {
    return Stored<int16_t>(v, &SaveReader::ReadInt16);
  }
  template <typename T>
  bool U8(T& v) {
    return Stored<uint8_t>(v, &SaveReader::ReadByte);
  }
  bool Unread32(int32_t /*v*/) {
    if (kept_) return true;
    int32_t skipped = 0;
    return in_->ReadInt32(&skipped);
  }
  bool Count(int32_t& n, int minBytes) {
    return Number(n, [this, minBytes](int32_t* out) { return in_->ReadCount(out, minBytes); });
  }
  // Takes the next int32 when it is `marker` (`taken` then set); any other
  // value stays to be read as the next field.
  bool TakeIf32(int32_t marker, bool& taken) {
    int32_t was = 0;
    if (kept_) {
      if (!Next(was)) return false;
      taken = was != 0;
      return true;
    }
    const int at = in_->Position();
    int32_t v = 0;
    if (!in_->ReadInt32(&v)) return false;
    taken = v == marker;
    if (!taken) in_->Seek(at);
    if (keep_) keep_->numbers_.push_back(taken ? 1 : 0);
    return true;
  }
  // Whether the rest of the save can hold `bytes` more: a count of items
  // that cannot be there is refused before anything is made for them.
  bool Holds(int64_t bytes) const { return kept_ || bytes <= in_->Remaining(); }
  // From the locale row's code page when the save is not UTF-8, control
  // escapes kept byte for byte.
  bool Text(std::string& text, int countBytes);
  // Older control escapes also brought to the current form.
  bool UpgradedText(std::string& text, int countBytes);
  // A file name holds no control escapes: converted plainly.
  bool FileName(std::string& text, int countBytes);
  // A record with a reader of its own, taken whole; kept as the reader left
  // it, with the reader's answer.
  template <typename Record, typename Read>
  bool Whole(Record& record, Read read) {
    if (kept_) {
      int32_t ok = 0;
      if (kept_->nextRecord_ >= kept_->records_.size() || !Next(ok)) return false;
      record = std::any_cast<const Record&>(kept_->records_[kept_->nextRecord_++]);
      return ok != 0;
    }
    const bool ok = read(*in_, record);
    if (keep_) {
      keep_->records_.emplace_back(record);
      keep_->numbers_.push_back(ok ? 1 : 0);
    }
    return ok;
  }

  // A record that cannot be taken stops the reader and the parts after it.
  void Fail() {
    if (in_) in_->Fail();
  }
  bool Failed() const { return in_ && in_->Failed(); }

 private:
  // A field stored as `Kept`, read by `read` from the file; kept as an
  // int32 and given back in the stored type, so either source converts it
  // alike.
  template <typename Kept, typename T>
  bool Stored(T& v, bool (SaveReader::*read)(Kept*)) {
    int32_t stored = 0;
    if (!Number(stored, [this, read](int32_t* out) {
          Kept n = 0;
          if (!(in_->*read)(&n)) return false;
          *out = n;
          return true;
        })) {
      return false;
    }
    v = static_cast<T>(static_cast<Kept>(stored));
    return true;
  }
  template <typename Read>
  bool Number(int32_t& v, Read read) {
    if (kept_) return Next(v);
    if (!read(&v)) return false;
    if (keep_) keep_->numbers_.push_back(v);
    return true;
  }
  // The kept fields end where the file's did; a list that asked for more
  // would stop as at the end of a short save.
  bool Next(int32_t& v) {
    if (kept_->nextNumber_ >= kept_->numbers_.size()) return false;
    v = kept_->numbers_[kept_->nextNumber_++];
    return true;
  }
  bool TextFrom(std::string& text, bool (*read)(SaveReader&, std::string&, int), int countBytes);

  SaveReader* in_ = nullptr;
  SavedFields* keep_ = nullptr;
  SavedFields* kept_ = nullptr;
};

}  // namespace narv

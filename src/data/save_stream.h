// The byte streams of save data: a writer that every save part writes into
// and a bounds-checked reader that every save part reads from. Each save
// operation makes its own, so two of them never share a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace narv {

// The format version of the saves this system writes; readers accept it and
// every older one.
inline constexpr int16_t kSaveFormatVersion = 140;

// Little-endian, no alignment. A writer either stores (the buffer grows when
// a write passes its end) or, measuring, only advances its position, so that
// a first pass can learn the length of the second.
class SaveWriter {
 public:
  enum class Mode { kWrite, kMeasure };

  explicit SaveWriter(Mode mode = Mode::kWrite) : measureOnly_(mode == Mode::kMeasure) {}
  // Writes into `buffer` from its start; bytes past the written ones stay.
  explicit SaveWriter(std::vector<uint8_t> buffer) : buffer_(std::move(buffer)) {}

  void WriteInt32(int32_t value);
  void WriteInt16(int16_t value);
  void WriteByte(uint8_t value);
  // `countBytes` is 2 or 4: the width of the count that includes the zero.
  // A text longer than the count can say is cut there.
  void WriteString(const std::string& text, int countBytes);

  int Position() const { return pos_; }
  void Seek(int pos) { pos_ = pos; }
  // What was written; empty while measuring.
  const std::vector<uint8_t>& Bytes() const { return buffer_; }
  std::vector<uint8_t> TakeBytes() { return std::move(buffer_); }

 private:
  uint8_t* Space(int n);

  std::vector<uint8_t> buffer_;
  int pos_ = 0;
  bool measureOnly_ = false;
};

// Reads [0, size) of bytes that the caller keeps alive. Before every item it
// tests that the item fits before the end; when it does not, the reader's
// error flag goes up and every later read fails too, storing nothing. The
// part readers switch on the format version and on the text form of the save
// being read; a new reader stands for the current format with UTF-8 texts.
class SaveReader {
 public:
  SaveReader(const uint8_t* bytes, size_t size);
  explicit SaveReader(const std::vector<uint8_t>& bytes) : SaveReader(bytes.data(), bytes.size()) {}
  // The reader only points at its bytes: a temporary would be gone.
  explicit SaveReader(std::vector<uint8_t>&&) = delete;

  bool ReadInt32(int32_t* out);
  bool ReadInt16(int16_t* out);
  bool ReadByte(uint8_t* out);
  // A count of `countBytes` (2 or 4) that includes the zero, then the bytes;
  // the text ends at the first zero and comes back as stored. When the bytes
  // do not fit, the position goes back before the count.
  bool ReadString(std::string* out, int countBytes);
  // An int32 count of items that take at least `minItemSize` bytes each. A
  // count below 0 or one the rest of the save cannot hold fails as a short
  // read does, before the count (the data-file reader refuses the same counts).
  bool ReadCount(int32_t* out, int minItemSize);

  int Position() const { return pos_; }
  void Seek(int pos) { pos_ = pos; }
  int Size() const { return size_; }
  const uint8_t* Data() const { return bytes_; }
  int Remaining() const { return pos_ < 0 || pos_ > size_ ? 0 : size_ - pos_; }

  // Raised by a read that would pass the end, or by a part reader that met
  // a record it cannot take; readers stop at it.
  bool Failed() const { return failed_; }
  void Fail() { failed_ = true; }

  // Where every 4-byte item this reader takes starts (an int32, a count,
  // the count of a text with a 4-byte count), appended to `starts` from now
  // on; null stops it. The sweep tests find a save's fields by it.
  void TraceWords(std::vector<int>* starts) { wordStarts_ = starts; }

  int16_t FormatVersion() const { return formatVersion_; }
  void SetFormatVersion(int16_t version) { formatVersion_ = version; }
  // Clear: the save's texts are in the locale row's code page.
  bool TextIsUtf8() const { return textIsUtf8_; }
  void SetTextIsUtf8(bool utf8) { textIsUtf8_ = utf8; }

 private:
  const uint8_t* Take(int64_t n);
  // An int32 read without the trace, and the same read traced: the reads
  // go there only while a trace is asked for, so that their own path stays
  // as short as without one.
  bool TakeInt32(int32_t* out);
  bool ReadTracedInt32(int32_t* out);

  const uint8_t* bytes_ = nullptr;
  int size_ = 0;
  int pos_ = 0;
  bool failed_ = false;
  std::vector<int>* wordStarts_ = nullptr;
  int16_t formatVersion_ = kSaveFormatVersion;
  bool textIsUtf8_ = true;
};

}  // namespace narv

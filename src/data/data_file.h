// Reading data files: the loading pattern every loader follows (open, read
// whole, unscramble, closing check), the bounds-checked reader each load
// makes for its file, and the tables it uses. Save data has streams of its own
// (save_stream.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/scrambler.h"

namespace narv {

// ---- Tables ---------------------------------------------------------------
// Locale rows of text that is not UTF-8; the code page is the number after
// the ".". Row 0 is never selected.
inline constexpr std::array<const char*, 7> g_LocaleTable = {
    "jpn_jpn.932", "jpn_jpn.932", "KOR_KOR.949", "cht_hkg.950", "chs_chn.936", "ENU_USA.1252", "DEU_DEU.1252"};
extern int g_LocaleRow;  // 1..6, set by the basic data
const char* CurrentLocaleName();

extern std::string g_ArchiveExtension;  // kDefaultArchiveSuffix until archive discovery picks another

// ---- The data-file reader -------------------------------------------------
// Thrown by a read that would pass the end of the file, asks for a count the
// rest of the file cannot hold, or has no place to store into. Loaders catch
// it and take their damaged-file path; it never leaves the data layer.
struct DataFileDamaged {};

enum class DataFileOpen { kOpened, kMissing, kDamaged };

// The bytes of one data file with its read position, the size of the item
// read last and the text form of its strings. Each load makes its own and
// hands it to the functions that read, so two loads never share a position.
class DataFileReader {
 public:
  DataFileReader() = default;
  // Reads `bytes` from `pos` on; their strings are UTF-8 when `textIsUtf8`.
  explicit DataFileReader(std::vector<uint8_t> bytes, int pos = 0, bool textIsUtf8 = false)
      : bytes_(std::move(bytes)), pos_(pos), textIsUtf8_(textIsUtf8) {}

  // Little-endian. Inline: a map file is read in tens of thousands of them.
  void ReadInt32(int32_t* out) {
    const uint8_t* p = Take(4, out);
    *out = static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
  }
  void ReadInt16(int16_t* out) {
    const uint8_t* p = Take(2, out);
    *out = static_cast<int16_t>(p[0] | p[1] << 8);
  }
  void ReadByte(uint8_t* out) { *out = *Take(1, out); }
  void ReadByte(int8_t* out) { *out = static_cast<int8_t>(*Take(1, out)); }
  // An int32 byte count that includes the terminating zero, then the bytes;
  // the text ends at the first zero. Converted from the code page of the
  // current locale row unless the file's strings are UTF-8.
  void ReadString(std::string* out);
  // An int32 count of items that take at least `minItemSize` bytes each.
  int32_t ReadCount(int minItemSize);
  int Remaining() const {
    const int64_t rest = static_cast<int64_t>(bytes_.size()) - pos_;
    return rest < 0 || pos_ < 0 ? 0 : static_cast<int>(rest);
  }

  int Position() const { return pos_; }
  void Seek(int pos) { pos_ = pos; }
  int ItemSize() const { return itemSize_; }  // 4, 2, 1 or a string's byte count
  bool TextIsUtf8() const { return textIsUtf8_; }
  void SetTextIsUtf8(bool utf8) { textIsUtf8_ = utf8; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // Lets the bytes go; the reader is then an empty file.
  void Release();

 private:
  friend DataFileOpen OpenDataFileBytes(std::vector<uint8_t>, const DataFileHeaderLayout&, char, DataFileReader*);
  friend void CloseDataFile(DataFileReader&, const char*, const DataFileHeaderLayout&);

  // The bytes [pos, pos + n) or a throw.
  const uint8_t* Take(int n, const void* out) {
    if (!out || n < 0 || n > Remaining()) [[unlikely]] Damaged();
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    itemSize_ = n;
    return p;
  }
  [[noreturn]] static void Damaged();

  std::vector<uint8_t> bytes_;
  int pos_ = 0;
  int itemSize_ = 0;
  bool textIsUtf8_ = false;
};

// The text form of the data file whose header was read last (1: UTF-8). A
// ".project" file has no header of its own: read on its own, it takes the
// form of the data file read before it.
extern int g_LastDataFileTextIsUtf8;

// The locale row and the last file's text form back to the start state.
void ResetDataStreams();

// ---- Scrambler with check -------------------------------------------------
// Works on [start, end). With seedCount >= 1 and all given seeds 0 nothing
// happens. checkMode < 0 stores the byte sum into *checkByte before the
// passes; > 0 compares the sum after the passes with *checkByte and, when
// they differ, renames `fileName` to its ".broken" name, reports and ends
// the process with exit code 1.
void ScrambleDataBuffer(uint8_t* buffer, size_t start, size_t end, int seedCount, const uint8_t* seeds, int checkMode,
                        uint8_t* checkByte, const char* fileName);

// Appends ".broken" to the file's name, one more "x" while that name is
// taken; never replaces a file. Answers the new path, or empty when the
// file keeps its name (it lives in an archive, or cannot be renamed).
std::string RenameBrokenFile(const std::string& path);

// A data-file problem that fails a load: it goes to the error reporter; when
// the reporter does not show reports yet (start-up) and boxes are allowed, it
// is shown in a message box instead.
void ReportDataFileError(const std::string& message, bool allowBox);

// ---- The loading pattern --------------------------------------------------
// The file's bytes through the file layer, without looking at them.
DataFileOpen ReadGameFileWhole(const char* path, std::vector<uint8_t>* bytes);
// Reads the file whole into `reader`, takes its text form from the header,
// puts the read position after the header and unscrambles a scrambled body.
// A file shorter than its header is damaged (the reader is left empty then).
DataFileOpen OpenDataFile(const char* path, const DataFileHeaderLayout& layout, char typeLetter,
                          DataFileReader* reader);
// The same over bytes already in memory.
DataFileOpen OpenDataFileBytes(std::vector<uint8_t> bytes, const DataFileHeaderLayout& layout, char typeLetter,
                               DataFileReader* reader);
// The closing check over the bytes the loader consumed (up to the reader's
// position), for layouts that have one and headers whose seeds are not all
// 0; then the reader lets its bytes go.
void CloseDataFile(DataFileReader& reader, const char* path, const DataFileHeaderLayout& layout);

}  // namespace narv

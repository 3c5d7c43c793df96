/*
 * Turns a game file into a bounds-checked reader and verifies it once a loader is done. Bytes come
 * whole from the file layer, the header decides text form and whether the body needs unscrambling,
 * and the loader then reads from just after the header. Closing sums the consumed bytes against
 * the header's check byte; a mismatch renames the file, reports it and ends the process. The
 * locale row and the last file's text form are globals shared by all loads, so the row must be set
 * before code-page strings are read.
 */
#include "data/data_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/file_layer.h"
#include "data/text_helpers.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/services_files.h"

namespace narv {

int g_LocaleRow = 1;
std::string g_ArchiveExtension = std::string(kDefaultArchiveSuffix);

int g_LastDataFileTextIsUtf8 = 0;

namespace {
constexpr const char* kBrokenFileMessage =
    "ファイル %s が改竄されたか、破損している可能性があります。\nファイル名を変更しました。";
// Far more than any game leaves behind; the loop must end even on a folder
// that answers every name as taken.
constexpr int kMaxBrokenNameTries = 100;

std::string TextUpToZero(const uint8_t* p, size_t n) {
  const void* zero = std::memchr(p, 0, n);
  return std::string(reinterpret_cast<const char*>(p), zero ? static_cast<const uint8_t*>(zero) - p : n);
}

// A count below 0 or one whose items cannot fit is refused.
bool CountFits(int64_t count, int64_t remaining, int minItemSize) {
  // Dividing the remaining bytes avoids multiplying an untrusted count: with 10 bytes left and
  // items of 4, a count of 2 passes and 3 is refused. A minimum size of 0 or less skips the upper
  // limit.
  return count >= 0 && (minItemSize <= 0 || count <= std::max<int64_t>(remaining, 0) / minItemSize);
}

}  // namespace

const char* CurrentLocaleName() {
  // A row outside 1 to 6 falls back to row 1, so a bad setting cannot index past the table.
  const int row = g_LocaleRow >= 1 && g_LocaleRow < static_cast<int>(g_LocaleTable.size()) ? g_LocaleRow : 1;
  return g_LocaleTable[static_cast<size_t>(row)];
}

void DataFileReader::Damaged() { throw DataFileDamaged{}; }

void DataFileReader::ReadString(std::string* out) {
  if (!out) throw DataFileDamaged{};
  int32_t count = 0;
  ReadInt32(&count);
  // Take throws on a negative or too large count before any byte is touched, and moves the
  // position past the whole field even when the text ends at an earlier zero.
  const uint8_t* bytes = Take(count, out);
  std::string text = TextUpToZero(bytes, static_cast<size_t>(count));
  *out = textIsUtf8_ ? std::move(text) : CodePageToUtf8(text.c_str(), CurrentLocaleName());
}

int32_t DataFileReader::ReadCount(int minItemSize) {
  int32_t count = 0;
  ReadInt32(&count);
  if (!CountFits(count, Remaining(), minItemSize)) throw DataFileDamaged{};
  return count;
}

void DataFileReader::Release() {
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<uint8_t>().swap(bytes_);
  pos_ = 0;
  itemSize_ = 0;
}

void ResetDataStreams() {
  g_LastDataFileTextIsUtf8 = 0;
  g_LocaleRow = 1;
}

void ScrambleDataBuffer(uint8_t* buffer, size_t start, size_t end, int seedCount, const uint8_t* seeds, int checkMode,
                        uint8_t* checkByte, const char* fileName) {
  if (seedCount > 3) seedCount = 3;
  if (seedCount >= 1) {
    // This return also skips the check byte, in either mode. A seedCount of 0 does not come here,
    // so a caller can ask for the check without passing seeds.
    bool allZero = true;
    for (int k = 0; k < seedCount; ++k) allZero = allZero && seeds[k] == 0;
    if (allZero) return;
  }
  if (checkMode < 0 && checkByte) *checkByte = ByteSum(buffer, start, end);
  ScramblePasses(buffer, start, end, seedCount, seeds);
  if (checkMode > 0 && checkByte && ByteSum(buffer, start, end) != *checkByte) {
    const std::string name = fileName ? fileName : "";
    // The rename comes before the report because the message tells the player that the name was
    // changed.
    RenameBrokenFile(name);
    ReportDataFileError(FormatMessageText(LocalizeMessage(kBrokenFileMessage), name.c_str()), true);
    SvcExitProcess(1);
  }
}

std::string RenameBrokenFile(const std::string& path) {
  if (path.empty()) return {};
  std::string candidate = path + ".broken";
  // For "a.dat" the names tried are "a.dat.broken", "a.dat.brokenx", "a.dat.brokenxx" and so on.
  for (int i = 0; i < kMaxBrokenNameTries; ++i, candidate += 'x') {
    if (SvcRenameFile(path.c_str(), candidate.c_str(), false)) return candidate;
    if (!SvcPathExists(candidate.c_str())) return {};  // not taken: the file itself cannot move
  }
  return {};
}

void ReportDataFileError(const std::string& message, bool allowBox) {
  const bool shown = ReportErrorGateOpen();
  ReportError(true, message, "", "");
  if (!shown && allowBox) SvcMessageBox(nullptr, message.c_str(), LocalizeMessage("エラー"), kSvcButtonsOk);
}

DataFileOpen ReadGameFileWhole(const char* path, std::vector<uint8_t>* bytes) {
  const int handle = FileLayer::OpenFile(path);
  if (handle == 0) return DataFileOpen::kMissing;
  const int64_t size = FileLayer::SizeOfOpenFile(handle);
  // Reader positions are ints, so a larger file could not be addressed and counts as damaged.
  bool whole = size >= 0 && size <= std::numeric_limits<int>::max();
  if (whole) {
    bytes->assign(static_cast<size_t>(size), 0);
    whole = FileLayer::ReadFile(bytes->data(), size, handle) == size;
  }
  DxDeleteHandle(handle);
  return whole ? DataFileOpen::kOpened : DataFileOpen::kDamaged;
}

DataFileOpen OpenDataFile(const char* path, const DataFileHeaderLayout& layout, char typeLetter,
                          DataFileReader* reader) {
  std::vector<uint8_t> bytes;
  const DataFileOpen read = ReadGameFileWhole(path, &bytes);
  if (read != DataFileOpen::kOpened) return read;
  return OpenDataFileBytes(std::move(bytes), layout, typeLetter, reader);
}

DataFileOpen OpenDataFileBytes(std::vector<uint8_t> bytes, const DataFileHeaderLayout& layout, char typeLetter,
                               DataFileReader* reader) {
  reader->bytes_ = std::move(bytes);
  std::vector<uint8_t>& buffer = reader->bytes_;
  if (buffer.size() < layout.size || buffer.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    reader->Release();
    return DataFileOpen::kDamaged;
  }
  const uint8_t* header = buffer.data();
  reader->textIsUtf8_ = HeaderSaysUtf8(header, layout);
  // Set even if the load fails later, since a file without its own header takes its text form from
  // here.
  g_LastDataFileTextIsUtf8 = reader->textIsUtf8_ ? 1 : 0;
  reader->pos_ = static_cast<int>(layout.size);
  reader->itemSize_ = 0;
  if (!IsPlainDataFileHeader(header, buffer.size(), layout, typeLetter)) {
    const std::array<uint8_t, 3> seeds = DataFileSeeds(header, layout);
    // Starts after the header, which stays as read: CloseDataFile takes the seeds and check byte
    // from it again.
    ScrambleDataBuffer(buffer.data(), layout.size, buffer.size(), 3, seeds.data(), 0, nullptr, nullptr);
  }
  return DataFileOpen::kOpened;
}

void CloseDataFile(DataFileReader& reader, const char* path, const DataFileHeaderLayout& layout) {
  std::vector<uint8_t>& buffer = reader.bytes_;
  if (layout.checkOffset >= 0 && buffer.size() >= layout.size && !AllSeedsZero(DataFileSeeds(buffer.data(), layout))) {
    uint8_t check = buffer[static_cast<size_t>(layout.checkOffset)];
    // Only bytes up to the read position are summed, so a loader must have read exactly the
    // checked part before closing. A position inside the header gives an empty range.
    const size_t end = std::min(static_cast<size_t>(std::max(reader.pos_, 0)), buffer.size());
    ScrambleDataBuffer(buffer.data(), layout.size, std::max(end, layout.size), 0, nullptr, 3, &check, path);
  }
  reader.Release();
}

}  // namespace narv

/*
 * Loads the tile-set file and brings all four of its formats to one shape in memory. Load fetches
 * the bytes, LoadBytes opens them and takes the format from the version byte, and each TileSet
 * then reads itself in that format. The format travels through a global, so it must be set before
 * the first TileSet is read. ConvertTileChipNumber maps the chip numbers of commands onto the same
 * widened tile indices.
 */
#include "data/tile_set.h"

#include <cstdint>
#include <utility>

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/data_report.h"
#include "data/database.h"
#include "platform/services.h"

namespace narv {

int g_TileSetFormatVersion = 4;

namespace {
constexpr uint8_t kFirstVersion = 207, kLastVersion = 210;
constexpr uint8_t kClosingByte = 207;
constexpr uint8_t kCheckByte = 255;
constexpr const char* kClosingMessage = "タイルセットデータの読み込みに失敗しました";
constexpr const char* kClosingCaption = "ファイル読み込みエラー";
constexpr const char* kCheckMessage = "タイルセットのロードに失敗しました、ファイル破損の可能性があります";
constexpr const char* kChipMessage = "チップ番号変換に失敗しました、開発者に連絡してください";
constexpr const char* kChipDetail = "変換しようとしたチップ番号 [%d]";

// The smallest stored tile set: a name and eight images (empty texts), the
// check byte, two empty tables and the byte between them.
constexpr int kMinTileSetBytes = 9 * 4 + 1 + 4 + 1 + 4;
// Flags that, in files of the first two formats, also made a tile
// transparent for passability.
constexpr int32_t kOldAboveFlags = 0x10 | 0x100;
constexpr int32_t kPassThroughFlag = 0x200;

void ClosingBox() {
  SvcMessageBox(nullptr, LocalizeMessage(kClosingMessage), LocalizeMessage(kClosingCaption), kSvcButtonsOkCancel);
}

// Shifts everything from `at` upwards by `n` places. The position is clamped because a table may
// hold fewer entries than the slots it should have.
template <typename T>
void InsertZeros(std::vector<T>& v, size_t at, size_t n) {
  if (at > v.size()) at = v.size();
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), n, T{0});
}
}  // namespace

TileSet::TileSet() : tags(kAutotileSlots), attributes(kAutotileSlots, 0) {
  // Each autotile slot starts with its own number as its tag.
  for (int i = 0; i < kAutotileSlots; ++i) tags[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
}

void TileSet::Read(DataFileReader& in) {
  const int format = g_TileSetFormatVersion;
  in.ReadString(&name);
  const int images = format >= 4 ? 32 : (format == 3 ? 16 : 8);
  for (int i = 0; i < kTileSetImages; ++i) {
    if (i < images) {
      in.ReadString(&imageFiles[static_cast<size_t>(i)]);
    } else {
      // LoadBytes reuses the sets already in the list, so names from an earlier load have to be
      // removed here.
      imageFiles[static_cast<size_t>(i)].clear();
    }
  }
  uint8_t check = 0;
  in.ReadByte(&check);
  // A wrong check byte only shows a message; reading goes on with the next field.
  if (check != kCheckByte) SvcMessageBox(nullptr, LocalizeMessage(kCheckMessage), "", kSvcButtonsOk);
  const int32_t tagCount = in.ReadCount(1);
  tags.assign(static_cast<size_t>(tagCount), 0);
  for (uint8_t& t : tags) in.ReadByte(&t);
  uint8_t between = 0;
  in.ReadByte(&between);
  // The argument is the stored size of one entry: format 1 keeps attributes as single bytes, later
  // formats as 32-bit words.
  const int32_t attributeCount = in.ReadCount(format == 1 ? 1 : 4);
  attributes.assign(static_cast<size_t>(attributeCount), 0);
  for (int32_t& a : attributes) {
    if (format == 1) {
      uint8_t b = 0;
      in.ReadByte(&b);
      a = b;
    } else {
      in.ReadInt32(&a);
    }
  }
  // Formats 1 and 2 have 8 autotile slots, so 8 more go in behind them. Old index 8, the first
  // base tile, moves to 16 here and to 32 in the next step.
  if (format <= 2) {
    InsertZeros(tags, 8, 8);
    InsertZeros(attributes, 8, 8);
    for (int32_t& a : attributes) {
      // The old flags stay set and the new one is added: 0x10 becomes 0x210.
      if (a & kOldAboveFlags) a |= kPassThroughFlag;
    }
  }
  // Runs for formats 1 to 3, which all have 16 slots by now; the older ones must have been widened
  // above first.
  if (format <= 3) {
    InsertZeros(tags, 16, 16);
    InsertZeros(attributes, 16, 16);
  }
}

TileSetList::TileSetList() : sets(1) {}

int TileSetList::Load() {
  const std::string path = g_DatabaseFolder + kTileSetFileName;
  std::vector<uint8_t> bytes;
  // Every failure shows the loader's one box: a game cannot draw its maps
  // without its tile sets.
  if (ReadGameFileWhole(path.c_str(), &bytes) != DataFileOpen::kOpened) {
    ClosingBox();
    return 0;
  }
  return LoadBytes(std::move(bytes), path);
}

int TileSetList::LoadBytes(std::vector<uint8_t> bytes, const std::string& path) {
  DataFileReader in;
  if (OpenDataFileBytes(std::move(bytes), kDataFileHeader, kDataFileTypeMain, &in) != DataFileOpen::kOpened) {
    ClosingBox();
    return 0;
  }
  try {
    uint8_t version = 0;
    in.ReadByte(&version);
    // Checked before the format and the list are touched, so an unknown version changes neither.
    if (version < kFirstVersion || version > kLastVersion) {
      in.Release();
      ClosingBox();
      return 0;
    }
    // Version byte 207 gives format 1 and 210 gives format 4.
    g_TileSetFormatVersion = version - kFirstVersion + 1;
    const int32_t count = in.ReadCount(kMinTileSetBytes);
    // Sets that already exist are kept and overwritten by Read; surplus ones are dropped.
    sets.resize(static_cast<size_t>(count));
    for (TileSet& t : sets) t.Read(in);
    uint8_t closing = 0;
    in.ReadByte(&closing);
    // Thrown so that a wrong closing byte shares the cleanup and the single message box below.
    if (closing != kClosingByte) throw DataFileDamaged{};
  } catch (const DataFileDamaged&) {
    // A file that ends early, or a count its bytes cannot hold, fails as a
    // wrong closing byte does.
    in.Release();
    ClosingBox();
    return 0;
  }
  CloseDataFile(in, path.c_str(), kDataFileHeader);
  return 1;
}

int ConvertTileChipNumber(int chip) {
  if (chip >= 0 && chip <= 7) return chip;
  // Base tiles move up by 24, so chip 8 becomes index 32. The upper bound keeps the addition from
  // overflowing.
  if (chip >= 8 && chip <= INT32_MAX - 24) return chip + 24;
  // Negative numbers name the further autotiles in falling order: -11 gives 8 and -34 gives 31.
  if (chip >= -34 && chip <= -11) return -3 - chip;
  const std::string detail = FormatMessageText(LocalizeMessage(kChipDetail), chip);
  ReportError(true, LocalizeMessage(kChipMessage), detail, CurrentEventLocation());
  return 0;
}

}  // namespace narv

/*
 * Loads a map into MapData, either from a named file in the database folder or from bytes already
 * in memory. Both loads open a DataFileReader and hand it to ReadOpenedMap, which empties the map,
 * checks the version byte and reads the header, the tile layers and then the events with their
 * pages. Damage found along the way is thrown as DataFileDamaged and caught there, where the map
 * is emptied again and a message box shown. Events are kept sorted by id while they are read.
 */
#include "data/map_data.h"

#include <utility>

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/database.h"
#include "platform/services.h"

namespace narv {
namespace {
constexpr const char* kNoNameMessage = "マップファイル名が設定されていないマップに移動しようとしました。";
constexpr const char* kMissingMessage = "マップファイル %s がありません";
constexpr const char* kMissingCaption = "読み込みエラー";
constexpr const char* kDamagedMessage =
    "エラー：マップデータ %s が破損しているか、\r\nマップファイル形式ではありません。";
constexpr const char* kDamagedCaption = "マップ移動エラー";

constexpr uint8_t kVersionE = 'e', kVersionF = 'f';

// The smallest stored forms, for the counts a file gives: a page is its two
// markers, the fixed fields, an empty text, a route without commands, one
// command and an empty byte list.
constexpr int kMinTextBytes = 4;
constexpr int kMinRouteBytes = 6 + 4;
constexpr int kMinCommandBytes = 1 + 4 + 1 + 1 + 1;
// Comes to 77 bytes, added up in ReadPage's order. Too high a sum would refuse valid files, while
// one too low only loosens the check.
constexpr int kMinPageBytes = 1 + 4 + kMinTextBytes + 4 + 1 + 4 + 16 + 16 + kMinRouteBytes + 4 + kMinCommandBytes + 4 + 1;
// 107 bytes with its one page: with 1000 bytes left, ReadBody accepts at most 9 events.
constexpr int kMinEventBytes = 1 + 4 + 4 + kMinTextBytes + 12 + 4 + kMinPageBytes + 1;

void DamagedBox(const std::string& name) {
  const std::string text = FormatMessageText(LocalizeMessage(kDamagedMessage), name.c_str());
  SvcMessageBox(nullptr, text.c_str(), LocalizeMessage(kDamagedCaption), kSvcButtonsOk);
}

void ReadPage(DataFileReader& in, EventPage& p) {
  uint8_t marker = 0;
  in.ReadByte(&marker);
  in.ReadInt32(&p.tileGraphic);
  in.ReadString(&p.graphicFile);
  for (uint8_t* b : {&p.direction, &p.pattern, &p.opacity, &p.blendMode, &p.trigger}) in.ReadByte(b);
  for (uint8_t& f : p.conditionFlags) in.ReadByte(&f);
  for (int32_t& v : p.conditionVariables) in.ReadInt32(&v);
  for (int32_t& v : p.conditionValues) in.ReadInt32(&v);
  p.route.Read(in);
  // The list reader refuses a count of 0: such a page has no last command
  // to end its list and the file is damaged.
  const int start = in.Position();
  in.ReadInt32(&p.commandCount);
  // The count was read only to keep it in the page; ReadEventCommandList has to start at the count
  // itself.
  in.Seek(start);
  ReadEventCommandList(in, p.commands);
  const int32_t n = in.ReadCount(1);
  p.extraBytes.assign(static_cast<size_t>(n), 0);
  for (uint8_t& b : p.extraBytes) in.ReadByte(&b);
  in.ReadByte(&marker);
}

void ReadEvent(DataFileReader& in, MapEvent& e) {
  uint8_t marker = 0;
  int32_t unused = 0;
  in.ReadByte(&marker);
  in.ReadInt32(&unused);
  in.ReadInt32(&e.id);
  in.ReadString(&e.name);
  in.ReadInt32(&e.x);
  in.ReadInt32(&e.y);
  // A count the rest of the file cannot hold, or none at all, is damage.
  e.pageCount = in.ReadCount(kMinPageBytes);
  if (e.pageCount < 1) throw DataFileDamaged{};
  const int32_t n = in.ReadCount(1);
  e.extraBytes.assign(static_cast<size_t>(n), 0);
  for (uint8_t& b : e.extraBytes) in.ReadByte(&b);
  // Page 0 fills the page kept here and later ones are appended as they are read, so memory
  // follows the data rather than the stated count.
  e.pages.resize(1);
  for (int32_t i = 0; i < e.pageCount; ++i) {
    if (i > 0) e.pages.emplace_back();
    ReadPage(in, e.pages.back());
  }
  in.ReadByte(&marker);
}

// Everything after the version byte; throws DataFileDamaged.
void ReadBody(DataFileReader& in, MapData& map) {
  MapInfo& info = map.info;
  in.ReadString(&info.name);
  in.ReadInt32(&info.tileSetIndex);
  in.ReadInt32(&info.width);
  in.ReadInt32(&info.height);
  in.ReadInt32(&info.eventCount);
  // Sizes are bounded before anything is allocated. A side of 0 leaves no
  // cell under any character and is damage too.
  if (info.width < 1 || info.height < 1 || info.width > MapData::kMaxSide || info.height > MapData::kMaxSide ||
      int64_t{info.width} * info.height > MapData::kMaxCells) {
    throw DataFileDamaged{};
  }
  int32_t first = 0;
  const int startOfLayers = in.Position();
  in.ReadInt32(&first);
  // A leading -1 stands in for the whole tile block and stays consumed. Any other value is already
  // the first tile, so the reader steps back to it.
  if (first != -1) {
    in.Seek(startOfLayers);
    // Three layers of four-byte values: a 20 by 15 map needs 900 values, 3600 bytes. The 64-bit
    // product cannot overflow at the sides allowed above.
    const int64_t values = int64_t{3} * info.width * info.height;
    if (values * 4 > in.Remaining()) throw DataFileDamaged{};
  }
  map.ResetLayers(info.width, info.height);
  if (first != -1) {
    // Stored layer by layer, and within a layer column by column, matching the x-then-y nesting
    // that ResetLayers builds.
    for (auto& layer : map.layers) {
      for (auto& column : layer) {
        for (int32_t& v : column) in.ReadInt32(&v);
      }
    }
  }
  if (info.eventCount < 0) throw DataFileDamaged{};
  if (info.eventCount > 0 && info.eventCount > in.Remaining() / kMinEventBytes) throw DataFileDamaged{};
  map.events.reserve(static_cast<size_t>(info.eventCount));
  for (int32_t i = 0; i < info.eventCount; ++i) {
    map.events.emplace_back();
    ReadEvent(in, map.events.back());
    // Sinks the new event to its place by id: 3, 1, 2 becomes 1, 3 and then 1, 2, 3. The strict
    // comparison leaves equal ids in file order.
    for (size_t k = map.events.size() - 1; k > 0 && map.events[k].id < map.events[k - 1].id; --k) {
      std::swap(map.events[k], map.events[k - 1]);
    }
  }
  uint8_t marker = 0;
  in.ReadByte(&marker);
}

bool ReadOpenedMap(DataFileReader& in, MapData& map, const std::string& name, const std::string& path,
                   DataFileOpen opened) {
  map.info = MapInfo();
  for (auto& layer : map.layers) layer.clear();
  map.events.clear();
  if (opened != DataFileOpen::kOpened) {
    DamagedBox(name);
    return false;
  }
  try {
    int32_t unused = 0;
    uint8_t version = 0;
    in.ReadInt32(&unused);
    in.ReadByte(&version);
    if (version != kVersionE && version != kVersionF) throw DataFileDamaged{};
    ReadBody(in, map);
  } catch (const DataFileDamaged&) {
    in.Release();
    // Drops whatever was read before the damage. The layers are left with no columns, unlike in a
    // fresh MapData, so no cell may be indexed after a failed read.
    map.info = MapInfo();
    for (auto& layer : map.layers) layer.clear();
    map.events.clear();
    DamagedBox(name);
    return false;
  }
  // A scrambled file whose sum is off is renamed and ends the program.
  CloseDataFile(in, path.c_str(), kMapFileHeader);
  return true;
}
}  // namespace

MapInfo::MapInfo() : name(LocalizeMessage("なし")) {}

EventPage::EventPage() : commands(1) {}

MapEvent::MapEvent() : pages(1) {}

MapData::MapData() { ResetLayers(info.width, info.height); }

// Replaces all cells, so old tiles never survive. Neither side may be negative, as the cast would
// turn it into a huge size.
void MapData::ResetLayers(int32_t width, int32_t height) {
  for (auto& layer : layers) {
    layer.assign(static_cast<size_t>(width), std::vector<int32_t>(static_cast<size_t>(height), kAutotileValueBase));
  }
}

// A missing file or empty name returns before the map is touched, so the previous map stays; a
// damaged file leaves it empty.
bool MapData::Load(const std::string& name) {
  const std::string path = g_DatabaseFolder + name;
  DataFileReader in;
  const DataFileOpen opened =
      name.empty() ? DataFileOpen::kMissing : OpenDataFile(path.c_str(), kMapFileHeader, kDataFileTypeMain, &in);
  if (opened == DataFileOpen::kMissing) {
    const std::string text = name.empty() ? std::string(LocalizeMessage(kNoNameMessage))
                                          : FormatMessageText(LocalizeMessage(kMissingMessage), path.c_str());
    SvcMessageBox(nullptr, text.c_str(), LocalizeMessage(kMissingCaption), kSvcButtonsOkCancel);
    return false;
  }
  return ReadOpenedMap(in, *this, name, path, opened);
}

// The name serves only for messages and as the path given to CloseDataFile.
bool MapData::LoadBytes(std::vector<uint8_t> bytes, const std::string& name) {
  DataFileReader in;
  const DataFileOpen opened = OpenDataFileBytes(std::move(bytes), kMapFileHeader, kDataFileTypeMain, &in);
  return ReadOpenedMap(in, *this, name, name, opened);
}

// The lowest index with this id, or -1; the index is good only until the next load.
int MapData::FindEventIndex(int32_t id) const {
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace narv

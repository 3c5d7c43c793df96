// The map part of a save: where the hero's map stands, its tiles, the names
// and words of its tile set, its events as characters and the zoom.
#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/data_report.h"
#include "data/save_stream.h"
#include "data/text_helpers.h"
#include "map/map_state.h"
#include "state/game_state.h"

namespace narv {
namespace {

// Save formats from which the part changed.
constexpr int kSaveMapSize = 105;          // the map's size and its tile layers
constexpr int kSaveWordAttributes = 100;   // attribute words whole, not bytes
constexpr int kSaveZoom = 114;             // the zoom values
constexpr int kSaveOwnTileSet = 115;       // the saved attribute words are kept
constexpr int kSaveFifteenAutotiles = 115; // 15 autotile names, not 7
constexpr int kSaveAllAutotiles = 138;     // 31 autotile names; no gap to insert

constexpr int32_t kLayersLeftOut = -1;
constexpr int kSavedAutotileNames = 31;
// Older attribute lists held 16 autotile words; the plain tiles now start
// at 32, so 16 empty words go in at 16.
constexpr size_t kOldAutotileWords = 16;
// No character record of any save format is shorter: even the oldest with
// an empty name and empty routes takes over 70 bytes.
constexpr int kMinCharacterRecord = 40;

bool ReadName(SaveReader& in, std::string* out) {
  std::string text;
  if (!in.ReadString(&text, 4)) {
    in.Fail();
    return false;
  }
  *out = in.TextIsUtf8() ? std::move(text) : CodePageToUtf8KeepEscapes(text.c_str(), CurrentLocaleName());
  return true;
}

}  // namespace

bool MapState::WriteSave(SaveWriter& out, const SystemState& system) const {
  const int32_t width = Width(), height = Height();
  out.WriteInt32(currentMapId);
  out.WriteInt32(displayX);
  out.WriteInt32(displayY);
  out.WriteInt32(width);
  out.WriteInt32(height);
  if (system.skipTileLayersInSave != 0) {
    out.WriteInt32(kLayersLeftOut);
  } else {
    for (const auto& layer : map.layers) {
      for (int32_t x = 0; x < width; ++x) {
        const size_t cx = static_cast<size_t>(x);
        const std::vector<int32_t>* column = cx < layer.size() ? &layer[cx] : nullptr;
        for (int32_t y = 0; y < height; ++y) {
          out.WriteInt32(column && static_cast<size_t>(y) < column->size() ? (*column)[static_cast<size_t>(y)] : 0);
        }
      }
    }
  }
  out.WriteString(baseTileImageName, 4);
  for (int i = 0; i < kSavedAutotileNames; ++i) out.WriteString(autotileImageNames[static_cast<size_t>(i)], 4);
  out.WriteInt32(static_cast<int32_t>(tileAttributes.size()));
  for (int32_t word : tileAttributes) out.WriteInt32(word);
  out.WriteInt32(static_cast<int32_t>(events.size()));
  for (const Game_Event& e : events) e.WriteSave(out);
  for (int32_t v : {zoomCenterXTarget, zoomCenterXStart, zoomCenterYTarget, zoomCenterYStart, zoomTarget, zoomStart,
                    zoomFrames, zoomFramesLeft, zoomCenterX, zoomCenterY, zoom}) {
    out.WriteInt32(v);
  }
  out.WriteInt32(static_cast<int32_t>(extraValues.size()));
  for (int32_t v : extraValues) out.WriteInt32(v);
  return true;
}

bool MapState::RestoreFromSave(SaveReader& in, bool reload) {
  const int version = in.FormatVersion();
  auto Fail = [&in] {
    in.Fail();
    return false;
  };

  int32_t mapId = 0;
  if (!in.ReadInt32(&mapId)) return false;
  currentMapId = mapId;
  // A save made before the first transfer names no map: the game goes on
  // without one until the next transfer, as a new game does.
  if (reload && mapId >= 0) LoadMap(mapId);
  if (!in.ReadInt32(&displayX) || !in.ReadInt32(&displayY)) return false;

  if (version >= kSaveMapSize) {
    int32_t width = 0, height = 0;
    if (!in.ReadInt32(&width) || !in.ReadInt32(&height)) return false;
    // No map of this size can be loaded either.
    if (width < 0 || height < 0 || width > MapData::kMaxSide || height > MapData::kMaxSide ||
        int64_t{width} * height > MapData::kMaxCells) {
      return Fail();
    }
    const int64_t cells = int64_t{width} * height;
    const int before = in.Position();
    int32_t first = 0;
    if (!in.ReadInt32(&first)) return false;
    const bool leftOut = first == kLayersLeftOut;
    if (!leftOut) {
      in.Seek(before);
      if (3 * cells * 4 > in.Remaining()) return Fail();
    }
    map.info.width = width;
    map.info.height = height;
    for (auto& layer : map.layers) {
      layer.assign(static_cast<size_t>(width), std::vector<int32_t>(static_cast<size_t>(height), 0));
    }
    // The request belongs to the running game: a snapshot's copy leaves
    // the live map's restart alone.
    if (reload) g_GameStateBlock.tileReload = leftOut ? 1 : 0;
    if (!leftOut) {
      for (auto& layer : map.layers) {
        for (std::vector<int32_t>& column : layer) {
          for (int32_t& cell : column) {
            if (!in.ReadInt32(&cell)) return false;
          }
        }
      }
    }
  }

  if (!ReadName(in, &baseTileImageName)) return false;
  const int names = version < kSaveFifteenAutotiles ? 7 : version < kSaveAllAutotiles ? 15 : kSavedAutotileNames;
  for (int i = 0; i < names; ++i) {
    if (!ReadName(in, &autotileImageNames[static_cast<size_t>(i)])) return false;
  }

  const bool bytes = version < kSaveWordAttributes;
  int32_t count = 0;
  if (!in.ReadCount(&count, bytes ? 1 : 4)) return false;
  tileAttributes.resize(static_cast<size_t>(count));
  for (int32_t& word : tileAttributes) {
    if (bytes) {
      uint8_t low = 0;
      if (!in.ReadByte(&low)) return false;
      word = static_cast<int32_t>((static_cast<uint32_t>(word) & ~0xFFu) | low);
    } else if (!in.ReadInt32(&word)) {
      return false;
    }
  }
  if (tileAttributes.size() > kOldAutotileWords && version < kSaveAllAutotiles) {
    tileAttributes.insert(tileAttributes.begin() + kOldAutotileWords, kOldAutotileWords, 0);
  }

  int32_t eventCount = 0;
  if (!in.ReadCount(&eventCount, kMinCharacterRecord)) return false;
  if (events.size() < static_cast<size_t>(eventCount)) {
    events.resize(static_cast<size_t>(eventCount));
    if (reload) {
      ReportError(true,
                  LocalizeMessage("【警告】エディットにより、これから表示しようとしているマップのイベント数が、"
                                  "セーブ時より少なくなっています！"),
                  LocalizeMessage("安全のため、この後、マップを再移動するなどして、マップの再読み込みを行ってください。"),
                  LocalizeMessage("このままイベントを起動させると、IDズレや強制終了エラーが発生する可能性があります"));
    }
  }
  for (int32_t i = 0; i < eventCount; ++i) {
    if (!events[static_cast<size_t>(i)].ReadSave(in)) return Fail();
  }

  if (version >= kSaveZoom) {
    for (int32_t* v : {&zoomCenterXTarget, &zoomCenterXStart, &zoomCenterYTarget, &zoomCenterYStart, &zoomTarget,
                       &zoomStart, &zoomFrames, &zoomFramesLeft, &zoomCenterX, &zoomCenterY, &zoom}) {
      if (!in.ReadInt32(v)) return false;
    }
  }

  if (!in.ReadCount(&count, 4)) return false;
  extraValues.resize(static_cast<size_t>(count));
  for (int32_t& v : extraValues) {
    if (!in.ReadInt32(&v)) return false;
  }

  if (version < kSaveOwnTileSet) {
    const int32_t index = map.info.tileSetIndex;
    if (index >= 0 && static_cast<size_t>(index) < tileSets.sets.size()) {
      tileSet = tileSets.sets[static_cast<size_t>(index)];
    }
    tileAttributes = tileSet.attributes;
  }
  return !in.Failed();
}

}  // namespace narv

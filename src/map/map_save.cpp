// The map part of a save: where the hero's map stands, its tiles, the names
// and words of its tile set, its events as characters and the zoom.
#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/data_report.h"
#include "data/save_fields.h"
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

// Every field of the map's part in the order of the file. Into the running
// game (`live`) the saved map is loaded from its file as soon as its ID is
// read, and the rest of the part goes over it.
template <typename S, typename Map>
bool MapFields(S& s, Map& m, bool live, bool skipLayers) {
  constexpr bool kReading = S::kReading;
  const auto fail = [&s] {
    if constexpr (kReading) s.Fail();
    return false;
  };
  if (!s.I32(m.currentMapId)) return false;
  if constexpr (kReading) {
    // A save made before the first transfer names no map: the game goes on
    // without one until the next transfer, as a new game does.
    if (live && m.currentMapId >= 0) m.LoadMap(m.currentMapId);
  }
  if (!s.I32(m.displayX) || !s.I32(m.displayY)) return false;

  if (s.From(kSaveMapSize)) {
    int32_t width = m.Width(), height = m.Height();
    if (!s.I32(width) || !s.I32(height)) return false;
    bool leftOut = skipLayers;
    if constexpr (kReading) {
      // No map of this size can be loaded either.
      if (width < 0 || height < 0 || width > MapData::kMaxSide || height > MapData::kMaxSide ||
          int64_t{width} * height > MapData::kMaxCells) {
        return fail();
      }
      const int64_t cells = int64_t{width} * height;
      if (!s.TakeIf32(kLayersLeftOut, leftOut)) return false;
      if (!leftOut && !s.Holds(3 * cells * 4)) return fail();
      m.map.info.width = width;
      m.map.info.height = height;
      for (auto& layer : m.map.layers) {
        layer.assign(static_cast<size_t>(width), std::vector<int32_t>(static_cast<size_t>(height), 0));
      }
      // The request belongs to the running game: a snapshot's copy leaves
      // the live map's restart alone.
      if (live) g_GameStateBlock.tileReload = leftOut ? 1 : 0;
    } else if (leftOut) {
      s.I32(kLayersLeftOut);
    }
    // Every layer column by column; a column shorter than the map's height
    // is saved with zeros.
    if (!leftOut) {
      for (auto& layer : m.map.layers) {
        for (int32_t x = 0; x < width; ++x) {
          const size_t cx = static_cast<size_t>(x);
          if constexpr (kReading) {
            for (int32_t& cell : layer[cx]) {
              if (!s.I32(cell)) return false;
            }
          } else {
            const std::vector<int32_t>* column = cx < layer.size() ? &layer[cx] : nullptr;
            for (int32_t y = 0; y < height; ++y) {
              s.I32(column && static_cast<size_t>(y) < column->size() ? (*column)[static_cast<size_t>(y)] : 0);
            }
          }
        }
      }
    }
  }

  if (!s.Text(m.baseTileImageName, 4)) return false;
  const int names = !s.From(kSaveFifteenAutotiles) ? 7 : !s.From(kSaveAllAutotiles) ? 15 : kSavedAutotileNames;
  for (int i = 0; i < names; ++i) {
    if (!s.Text(m.autotileImageNames[static_cast<size_t>(i)], 4)) return false;
  }

  // Older formats held the low byte of each attribute word only.
  const bool bytes = !s.From(kSaveWordAttributes);
  int32_t count = static_cast<int32_t>(m.tileAttributes.size());
  if (!s.Count(count, bytes ? 1 : 4)) return false;
  if constexpr (kReading) m.tileAttributes.resize(static_cast<size_t>(count));
  for (auto& word : m.tileAttributes) {
    if (!bytes) {
      if (!s.I32(word)) return false;
    } else if constexpr (kReading) {
      uint8_t low = 0;
      if (!s.U8(low)) return false;
      word = static_cast<int32_t>((static_cast<uint32_t>(word) & ~0xFFu) | low);
    }
  }
  if constexpr (kReading) {
    if (m.tileAttributes.size() > kOldAutotileWords && !s.From(kSaveAllAutotiles)) {
      m.tileAttributes.insert(m.tileAttributes.begin() + kOldAutotileWords, kOldAutotileWords, 0);
    }
  }

  int32_t eventCount = static_cast<int32_t>(m.events.size());
  if (!s.Count(eventCount, kMinCharacterRecord)) return false;
  if constexpr (kReading) {
    if (m.events.size() < static_cast<size_t>(eventCount)) {
      m.events.resize(static_cast<size_t>(eventCount));
      if (live) {
        ReportError(true,
                    LocalizeMessage("【警告】エディットにより、これから表示しようとしているマップのイベント数が、"
                                    "セーブ時より少なくなっています！"),
                    LocalizeMessage("安全のため、この後、マップを再移動するなどして、マップの再読み込みを行ってください。"),
                    LocalizeMessage("このままイベントを起動させると、IDズレや強制終了エラーが発生する可能性があります"));
      }
    }
    for (int32_t i = 0; i < eventCount; ++i) {
      if (!m.events[static_cast<size_t>(i)].ReadSave(s)) return fail();
    }
  } else {
    for (const Game_Event& e : m.events) e.WriteSave(s.Stream());
  }

  if (s.From(kSaveZoom)) {
    for (auto* v : {&m.zoomCenterXTarget, &m.zoomCenterXStart, &m.zoomCenterYTarget, &m.zoomCenterYStart, &m.zoomTarget,
                    &m.zoomStart, &m.zoomFrames, &m.zoomFramesLeft, &m.zoomCenterX, &m.zoomCenterY, &m.zoom}) {
      if (!s.I32(*v)) return false;
    }
  }

  count = static_cast<int32_t>(m.extraValues.size());
  if (!s.Count(count, 4)) return false;
  if constexpr (kReading) m.extraValues.resize(static_cast<size_t>(count));
  for (auto& v : m.extraValues) {
    if (!s.I32(v)) return false;
  }

  if constexpr (kReading) {
    // Older formats keep the attribute words of the map's tile set.
    if (!s.From(kSaveOwnTileSet)) {
      const int32_t index = m.map.info.tileSetIndex;
      if (index >= 0 && static_cast<size_t>(index) < m.tileSets.sets.size()) {
        m.tileSet = m.tileSets.sets[static_cast<size_t>(index)];
      }
      m.tileAttributes = m.tileSet.attributes;
    }
    return !s.Failed();
  }
  return true;
}

}  // namespace

bool MapState::WriteSave(SaveWriter& out, const SystemState& system) const {
  SaveFieldWriter s(out);
  return MapFields(s, *this, false, system.skipTileLayersInSave != 0);
}

bool MapState::RestoreFromSave(SaveFieldReader& s, bool live) { return MapFields(s, *this, live, false); }

bool MapState::RestoreFromSave(SaveReader& in, bool live) {
  SaveFieldReader s(in);
  return RestoreFromSave(s, live);
}

}  // namespace narv

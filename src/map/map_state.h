// The live map, its events and the hero, as far as the shell drives them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/map_data.h"
#include "data/tile_set.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/parallel_common_event.h"
#include "map/backdrop_layer.h"
#include "map/character_sprite.h"
#include "map/event_cells.h"
#include "map/game_character.h"
#include "map/game_event.h"
#include "map/game_player.h"
#include "map/tile_layer_drawer.h"

namespace narv {

class SaveReader;
class SaveWriter;
struct SystemState;
class SaveFieldReader;

// Attribute-word bits of a tile.
enum TileAttributeBit : int32_t {
  kTileBlockDown = 0x1,   // with kTileQuarters: the lower-right quarter
  kTileBlockLeft = 0x2,   // the lower-left quarter
  kTileBlockRight = 0x4,  // the upper-right quarter
  kTileBlockUp = 0x8,     // the upper-left quarter
  kTileAbove = 0x10,
  kTileQuarters = 0x20,
  kTileCounter = 0x80,
  kTilePriority = 0x100,
  kTilePassThrough = 0x200,
};
inline constexpr int32_t kTileWall = 0xF;

struct MapState {
  MapState();
  // Back to no map; the tile sets, the loaded map, names and tables stay.
  void Reset();

  // One frame of the map: pages chosen again when asked, the scroll, the
  // shake and the zoom, then every event moves and runs its interpreter.
  void Update();
  // Starts a scroll of the view by (dx, dy) quarter pixels; speed code 8
  // covers it at once. A new scroll replaces a running one.
  void StartScroll(int64_t dx, int64_t dy, int speedCode);
  void UpdateShake();
  // The scroll has distance left on either axis.
  bool ScrollRemains() const;
  void LoadMap(int mapId);
  // The game has a file for the map: a load can find it.
  static bool MapFileExists(int mapId);
  void StartMapSound();
  void ReloadTileLayers(int mapId);
  // Makes `set` the working tile set: its image names, tags and attribute
  // words, which also become the table the chip setting resets to.
  void UseTileSet(const narv::TileSet& set);
  void RefreshEvents();

  // The map part of a save: the map id, the view origin, the tile layers
  // (unless the system state leaves them out), the tile-set names and
  // attribute words, one character record per event, the zoom and the extra
  // values. The writer always writes the current form.
  bool WriteSave(SaveWriter& out, const SystemState& system) const;
  // Reads the part back, switching on the reader's format version. With
  // `live` set the saved map is loaded from its file first and the saved
  // state laid over it (the live game); into a snapshot's copy the caller
  // resets it first and passes false. False when the data ends early or
  // holds impossible sizes: the reader has failed, and what was read before
  // stays.
  bool RestoreFromSave(SaveReader& in, bool live);
  // The same from a field reader: the file's, or the fields a live load
  // kept from it.
  bool RestoreFromSave(SaveFieldReader& s, bool live);
  // Writes the tile of attribute index `chip` into a rectangle of a tile
  // layer (0-2), cut at the map's right and bottom edges, and works out the
  // autotile shapes on the rectangle's border and the ring around it again.
  // False, changing nothing, for a layer, chip or corner outside the map.
  bool OverwriteChips(int layer, int32_t x, int32_t y, int32_t width, int32_t height, int64_t chip);

  int32_t Width() const { return map.info.width; }
  int32_t Height() const { return map.info.height; }
  // The live event with that id on the current map, or null.
  Game_Event* FindEvent(int32_t id);
  // The index of the events by cell serves the current events and map.
  bool EventCellsServe() const {
    return eventCells.Serves(events, map.events, int64_t{2} * Width(), int64_t{2} * Height());
  }
  // An event of the list moved: the index of event cells follows it.
  void NoteEventMoved(const Game_Event& e);

  // Positions are in half tiles. The attribute index of a cell (x and y
  // wrapped into the map), -1 on a map without cells.
  int32_t TileIndexAt(int32_t x, int32_t y, int layer) const;
  // Whether a character at (x, y) may cross the edge in that direction
  // (0: only whether it may stand there); stepSize 1 half-tile steps, 2
  // whole-tile steps.
  bool CanPass(int32_t x, int32_t y, int direction, int stepSize, bool tall) const;
  bool IsPassableAt(int32_t x, int32_t y) const;
  bool IsCounterAt(int32_t x, int32_t y) const;
  uint8_t TagAt(int32_t x, int32_t y) const;

  narv::TileSet tileSet;  // working copy of the current map's tile set
  MapData map;
  // The map id before the first transfer, which then loads the start map.
  static constexpr int32_t kNoMapLoaded = -1;
  int32_t currentMapId = kNoMapLoaded;
  int32_t displayX = 0;  // display origin, quarter pixels
  int32_t displayY = 0;
  int32_t scrollDirX = 0, scrollDirY = 0;
  int32_t scrollLeftX = 0, scrollLeftY = 0;
  int32_t scrollSpeedX = 0, scrollSpeedY = 0;
  std::string baseTileImageName;
  // Images of autotiles 2 to 32 in slots 0 to 30.
  std::array<std::string, 32> autotileImageNames;
  uint8_t refreshPending = 0;
  std::vector<uint8_t> tileTags;
  std::vector<int32_t> tileAttributes;
  std::vector<int32_t> loadedTileAttributes;
  std::vector<Game_Event> events;  // one per definition of map, same order
  std::vector<ParallelCommonEventSlot> parallelCommonEvents;
  int32_t frameCounter = 0;
  uint8_t loopX = 0, loopY = 0;
  int32_t shakeOffsetX = 0, shakeOffsetY = 0;
  int32_t shakeAmplitudeX = 0, shakeSpeedX = 0, shakeAmplitudeY = 0, shakeSpeedY = 0;
  int32_t shakeFramesX = 0, shakeFramesY = 0, shakePosX = 0, shakePosY = 0, shakeDirX = 0, shakeDirY = 0;
  std::vector<int32_t> extraValues;
  TileSetList tileSets;
  int32_t zoomCenterXTarget = 0, zoomCenterXStart = 0, zoomCenterYTarget = 0, zoomCenterYStart = 0;
  int32_t zoomTarget = 100, zoomStart = 100, zoomFrames = 0, zoomFramesLeft = 0;
  int32_t zoomCenterX = 0, zoomCenterY = 0, zoom = 100;
  std::map<std::string, int32_t> eventIdsByName;
  // Kept only while the events take their frame (Update).
  EventCellIndex eventCells;
};

// The shape of an autotile cell from its 3 x 3 block: `same[(dx + 1) + 3 x
// (dy + 1)]` tells whether that neighbour is the same autotile (or lies
// outside the map). One digit per quarter, top-left (thousands) to
// bottom-right (units): 4 closed on all three sides, 3 open only at the
// corner, 1 open sideways, 2 open up or down, 0 open both ways.
int32_t ComputeAutotileShape(const std::array<bool, 9>& same);


// While set, an event whose active page is picked again keeps its current
// graphic and movement settings, so state restored from a save survives a
// restart.
extern int g_RefreshKeepsEventSettings;

extern MapState g_MapState;

// The map's one reset: the live map, the hero and the refresh flag back to
// their start values.
void ResetMapGlobals();
// What a title and data reload renews: a fresh hero (from the system state
// already renewed) and a fresh map state. The character tables and the
// refresh setting live on across the reload.
void ResetMapForReload();

}  // namespace narv

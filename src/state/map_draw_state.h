// What the map's drawing keeps between passes and frames, a slice of
// GameStateBlock (never saved). The map library (narv_map) owns it: its tile
// drawer records itself and the cells it covers, and the backdrop selection
// reads whether the panorama and fog are named by file (the system strings
// raise these flags too).
#pragma once

#include <array>
#include <cstdint>

namespace narv {

class TileLayerDrawer;
inline constexpr int32_t kVisibleRangeStale = -99999;

struct MapDrawState {
  // The tile drawer of the last tile pass, for the tile queries; null
  // before the first pass.
  TileLayerDrawer* ActiveTileDrawer = nullptr;
  // The screen cells the tile passes of one frame cover: first column,
  // first row, column end, row end (both exclusive), grid column and row
  // offsets. A first column of kVisibleRangeStale makes the next lower
  // pass compute it again.
  std::array<int32_t, 6> VisibleTileRange{kVisibleRangeStale, 0, 0, 0, 0, 0};

  uint8_t PanoramaByName = 0;  // the panorama is given by file name, not by number
  uint8_t FogByName = 0;       // the same for the fog
};

}  // namespace narv

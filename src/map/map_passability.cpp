// Tile attributes and passability of the current map. Positions are in half
// tiles; a character stands on a 2 x 2 block of half-tile cells whose top-left
// cell is its position, its feet in the lower row.
#include <cstdint>
#include <functional>

#include "data/basic_data.h"
#include "map/map_state.h"

namespace narv {
namespace {
constexpr int kTopLayer = 2;

// Value modulo m in 0..m-1, so -1 is odd.
int32_t Mod(int64_t v, int64_t m) { return static_cast<int32_t>(((v % m) + m) % m); }
bool Odd(int64_t v) { return Mod(v, 2) == 1; }

// The quarter bit of the half-tile cell (c, r) inside its tile.
int32_t QuarterBit(int64_t c, int64_t r) {
  // Each quarter borrows one direction bit: up is the upper left, right the upper right, left the
  // lower left and down the lower right. Cell (3, 4) has an odd column and an even row, so it
  // tests the right bit.
  if (!Odd(c)) return Odd(r) ? kTileBlockLeft : kTileBlockUp;
  return Odd(r) ? kTileBlockDown : kTileBlockRight;
}

int32_t DirectionMask(int direction) {
  switch (direction) {
    case 2: return kTileBlockDown;
    case 4: return kTileBlockLeft;
    case 6: return kTileBlockRight;
    case 8: return kTileBlockUp;
    default: return 0;
  }
}

// All bits of the wall mask must be set; a partial match is not a wall.
bool IsWall(int32_t a) { return (a & kTileWall) == kTileWall; }
}  // namespace

// Both lookups give an index into `events`, which is checked because the list may be shorter. The
// pointer holds only until that vector is resized.
Game_Event* MapState::FindEvent(int32_t id) {
  const int index = EventCellsServe() ? eventCells.FindDefinition(id) : map.FindEventIndex(id);
  if (index < 0 || static_cast<size_t>(index) >= events.size()) return nullptr;
  return &events[static_cast<size_t>(index)];
}

void MapState::NoteEventMoved(const Game_Event& e) {
  if (!EventCellsServe()) return;
  // The event may be a copy outside this map's list. std::less gives a defined order even for
  // unrelated pointers, and the subtraction below is valid only once the event is known to lie
  // inside the array.
  const std::less<const Game_Event*> before;
  const Game_Event* first = events.data();
  if (before(&e, first) || !before(&e, first + events.size())) return;
  eventCells.Moved(static_cast<size_t>(&e - first), e.X, e.Y);
}

int32_t MapState::TileIndexAt(int32_t x, int32_t y, int layer) const {
  const int32_t w = Width(), h = Height();
  if (w <= 0 || h <= 0 || layer < 0 || layer > kTopLayer) return -1;
  // Wraps on both axes whether or not the map loops, so callers do their own edge checks. On a map
  // 20 tiles wide, x = -1 becomes 39 and reads column 19.
  const size_t cx = static_cast<size_t>(Mod(x, int64_t{2} * w) / 2);
  const size_t cy = static_cast<size_t>(Mod(y, int64_t{2} * h) / 2);
  const auto& cells = map.layers[static_cast<size_t>(layer)];
  // A map whose load failed has no cells behind its size.
  if (cx >= cells.size() || cy >= cells[cx].size()) return -1;
  const int32_t v = cells[cx][cy];
  if (v < kAutotileValueBase) {
    const int64_t index = int64_t{v} + kAutotileSlots;
    return index < 0 ? -1 : static_cast<int32_t>(index);
  }
  // Drops the shape digits and undoes the + 1 used when an autotile is written: slot 3 is stored
  // as 4 * kAutotileValueBase plus its shape and comes back as 3.
  return v / kAutotileValueBase - 1;
}

bool MapState::CanPass(int32_t x, int32_t y, int direction, int stepSize, bool tall) const {
  const int64_t w2 = int64_t{2} * Width(), h2 = int64_t{2} * Height();
  // The character also covers column x + 1, so on a map 20 tiles wide the last x allowed is 38. A
  // tall one may stand at y = -1, where its feet are in row 0.
  if (!loopX && (x < 0 || x >= w2 - 1)) return false;
  if (!loopY && (y < (tall ? -1 : 0) || y >= h2 - 1)) return false;
  const int32_t d = DirectionMask(direction);
  const int64_t r = int64_t{y} + 1;
  for (const int64_t c : {int64_t{x}, int64_t{x} + 1}) {
    const bool leftColumn = c == x;
    int layer = kTopLayer;
    for (;;) {
      // Works down from the top layer, stepping over index 0 above the ground layer. The first
      // tile without the pass-through bit settles this column, and both columns must be free.
      int32_t index = TileIndexAt(static_cast<int32_t>(c), static_cast<int32_t>(r), layer);
      while (index == 0 && layer > 0) index = TileIndexAt(static_cast<int32_t>(c), static_cast<int32_t>(r), --layer);
      if (index < 0 || static_cast<size_t>(index) >= tileAttributes.size()) return false;
      const int32_t a = tileAttributes[static_cast<size_t>(index)];
      if (a & kTileQuarters) {
        if (stepSize == 2 ? (a & kTileWall) != 0 : (a & QuarterBit(c, r)) != 0) return false;
      } else {
        // A character straddling two tiles crosses only one of their edges.
        if (direction == 6 && leftColumn && (a & kTileBlockRight) && Odd(x)) return false;
        // At x = 3 the left column is the right half of tile 1 and the right column the left half
        // of tile 2. Going right tests tile 1's right edge, going left tile 2's left edge.
        if (direction == 4 && !leftColumn && (a & kTileBlockLeft) && Odd(x)) return false;
        // At an even x both columns lie in one tile, so testing the left one is enough. The down
        // bit counts with the feet in a tile's lower half (y = 4, feet row 5), the up bit with
        // them in the upper half (y = 3, feet row 4).
        if ((a & d) && stepSize == 1) {
          if ((direction == 6 || direction == 4) && leftColumn && !Odd(x)) return false;
          if (direction == 2 && !Odd(y)) return false;
          if (direction == 8 && Odd(y)) return false;
        }
        if (stepSize == 2 && (a & d)) return false;
        if (IsWall(a)) return false;
      }
      if (!(a & kTilePassThrough) || layer == 0) break;
      --layer;
    }
  }
  return true;
}

// Tests the single cell given, not the feet row below it, so the last row and column are allowed.
// Walls are checked before pass-through; a quarter tile then decides at once, while tiles drawn
// above defer to the next layer.
bool MapState::IsPassableAt(int32_t x, int32_t y) const {
  const int64_t w2 = int64_t{2} * Width(), h2 = int64_t{2} * Height();
  if (!loopX && (x < 0 || x > w2 - 1)) return false;
  if (!loopY && (y < 0 || y > h2 - 1)) return false;
  for (int layer = kTopLayer; layer >= 0; --layer) {
    int32_t index = TileIndexAt(x, y, layer);
    while (index == 0 && layer > 0) index = TileIndexAt(x, y, --layer);
    if (index < 0 || static_cast<size_t>(index) >= tileAttributes.size()) return false;
    const int32_t a = tileAttributes[static_cast<size_t>(index)];
    if (IsWall(a)) return false;
    if (a & kTilePassThrough) continue;
    if (a & kTileQuarters) return (a & QuarterBit(x, y)) == 0;
    if (a & kTileAbove) continue;
    return true;
  }
  return true;
}

bool MapState::IsCounterAt(int32_t x, int32_t y) const {
  if (currentMapId == -1) return false;
  const auto word = [&](int32_t cx, int32_t cy, int layer, bool* valid) {
    const int32_t index = TileIndexAt(cx, cy, layer);
    *valid = index >= 0 && static_cast<size_t>(index) < tileAttributes.size();
    return *valid ? tileAttributes[static_cast<size_t>(index)] : 0;
  };
  const bool wholeTiles = g_BasicData.Option(kOptionWholeTileSteps) != 0;
  for (int layer = kTopLayer; layer >= 0; --layer) {
    bool valid = false;
    if (wholeTiles) {
      if (word(x, y, layer, &valid) & kTileCounter) return true;
      continue;
    }
    // Looks at three columns and two rows around the position: x = 4, y = 6 covers columns 3 to 5
    // in rows 6 and 7. One cell without a valid tile rules out the layer, but not the layers
    // below.
    bool all = true, counter = false;
    for (int dy = 0; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        counter |= (word(x + dx, y + dy, layer, &valid) & kTileCounter) != 0;
        all &= valid;
      }
    }
    if (all && counter) return true;
  }
  return false;
}

uint8_t MapState::TagAt(int32_t x, int32_t y) const {
  if (currentMapId == -1) return 0;
  const auto tag = [&](int32_t cx, int layer) -> uint8_t {
    const int32_t index = TileIndexAt(cx, y + 1, layer);
    return index >= 0 && static_cast<size_t>(index) < tileTags.size() ? tileTags[static_cast<size_t>(index)] : 0;
  };
  // The topmost layer with a tag under either foot wins, and the larger tag if both have one: 3
  // and 5 give 5. Untagged tiles do not hide a tag on a lower layer.
  for (int layer = kTopLayer; layer >= 0; --layer) {
    const uint8_t t0 = tag(x, layer), t1 = tag(x + 1, layer);
    if (t0 || t1) return t0 > t1 ? t0 : t1;
  }
  return 0;
}

}  // namespace narv

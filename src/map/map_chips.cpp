// Tiles written into the live map by events, with the autotile shapes
// around them worked out again.
#include <algorithm>
#include <array>
#include <cstdint>

#include "data/map_data.h"
#include "data/tile_set.h"
#include "map/map_state.h"

namespace narv {
namespace {

constexpr int32_t kInsideShape = 4444;

// One quarter's digit from its vertical, horizontal and diagonal neighbour.
int32_t QuarterDigit(bool v, bool h, bool d) {
  if (v && h) return d ? 4 : 3;
  if (v) return 1;
  return h ? 2 : 0;
}

}  // namespace

int32_t ComputeAutotileShape(const std::array<bool, 9>& f) {
  return QuarterDigit(f[1], f[3], f[0]) * 1000 + QuarterDigit(f[1], f[5], f[2]) * 100 +
         QuarterDigit(f[7], f[3], f[6]) * 10 + QuarterDigit(f[7], f[5], f[8]);
}

bool MapState::OverwriteChips(int layer, int32_t x, int32_t y, int32_t width, int32_t height, int64_t chip) {
  const int32_t w = Width(), h = Height();
  if (layer < 0 || layer > 2 || chip < 0 || static_cast<uint64_t>(chip) >= tileAttributes.size()) return false;
  if (x < 0 || x >= w || y < 0 || y >= h) return false;
  auto& cells = map.layers[static_cast<size_t>(layer)];
  if (cells.size() < static_cast<size_t>(w)) return false;
  const int32_t x1 = x + std::clamp(width, 0, w - x), y1 = y + std::clamp(height, 0, h - y);
  const int32_t value = chip >= kAutotileSlots ? static_cast<int32_t>(chip - kAutotileSlots)
                                               : static_cast<int32_t>((chip + 1) * kAutotileValueBase + kInsideShape);
  for (int32_t cx = x; cx < x1; ++cx) {
    auto& column = cells[static_cast<size_t>(cx)];
    if (column.size() < static_cast<size_t>(h)) return false;
    std::fill(column.begin() + y, column.begin() + y1, value);
  }

  // Only cells on the border of the rectangle and in the ring around it
  // have a neighbour that changed; the cells strictly inside keep theirs.
  const int32_t rx0 = std::max(0, x - 1), ry0 = std::max(0, y - 1);
  const int32_t rx1 = std::min(w, x1 + 1), ry1 = std::min(h, y1 + 1);
  const auto at = [&](int32_t cx, int32_t cy) { return cells[static_cast<size_t>(cx)][static_cast<size_t>(cy)]; };
  for (int32_t cx = rx0; cx < rx1; ++cx) {
    for (int32_t cy = ry0; cy < ry1; ++cy) {
      if (cx > x && cx < x1 - 1 && cy > y && cy < y1 - 1) continue;
      const int32_t n = at(cx, cy) / kAutotileValueBase;
      if (n < 2) continue;
      const int64_t low = int64_t{n} * kAutotileValueBase, high = low + kAutotileValueBase;
      std::array<bool, 9> same{};
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int32_t nx = cx + dx, ny = cy + dy;
          const bool outside = nx < 0 || nx >= w || ny < 0 || ny >= h;
          const int32_t v = outside ? 0 : at(nx, ny);
          same[static_cast<size_t>((dx + 1) + 3 * (dy + 1))] = outside || (v >= low && v < high);
        }
      }
      same[4] = true;
      cells[static_cast<size_t>(cx)][static_cast<size_t>(cy)] = n * kAutotileValueBase + ComputeAutotileShape(same);
    }
  }
  return true;
}

}  // namespace narv

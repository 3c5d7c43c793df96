// Draws the three tile layers of the current map in three passes per drawn
// frame: the lower pass under every character, one row pass per map row
// among the characters, and the upper pass over them. A cell's layers are
// drawn bottom to top; a tile whose priority is above the pass stops its
// cell, which the later passes of the frame resume at that layer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace narv {

struct MapState;

class TileLayerDrawer {
 public:
  static constexpr int kAutotileImages = 31;  // autotiles 2 to 32
  static constexpr int kGridSize = 200;       // cells of the per-frame grid on each axis

  // Bound to the live map, or to the given one.
  TileLayerDrawer();
  explicit TileLayerDrawer(MapState& map);
  ~TileLayerDrawer();
  TileLayerDrawer(TileLayerDrawer&& other) noexcept;
  TileLayerDrawer& operator=(TileLayerDrawer&& other) noexcept;
  TileLayerDrawer(const TileLayerDrawer&) = delete;
  TileLayerDrawer& operator=(const TileLayerDrawer&) = delete;

  // Loads the tile set's images and rebuilds the tile priorities from the
  // attribute words.
  void Refresh();
  void LoadTilesetImages();
  // mode 0 the lower pass, 1 the tiles of one map row that lie level with
  // the characters, 2 the rest of the upper layers (row -1 outside mode 1).
  void DrawLayers(int mode, int row);
  // x, y in half tiles. kind 0 the quarter patterns (+1111, or with
  // quarterFlag the one quarter's digit + 1), 1 the animation frame + 1,
  // 2 the frame count, 3 the cache element of the quarter drawn now (-1
  // without quarterFlag), 4 frames of one animation cycle, 5 passValue.
  int32_t QueryTile(int kind, int32_t passValue, int32_t x, int32_t y, int layer, int quarterFlag) const;

  // The priority of an attribute index: 2 over the characters, 1 level
  // with its row, 0 under them.
  static uint8_t PriorityOf(int32_t attributeWord);

  std::string baseImageName;
  std::array<std::string, kAutotileImages> autotileImageNames;
  int32_t baseImageEntry = -1;
  std::array<int32_t, kAutotileImages> autotileImageEntries{};
  std::array<int32_t, kAutotileImages> autotileFrameCounts{};
  std::vector<uint8_t> tilePriorities;
  std::array<uint8_t, kAutotileImages> autotileLoaded{};
  int32_t animationCounter = 0;
  // In tile-image mode, the graphic-cache entry of each slot of the
  // map-setting list, -1 for a slot without an image that loaded.
  std::vector<int32_t> settingImageEntries;
  // Per screen cell (row + 2, column + 1) the highest layer drawn this
  // frame, -1 none; rows of kGridSize cells, as many as the passes reached.
  std::vector<int32_t> cellProgress;
  int32_t originX = 0;  // display origin in pixels
  int32_t originY = 0;

 private:
  // False when an invalid tile ended the pass.
  bool DrawRow(int mode, int32_t r, int32_t gridRow, int32_t x, int32_t y);
  // The tile's image stretched between its zoomed edges. `edgesFit` is
  // true where the caller knows every edge lies inside the int range.
  void DrawTile(int handle, int x0, int y0, int w, int h, bool edgesFit = false) const;
  void DrawZoomedTile(int handle, int x0, int y0, int w, int h, bool edgesFit) const;
  // Sets the plain reach of the pass's zoom on each axis.
  void SetPlainReach();
  void LoadSettingImages();
  // Whether a map-setting image serves attribute index `index`, and its
  // current frame drawn at the cell (x0, y0) moved by the slot's offsets.
  bool HasSettingImage(int32_t index) const;
  void DrawSettingImage(int32_t index, int x0, int y0) const;
  void InvalidTile(int32_t value, int layer, int32_t column, int32_t row) const;
  void Unpublish();

  MapState* map_;
  // Per pass: the screen scale, the zoom, the tile size and the cells of
  // the images, looked up once.
  int scale_ = 1;
  int zoom_ = 100;
  int tile_ = 32;
  bool plain_ = true;
  bool smooth_ = false;
  double centreX_ = 0, centreY_ = 0;
  // The largest size of a place, on each axis, whose tile edges the zoom
  // keeps inside the int range; -1 where tiles are not stretched by int
  // edges.
  int64_t plainReachX_ = -1, plainReachY_ = -1;
  const std::vector<int>* baseCells_ = nullptr;
  int32_t baseCount_ = 0;
  std::array<const std::vector<int>*, kAutotileImages> autotileCells_{};
  std::vector<const std::vector<int>*> settingCells_;
};

// The largest size of a place whose tile edges, stretched about the zoom's
// centre at this zoom and screen scale, stay inside the int range (with a
// margin) without being held to it; -1 when none is known to.
int64_t PlainTileReach(int32_t centre, int scale, int zoom);

// The next lower pass works out again which screen cells this frame's tile
// passes cover, as the scene asks before it draws the map.
void MarkVisibleTilesStale();

}  // namespace narv

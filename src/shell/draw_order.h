// The order in which one map frame is drawn back to front: characters in
// row buckets of a few pixels, with the upper tile rows interleaved among
// them by depth, in three passes (below, level with and above the hero).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace narv {

// What the queue reads of the map, the scene and the settings for one draw.
struct DrawOrderView {
  int mapHeight = 15;  // tiles
  bool loopsVertically = false;
  bool zoomed = false;
  int zoomPercent = 100;
  int tileImageMode = 0;
  int rowMargin = 0;  // the game state block's row margin; Reset lowers it
  int screenHeight = 480;
  int screenScale = 1;
  int tileSize = 32;      // drawn tile size in pixels
  int tileSizeByte = 32;  // option byte 0 of the basic data
};

// One character to place: its draw code, its ground line on screen, the
// height of its chip cell and its through and topmost flags.
struct DrawOrderCharacter {
  int code = 0;
  int groundScreenY = 0;
  int cellHeight = 0;
  bool through = false;
  bool topmost = false;
};

// The characters of one draw; empty until characters are drawn.
struct DrawOrderCast {
  std::vector<DrawOrderCharacter> events;     // in event order, code = index
  std::vector<DrawOrderCharacter> followers;  // followers 0 to 4
  const DrawOrderCharacter* hero = nullptr;
  DrawOrderCharacter heroCharacter;  // what `hero` points at when the scene fills the cast
};

constexpr int kDrawCodeHero = -10;
constexpr int kDrawCodeEnd = -1;
// Codes of upper tile rows: -1000 - row.
constexpr int kDrawCodeRowBase = -1000;

class DrawOrderQueue {
 public:
  // Bucket height in pixels for the tile-size byte (16, 32, 40, 48; other
  // bytes get the height of 32).
  static int BucketHeightFor(int tileSizeByte);

  void SetTileSizeByte(int tileSizeByte);
  // Fills the buckets for one draw.
  void Reset(DrawOrderView& view, const DrawOrderCast& cast);
  // The next draw code for the y offset in pixels; -1 ends the draw.
  int Next(int yOffset);

  std::array<std::vector<std::vector<int>>, 3> passes;
  int bucketIndex = 0;
  int itemIndex = 0;
  int rowsToDraw = 0;
  int passIndex = 0;
  int bucketHeight = 4;
  int rowShift = 0;

 private:
  int BucketsPerTile() const;
  DrawOrderView view_;
};

}  // namespace narv

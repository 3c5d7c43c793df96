// Where a picture stands this frame, worked out without drawing it: every
// running tween and effect evaluated, the anchor, the pivot, the text
// origin, the map scroll with the wrap of a looping map, the focus and the
// offset, what the record keeps of it, and whether anything is drawn.
#pragma once

#include <array>
#include <cstdint>

namespace narv {

struct PictureRecord;

struct PicturePlacement {
  enum Kind { kImage, kFreeCorners, kWindow, kFigure, kText } kind = kImage;
  // An image or free-corner picture turned at this frame, or during its
  // tween: drawn turned about its centre.
  bool rotated = false;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // box, game pixels
  int32_t centreX = 0, centreY = 0;                  // turned images
  std::array<int32_t, 4> cornerX, cornerY;           // free corners only
  double angle = 0;                                  // radians, this frame
  double zoomX = 100, zoomY = 100;                   // percent, this frame
  int32_t focus = 100;                               // the zoom about a point, percent
  // Set for a placement on screen only: what the draw calls scale by.
  double scaleX = 1, scaleY = 1;                     // turned draws, drawn pixels
  double uniformScale = 1;                           // turned draws of old data
  double textScaleX = 1, textScaleY = 1;             // string pictures
  float originX = 0, originY = 0;                    // string pictures, drawn pixels
  int handle = 0;                                    // image pictures: the cell shown

  // What the record keeps: the box the property query and the mouse test
  // read (-10000 for free corners, which keep their corners), and the wrap
  // of a map-linked picture (only when `scrolls`).
  double drawnLeft = 0, drawnTop = 0, drawnRight = 0, drawnBottom = 0;
  bool scrolls = false;
  int32_t wrapOffsetX = 0, wrapOffsetY = 0;

  // The opacity shown at this frame and the one the blend is set to (an
  // erase fades from its target to nothing).
  int32_t opacity = 0, drawOpacity = 0;
  // A cell to show and an opacity of at least 1.
  bool shown = false;
  // Not wholly beside or beyond the screen.
  bool onScreen = false;
};

// The placement of the record at this frame. The record is read as the
// drawing leaves it: a picture being erased stands at its targets and a
// tween of under one frame counts as one.
PicturePlacement PlacePicture(const PictureRecord& record);

// Everything the placement of an image picture at rest reads: its own
// fields, the cell it shows (for a turned picture with the version of the
// image sizes, which stands for that image's size), the screen and, for a
// picture that scrolls with the map, the map's view and size. Compared as
// bytes, so a field left out can never be missed: any difference places
// the picture again.
struct RestingPlacementInputs {
  double x = 0, xStart = 0, y = 0, yStart = 0;
  double zoomX = 0, zoomXStart = 0, zoomY = 0, zoomYStart = 0;
  int32_t angle = 0, angleStart = 0, opacity = 0, opacityStart = 0;
  int32_t anchor = 0, anchorStart = 0, shiftX = 0, shiftY = 0;
  int32_t cellWidth = 0, cellHeight = 0, previousCellWidth = 0, previousCellHeight = 0;
  int32_t scrollsWithMap = 0, pattern = 0, animInterval = 0, animPattern = 0;
  int32_t cells = 0, handle = 0;
  int32_t screenScale = 0, screenWidth = 0, screenHeight = 0, tileSize = 0;
  int32_t softMode = 0, dataVersion = 0, mapX = 0, mapY = 0;
  int32_t mapLoopX = 0, mapLoopY = 0, mapWidth = 0, mapHeight = 0;
  // DxGetImageSizesVersion when the placement was worked out: a noted
  // handle answers the same size while it stays. Wide, so the record holds
  // no padding bytes that a comparison would read.
  uint64_t imageSizesVersion = 0;
};
static_assert(sizeof(RestingPlacementInputs) == 8 * sizeof(double) + 30 * sizeof(int32_t) + sizeof(uint64_t));

// The last placement of a picture at rest with what it was worked out
// from. A copy of a record may carry it: only equal inputs reuse it.
struct KeptPlacement {
  bool valid = false;
  RestingPlacementInputs inputs{};
  PicturePlacement placement{};
};

// The same placement as PlacePicture's; for an image picture at rest (no
// tween, erase or effect under way) it is kept in `kept` and worked out
// again only when one of its inputs has changed.
const PicturePlacement& PlacePictureKept(const PictureRecord& record, KeptPlacement& kept);

}  // namespace narv

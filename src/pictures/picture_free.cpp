// Pictures placed by four corner points instead of a position, anchor,
// zoom and angle: the free show and the free move, each told by how it
// differs from its normal twin. A picture that becomes free-corner starts
// from the rectangle it covers, so it does not jump.
#include "pictures/picture_free.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "data/basic_data.h"
#include "pictures/picture_images.h"
#include "pictures/picture_move.h"
#include "pictures/picture_queue.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "pictures/picture_tween.h"
#include "state/run_settings.h"
#include "state/game_state.h"

namespace narv {
namespace {

// From this data version a free show puts the picture upright at full
// size, whatever the command passes.
constexpr int kUprightFreeShowsSince = 312;

void SetCornersFromBox(PictureRecord& r, double left, double top, double right, double bottom) {
  r.CornerX = {left, right, left, right};
  r.CornerY = {top, top, bottom, bottom};
}

// The offset of an anchor from the top-left corner of a w x h cell, its
// halves untruncated, at a zoom of z percent.
double AnchorShift(int anchor, int32_t size, bool vertical, double zoom) {
  double fraction = 0;
  switch (anchor) {
    case 1: fraction = 0.5; break;
    case 2: fraction = vertical ? 1.0 : 0.0; break;
    case 3: fraction = vertical ? 0.0 : 1.0; break;
    case 4: fraction = 1.0; break;
    case 5: fraction = vertical ? 0.0 : 0.5; break;
    case 6: fraction = vertical ? 1.0 : 0.5; break;
    default: break;
  }
  return size * fraction * zoom / 100;
}

// The rectangle a picture placed by its position covers this frame, in the
// coordinates the record stores.
void CurrentBox(const PictureRecord& r, double* left, double* top, double* right, double* bottom) {
  const double f = PictureTweenShare(r);
  const auto edge = [&](double pos, double posStart, int32_t size, int32_t sizeStart, double zoom, double zoomStart,
                        bool vertical) {
    const double target = pos - AnchorShift(r.Anchor, size, vertical, zoom);
    const double start = posStart - AnchorShift(r.AnchorStart, sizeStart, vertical, zoomStart);
    return PictureTweenByShare(target, start, f);
  };
  const double l = edge(r.X, r.XStart, r.CellWidth, r.PreviousCellWidth, r.ZoomX, r.ZoomXStart, false);
  const double t = edge(r.Y, r.YStart, r.CellHeight, r.PreviousCellHeight, r.ZoomY, r.ZoomYStart, true);
  const double zx = PictureTweenByShare(r.ZoomX, r.ZoomXStart, f), zy = PictureTweenByShare(r.ZoomY, r.ZoomYStart, f);
  // At full screen scale the far edges round to the nearest pixel.
  const double round = g_RunSettings.screenScale == 1 ? 0.5 : 0.0;
  *left = std::trunc(l);
  *top = std::trunc(t);
  *right = std::trunc(l + r.CellWidth * zx / 100 + round);
  *bottom = std::trunc(t + r.CellHeight * zy / 100 + round);
}

}  // namespace

void ShowPictureImageFree(PictureRecord& r, const PictureFreeShow& free) {
  const PictureShow& show = free.show;
  if (show.delay >= 1) {
    QueuePictureFreeShow(r, free);
    return;
  }
  int32_t splitX = show.splitX, splitY = show.splitY;
  std::string name = show.name;
  const bool relative = show.relative != 0;

  // A picture that is not free-corner yet starts from where it was drawn.
  const bool wasFree = r.FreeCorners != 0;
  if (!wasFree) SetCornersFromBox(r, r.DrawnLeft, r.DrawnTop, r.DrawnRight, r.DrawnBottom);

  ResetShownPictureFlags(r, 0, 0);
  r.SamplingOption = g_SystemState.sharpPictureScaling;

  if (!CheckPictureSplit(r, splitX, splitY)) return;

  // The map link decides one offset for every corner.
  int32_t offsetX = 0, offsetY = 0;
  ApplyPictureMapLink(r, show.blendAndFlags, relative, offsetX, offsetY);
  std::array<double, 4> givenX{}, givenY{};
  for (size_t k = 0; k < 4; ++k) {
    givenX[k] = static_cast<double>(free.corners.x[k]) + offsetX;
    givenY[k] = static_cast<double>(free.corners.y[k]) + offsetY;
  }

  r.PreviousImage = r.Image;
  RestorePictureSharedImage(r);
  if (!LoadFirstFormSource(r, name, splitX, splitY)) return;

  if (r.Name != name && !r.HeldImageName.empty()) {
    g_PictureImageCache.PendingRelease[r.HeldImageName] = 1;
    g_PictureImageCache.LastUser[r.HeldImageName] = r.Number;
  }
  r.Name = name;
  r.HeldImageName = r.Name;
  if (!r.Name.empty()) g_PictureImageCache.PendingRelease.erase(r.Name);

  const int32_t left = LowerPictureFramesLeft(r);
  // Where the picture stands now: its corners, or the box it was drawn in.
  SettlePictureCorners(r, wasFree ? left : 0);
  SettlePictureTween(r, left, false);

  for (size_t k = 0; k < 4; ++k) {
    r.CornerX[k] = givenX[k] + (relative ? r.CornerXStart[k] : 0.0);
    r.CornerY[k] = givenY[k] + (relative ? r.CornerYStart[k] : 0.0);
  }

  const bool upright = g_BasicData.DataVersion() >= kUprightFreeShowsSince;
  PictureShow targets = show;
  if (upright) targets.zoomX = targets.zoomY = 100, targets.angle = 0;
  SetPictureTargets(r, targets);

  if (r.PreviousImage == 0) {
    // Nothing showed before: the picture fades in at its corners.
    r.CornerX = r.CornerXStart = givenX;
    r.CornerY = r.CornerYStart = givenY;
    r.PatternStart = r.Pattern;
    r.BlendStart = r.Blend;
    r.ZoomXStart = r.ZoomX;
    r.ZoomYStart = r.ZoomY;
    r.OpacityStart = 0;
    r.AngleStart = show.angle != kPictureKeep ? show.angle : 0;
  }
  StartPictureColourAnchorAndCell(r, show.colour, show.anchor);

  if (!CheckPicturePattern(r)) return;
  r.FreeCorners = 1;
  r.WrapOffsetX = r.WrapOffsetY = 0;
  r.MoveFramesLeft = r.MoveFrames = show.frames;
}

void MovePictureFree(PictureRecord& p, const PictureFreeMove& free) {
  const PictureMove& move = free.move;
  if (move.delay >= 1) {
    QueuePictureFreeMove(p, free);
    return;
  }
  if (p.IsText || p.IsWindow) {
    // No corners to move: the first point becomes the position.
    PictureMove first = move;
    first.x = free.corners.x[0];
    first.y = free.corners.y[0];
    MovePicture(p, first);
    return;
  }
  const bool relative = move.relative != 0;

  const bool wasFree = p.FreeCorners != 0;
  if (!wasFree) {
    double l, t, r, b;
    CurrentBox(p, &l, &t, &r, &b);
    p.DrawnLeft = l, p.DrawnTop = t, p.DrawnRight = r, p.DrawnBottom = b;
    SetCornersFromBox(p, l, t, r, b);
  }

  const int32_t left = LowerPictureFramesLeft(p);
  SettlePictureCorners(p, wasFree ? left : 0);
  SettlePictureFreeMove(p, left);

  // The points are taken as the record stores them: map pixels for a
  // map-linked picture.
  for (size_t k = 0; k < 4; ++k) {
    p.CornerX[k] = free.corners.x[k] + (relative ? p.CornerXStart[k] : 0.0);
    p.CornerY[k] = free.corners.y[k] + (relative ? p.CornerYStart[k] : 0.0);
  }

  SetPictureMoveTargets(p, move);

  if (!CheckPicturePattern(p)) return;
  p.MoveFramesLeft = p.MoveFrames = move.frames;
  p.FreeCorners = 1;
}

}  // namespace narv

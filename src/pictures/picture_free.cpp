// Pictures placed by four corner points instead of a position, anchor,
// zoom and angle: the free show and the free move, each told by how it
// differs from its normal twin. A picture that becomes free-corner starts
// from the rectangle it covers, so it does not jump.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "data/basic_data.h"
#include "interpreter/interpreter_host.h"
#include "pictures/picture_images.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// The queue kinds: a free show [delay, 5, splitX, splitY, x0, y0, x1, y1,
// x2, y2, x3, y3, pattern, opacity, placement, frames, zoomX, zoomY, angle,
// anchor, colour, relative] and a free move [delay, 6, x0, y0, x1, y1, x2,
// y2, x3, y3, pattern, opacity, blend, frames, zoomX, zoomY, angle, colour,
// relative].
constexpr int32_t kDelayedShowFree = 5;
constexpr int32_t kDelayedMoveFree = 6;

// From this data version a free show puts the picture upright at full
// size, whatever the command passes.
constexpr int kUprightFreeShowsSince = 312;

// `operation` names the watch line's word: 0 a show, 1 a move.
void QueueWithWatchLine(PictureRecord& r, std::vector<int32_t> entry, std::string text, int operation) {
  r.DelayedCommands.push_back(std::move(entry));
  std::vector<std::string> strings{std::move(text)};
  // The watch line of the debug window goes with the entry.
  if (g_RunSettings.testPlay && g_InterpreterHost.debugWindowOpen()) strings.push_back(r.DescribeForWatch(operation));
  r.DelayedStrings.push_back(std::move(strings));
}

int32_t Settle(int32_t target, int32_t start, int32_t left, int32_t total) {
  return static_cast<int32_t>(target + (int64_t{start} - target) * left / total);
}

// Each corner start becomes the corner shown now, `left` frames before the
// end of a tween of `total`.
void SettleCorners(PictureRecord& r, int32_t left, int32_t total) {
  for (size_t k = 0; k < 4; ++k) {
    r.CornerXStart[k] = std::trunc(r.CornerX[k] + (r.CornerXStart[k] - r.CornerX[k]) * left / total);
    r.CornerYStart[k] = std::trunc(r.CornerY[k] + (r.CornerYStart[k] - r.CornerY[k]) * left / total);
  }
}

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
  const double f = static_cast<double>(std::max(r.MoveFramesLeft, 0)) / std::max(r.MoveFrames, 1);
  const auto edge = [&](double pos, double posStart, int32_t size, int32_t sizeStart, double zoom, double zoomStart,
                        bool vertical) {
    const double target = pos - AnchorShift(r.Anchor, size, vertical, zoom);
    const double start = posStart - AnchorShift(r.AnchorStart, sizeStart, vertical, zoomStart);
    return target + (start - target) * f;
  };
  const double l = edge(r.X, r.XStart, r.CellWidth, r.PreviousCellWidth, r.ZoomX, r.ZoomXStart, false);
  const double t = edge(r.Y, r.YStart, r.CellHeight, r.PreviousCellHeight, r.ZoomY, r.ZoomYStart, true);
  const double zx = r.ZoomX + (r.ZoomXStart - r.ZoomX) * f, zy = r.ZoomY + (r.ZoomYStart - r.ZoomY) * f;
  // At full screen scale the far edges round to the nearest pixel.
  const double round = g_RunSettings.screenScale == 1 ? 0.5 : 0.0;
  *left = std::trunc(l);
  *top = std::trunc(t);
  *right = std::trunc(l + r.CellWidth * zx / 100 + round);
  *bottom = std::trunc(t + r.CellHeight * zy / 100 + round);
}

}  // namespace

void PictureRecord::ShowImageFree(int32_t splitX, int32_t splitY, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                  int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t pattern, int32_t opacity,
                                  int32_t placement, int32_t frames, int32_t zoomX, int32_t zoomY, int32_t angle,
                                  int32_t anchor, int32_t colour, int32_t delay, uint8_t relative,
                                  [[maybe_unused]] int32_t kind, std::string name) {
  if (delay >= 1) {
    QueueWithWatchLine(*this,
                       {delay, kDelayedShowFree, splitX, splitY, x0, y0, x1, y1, x2, y2, x3, y3, pattern, opacity,
                        placement, frames, zoomX, zoomY, angle, anchor, colour, relative ? 1 : 0},
                       name, 0);
    return;
  }

  // A picture that is not free-corner yet starts from where it was drawn.
  const bool wasFree = FreeCorners != 0;
  if (!wasFree) SetCornersFromBox(*this, DrawnLeft, DrawnTop, DrawnRight, DrawnBottom);

  Erased = 0;
  NoImage = 0;
  EraseAfterMove = 0;
  IsText = 0;
  IsWindow = 0;
  CaptureKind = -1;
  CutOut = 0;
  SamplingOption = g_SystemState.sharpPictureScaling;

  if (!CheckPictureSplit(*this, splitX, splitY)) return;

  // The placement rule decides one offset for every corner.
  int32_t offsetX = 0, offsetY = 0;
  ApplyPicturePlacement(*this, placement, relative != 0, offsetX, offsetY);
  const std::array<int32_t, 4> xs{x0, x1, x2, x3}, ys{y0, y1, y2, y3};
  std::array<double, 4> givenX{}, givenY{};
  for (size_t k = 0; k < 4; ++k) {
    givenX[k] = static_cast<double>(xs[k]) + offsetX;
    givenY[k] = static_cast<double>(ys[k]) + offsetY;
  }

  PreviousImage = Image;
  RestoreSharedImage();
  if (!LoadFirstFormSource(*this, name, splitX, splitY)) return;

  if (Name != name && !HeldImageName.empty()) {
    g_PictureImageCache.PendingRelease[HeldImageName] = 1;
    g_PictureImageCache.LastUser[HeldImageName] = Number;
  }
  Name = name;
  HeldImageName = Name;
  if (!Name.empty()) g_PictureImageCache.PendingRelease.erase(Name);

  const int32_t left = LowerPictureFramesLeft(*this);
  if (left > 0 && wasFree) {
    SettleCorners(*this, left, std::max(MoveFrames, 1));
  } else {
    // Where the picture stands now: its corners, or the box it was drawn in.
    CornerXStart = CornerX;
    CornerYStart = CornerY;
  }
  SettlePictureTween(*this, left, false);

  for (size_t k = 0; k < 4; ++k) {
    CornerX[k] = givenX[k] + (relative ? CornerXStart[k] : 0.0);
    CornerY[k] = givenY[k] + (relative ? CornerYStart[k] : 0.0);
  }

  const bool upright = g_BasicData.DataVersion() >= kUprightFreeShowsSince;
  SetPictureTargets(*this, pattern, opacity, placement & 15, upright ? 100 : zoomX, upright ? 100 : zoomY,
                    upright ? 0 : angle, anchor, colour);

  if (PreviousImage == 0) {
    // Nothing showed before: the picture fades in at its corners.
    CornerX = CornerXStart = givenX;
    CornerY = CornerYStart = givenY;
    PatternStart = Pattern;
    BlendStart = Blend;
    ZoomXStart = ZoomX;
    ZoomYStart = ZoomY;
    OpacityStart = 0;
    AngleStart = angle != kPictureKeep ? angle : 0;
    if ((colour & kPictureKeepColour) == 0) {
      ColorRStart = ColorR;
      ColorGStart = ColorG;
      ColorBStart = ColorB;
    }
  }
  AnchorStart = static_cast<int16_t>(anchor);
  PreviousCellWidth = CellWidth;
  PreviousCellHeight = CellHeight;

  if (!CheckPicturePattern(*this)) return;
  FreeCorners = 1;
  WrapOffsetX = WrapOffsetY = 0;
  MoveFramesLeft = MoveFrames = frames;
}

void PictureRecord::MoveFree(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                             int32_t y3, int32_t pattern, int32_t opacity, int32_t blend, int32_t frames,
                             int32_t zoomX, int32_t zoomY, int32_t angle, int32_t colour, int32_t delay,
                             uint8_t relative) {
  if (delay >= 1) {
    QueueWithWatchLine(*this,
                       {delay, kDelayedMoveFree, x0, y0, x1, y1, x2, y2, x3, y3, pattern, opacity, blend, frames, zoomX,
                        zoomY, angle, colour, relative ? 1 : 0},
                       std::string(), 1);
    return;
  }
  if (IsText || IsWindow) {
    // No corners to move: the first point becomes the position.
    Move(x0, y0, pattern, opacity, blend, frames, zoomX, zoomY, angle, colour, 0, relative);
    return;
  }

  const bool wasFree = FreeCorners != 0;
  if (!wasFree) {
    double l, t, r, b;
    CurrentBox(*this, &l, &t, &r, &b);
    DrawnLeft = l, DrawnTop = t, DrawnRight = r, DrawnBottom = b;
    SetCornersFromBox(*this, l, t, r, b);
  }

  const int32_t left = LowerPictureFramesLeft(*this);
  const int32_t total = std::max(MoveFrames, 1);
  if (left > 0) {
    if (wasFree) {
      SettleCorners(*this, left, total);
    } else {
      CornerXStart = CornerX;
      CornerYStart = CornerY;
    }
    ZoomXStart = ZoomX + (ZoomXStart - ZoomX) * left / total;
    ZoomYStart = ZoomY + (ZoomYStart - ZoomY) * left / total;
    AngleStart = Angle + static_cast<int32_t>(std::trunc(static_cast<double>(AngleStart - Angle) * left / total));
    ColorRStart = Settle(ColorR, ColorRStart, left, total);
    ColorGStart = Settle(ColorG, ColorGStart, left, total);
    ColorBStart = Settle(ColorB, ColorBStart, left, total);
  } else {
    CornerXStart = CornerX;
    CornerYStart = CornerY;
    ResetPictureStarts(*this, false);
  }
  AnchorStart = static_cast<int16_t>(Anchor);

  // The points are taken as the record stores them: map pixels for a
  // map-linked picture.
  const std::array<int32_t, 4> givenX{x0, x1, x2, x3}, givenY{y0, y1, y2, y3};
  for (size_t k = 0; k < 4; ++k) {
    CornerX[k] = givenX[k] + (relative ? CornerXStart[k] : 0.0);
    CornerY[k] = givenY[k] + (relative ? CornerYStart[k] : 0.0);
  }

  SetPictureMoveTargets(*this, pattern, opacity, blend, zoomX, zoomY, angle, colour);

  if (!CheckPicturePattern(*this)) return;
  MoveFramesLeft = MoveFrames = frames;
  FreeCorners = 1;
}

}  // namespace narv

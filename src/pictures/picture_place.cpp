// The placement of one picture for the current frame, as numbers: every
// running tween and effect evaluated, the box, centre, corners or text
// origin by the anchor and the pivot, then the map scroll and wrap, the
// focus and the offset, and the check that something is shown on screen.
#include "pictures/picture_place.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "data/basic_data.h"
#include "interpreter/integer_math.h"
#include "map/map_state.h"
#include "pictures/picture_record.h"
#include "pictures/picture_tween.h"
#include "platform/dx.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// Tenths of a degree to radians.
constexpr double kRadiansPerTenth = 3.1415926535 / 1800.0;

// From this data version a turned image turns about the centre of its cell,
// scaled on each axis; before it, about the image's centre at one scale.
constexpr int kScaledTurnsSince = 230;

// The smallest focus zoom whose moves are taken in 64 bits (see
// MoveOnScreen).
constexpr int64_t kPlainFocusZoomFrom = int64_t{std::numeric_limits<int32_t>::min()} + 100;

// The point of the unrotated box that a picture's position names, as
// fractions of its width and height.
struct Fraction {
  double x = 0, y = 0;
};
Fraction AnchorFraction(int anchor) {
  static constexpr Fraction kFractions[7] = {{0.0, 0.0}, {0.5, 0.5}, {0.0, 1.0}, {1.0, 0.0},
                                             {1.0, 1.0}, {0.5, 0.0}, {0.5, 1.0}};
  return anchor >= 0 && anchor < 7 ? kFractions[anchor] : kFractions[0];
}

// The part of a size an anchor fraction takes; the halves are taken in
// single precision, as the placement has always computed them.
double AnchorPart(double fraction, int32_t size) {
  if (fraction == 0.5) return static_cast<double>(static_cast<float>(size) * 0.5f);
  return fraction * size;
}

// Positions of boxes and centres are floored for anything above -10000, by
// adding 10000 before the truncation and taking it off again.
// A place beyond the int range is held at its end. Below this size the
// truncation fits an int32 and taking 10000 off stays above INT32_MIN, so
// the plain form gives what the held one gives; NaN fails the test and is
// held too.
constexpr double kPlainFloorBelow = 2147473648.0;  // -(INT32_MIN + 10000)
int32_t FloorPlace(double v) {
  const double shifted = v + 10000.0;
  if (std::abs(shifted) < kPlainFloorBelow) return static_cast<int32_t>(shifted) - 10000;
  return Saturate32(int64_t{SaturateDouble32(shifted)} - 10000);
}

int32_t Truncate(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2.0e9, 2.0e9));
}

// One axis of the shake: a swing up to the amplitude and back over two
// intervals, its sign changing with every half-swing.
int32_t ShakeSwing(int32_t amplitude, int32_t counter, int32_t interval, int32_t count) {
  const int32_t p = std::max(interval, 1);
  const int32_t sign = (count & 1) ? 1 : -1;
  if (counter < p) return Saturate32(int64_t{counter} * amplitude / p * sign);
  return Saturate32((amplitude - (int64_t{counter} - p) * amplitude / p) * sign);
}

// The wrap of a map-linked picture on a looping map: twice in a row, a
// reference below the limit moves one map span forward, one beyond the
// screen one span back. Returns the whole move.
int32_t WrapMove(double reference, int32_t screen, int32_t mapCells, int32_t span) {
  const int32_t m = (screen - mapCells * g_RunSettings.tileSize) / 2;
  const int32_t limit = m >= 0 ? -m : 0;
  int32_t move = 0;
  for (int i = 0; i < 2; ++i) {
    if (reference + move < limit) {
      move += span;
    } else if (reference + move > screen) {
      move -= span;
    }
  }
  return move;
}

// The values of this frame before any box is laid out: the position and
// corners with the pivot, the offset and shake, the focus, and the zoom,
// angle and opacity of target and start with their effects.
struct Frame {
  int64_t rem = 0, total = 1;
  bool freeCorners = false;
  int32_t x = 0, xs = 0, y = 0, ys = 0;
  // Set only for free corners: most pictures have none, and are placed
  // every frame.
  std::array<int32_t, 4> cx, cxs, cy, cys;
  double dx = 0, dy = 0;
  int32_t gx = 0, gy = 0, focus = 100;
  double zx = 100, zxs = 100, zy = 100, zys = 100;
  int32_t angle = 0, angleStart = 0, opacity = 0, opacityStart = 0;
  double zoomX = 100, zoomY = 100;  // tweened
  double a = 0;                     // radians, tweened
  Fraction fr, fs;                  // the anchor of target and start

  int32_t Int(int64_t target, int64_t start) const { return PictureTweenInt(target, start, rem, total); }
  double Real(double target, double start) const { return PictureTweenReal(target, start, rem, total); }
};

// Zoom, angle and opacity effects act on target and start alike, so they
// hold through a running move.
void ApplyShapeEffects(const PictureRecord& p, Frame& f) {
  if (p.ScaleActive) {
    const double sx = PictureTweenInt(p.ScaleX, p.ScaleXStart, p.ScaleLeft, p.ScaleFrames) / 100.0;
    const double sy = PictureTweenInt(p.ScaleY, p.ScaleYStart, p.ScaleLeft, p.ScaleFrames) / 100.0;
    f.zx *= sx, f.zxs *= sx, f.zy *= sy, f.zys *= sy;
  }
  if (p.SwellPeriod != 0 && p.SwellCounter >= 0) {
    const int64_t period = p.SwellPeriod;
    const int64_t l = period - std::abs(p.SwellCounter - period);
    const double addX = static_cast<double>(MulDiv64(p.SwellZoomX, l, period));
    const double addY = static_cast<double>(MulDiv64(p.SwellZoomY, l, period));
    f.zx += addX, f.zxs += addX, f.zy += addY, f.zys += addY;
  }
  if (p.TurnFadeActive) {
    const int32_t turn = PictureTweenInt(p.TurnAngle, p.TurnAngleStart, p.TurnLeft, p.TurnFrames);
    const int32_t fade = PictureTweenInt(p.FadeOffset, p.FadeOffsetStart, p.FadeLeft, p.FadeFrames);
    // Angles and offsets from a save may be any int32: the sums are held
    // to the int range.
    const auto add = [](int32_t& v, int32_t by) { v = Saturate32(int64_t{v} + by); };
    add(f.angle, turn), add(f.angleStart, turn), add(f.opacity, fade), add(f.opacityStart, fade);
  }
}

Frame EvaluateFrame(const PictureRecord& p) {
  Frame f;
  // A picture that fades out while it is erased stands at its targets.
  const bool erasing = p.EraseAfterMove != 0;
  f.rem = std::max(p.MoveFramesLeft, 0);
  f.total = std::max(p.MoveFrames, 1);
  f.freeCorners = p.FreeCorners != 0 && !p.IsWindow;
  f.x = Truncate(p.X), f.xs = Truncate(erasing ? p.X : p.XStart);
  f.y = Truncate(p.Y), f.ys = Truncate(erasing ? p.Y : p.YStart);
  if (f.freeCorners) {
    for (size_t k = 0; k < 4; ++k) {
      f.cx[k] = Truncate(p.CornerX[k]);
      f.cxs[k] = Truncate(erasing ? p.CornerX[k] : p.CornerXStart[k]);
      f.cy[k] = Truncate(p.CornerY[k]);
      f.cys[k] = Truncate(erasing ? p.CornerY[k] : p.CornerYStart[k]);
    }
  }

  f.dx = PictureTweenInt(p.ShiftX, p.ShiftXStart, p.ShiftLeft, p.ShiftFrames);
  f.dy = PictureTweenInt(p.ShiftY, p.ShiftYStart, p.ShiftLeft, p.ShiftFrames);
  if (p.ShakeCount > 0) {
    f.dx += ShakeSwing(p.ShakeX, p.ShakeCounter, p.ShakeInterval, p.ShakeCount);
    f.dy += ShakeSwing(p.ShakeY, p.ShakeCounter, p.ShakeInterval, p.ShakeCount);
  }
  if (p.FocusZoom != 100 || p.FocusZoomStart != 100) {
    f.gx = PictureTweenInt(p.FocusX, p.FocusXStart, p.FocusLeft, p.FocusFrames);
    f.gy = PictureTweenInt(p.FocusY, p.FocusYStart, p.FocusLeft, p.FocusFrames);
    f.focus = PictureTweenInt(p.FocusZoom, p.FocusZoomStart, p.FocusLeft, p.FocusFrames);
  }

  f.zx = p.ZoomX, f.zxs = erasing ? p.ZoomX : p.ZoomXStart;
  f.zy = p.ZoomY, f.zys = erasing ? p.ZoomY : p.ZoomYStart;
  f.angle = p.Angle, f.angleStart = erasing ? p.Angle : p.AngleStart;
  f.opacity = p.Opacity, f.opacityStart = p.OpacityStart;
  f.fr = AnchorFraction(p.Anchor), f.fs = AnchorFraction(p.AnchorStart);
  ApplyShapeEffects(p, f);
  f.zoomX = f.Real(f.zx, f.zxs), f.zoomY = f.Real(f.zy, f.zys);
  f.a = f.Int(f.angle, f.angleStart) * kRadiansPerTenth;

  if (p.PivotActive) {
    const double px = PictureTweenInt(p.PivotX, p.PivotXStart, p.PivotLeft, p.PivotFrames);
    const double py = PictureTweenInt(p.PivotY, p.PivotYStart, p.PivotLeft, p.PivotFrames);
    const int32_t pdx = Truncate((std::cos(f.a) * px * f.zoomX - std::sin(f.a) * py * f.zoomY) / 100.0);
    const int32_t pdy = Truncate((std::sin(f.a) * px * f.zoomX + std::cos(f.a) * py * f.zoomY) / 100.0);
    // A position and a pivot from a save may each be far out: the sums are
    // held to the int range.
    const auto add = [](int32_t& v, int32_t by) { v = Saturate32(int64_t{v} + by); };
    add(f.x, pdx), add(f.xs, pdx), add(f.y, pdy), add(f.ys, pdy);
    for (size_t k = 0; f.freeCorners && k < 4; ++k) add(f.cx[k], pdx), add(f.cxs[k], pdx), add(f.cy[k], pdy), add(f.cys[k], pdy);
  }
  return f;
}

// The unrotated box of an image, by its anchor, at this frame.
void ImageBox(const PictureRecord& p, const Frame& f, int32_t* l, int32_t* t, int32_t* r, int32_t* b) {
  const Fraction &fr = f.fr, &fs = f.fs;
  const int32_t W = p.CellWidth, H = p.CellHeight, Ws = p.PreviousCellWidth, Hs = p.PreviousCellHeight;
  const double tx = f.x - AnchorPart(fr.x, W) * f.zx / 100.0, sx = f.xs - AnchorPart(fs.x, Ws) * f.zxs / 100.0;
  const double ty = f.y - AnchorPart(fr.y, H) * f.zy / 100.0, sy = f.ys - AnchorPart(fs.y, Hs) * f.zys / 100.0;
  *l = FloorPlace(f.Real(tx, sx));
  *t = FloorPlace(f.Real(ty, sy));
  *r = Truncate(*l + W * f.zoomX / 100.0);
  *b = Truncate(*t + H * f.zoomY / 100.0);
}

// The text box by its anchor in both states; the text turns about the box's
// centre, so its origin is the centre less the turned half size, and that
// whole origin is what the tween moves.
void PlaceText(const PictureRecord& p, const Frame& f, PicturePlacement& pl) {
  pl.kind = PicturePlacement::kText;
  const Fraction &fr = f.fr, &fs = f.fs;
  const double cs = std::cos(f.a), sn = std::sin(f.a);
  struct Point {
    double x, y;
  };
  const auto origin = [&](int32_t bx, int32_t by, const Fraction& at, double w, double h) {
    const double cx = bx + (0.5 - at.x) * w, cy = by + (0.5 - at.y) * h;
    return Point{cx - (cs * w / 2 - sn * h / 2), cy - (sn * w / 2 + cs * h / 2)};
  };
  const Point target = origin(f.x, f.y, fr, p.CellWidth * f.zx / 100.0, p.CellHeight * f.zy / 100.0);
  const Point start = origin(f.xs, f.ys, fs, p.PreviousCellWidth * f.zxs / 100.0, p.PreviousCellHeight * f.zys / 100.0);
  const int s = g_RunSettings.screenScale;
  pl.originX = static_cast<float>(f.Real(target.x, start.x) * s);
  pl.originY = static_cast<float>(f.Real(target.y, start.y) * s);
}

// A window or figure is as large as its split says.
void PlaceWindow(const PictureRecord& p, const Frame& f, PicturePlacement& pl) {
  pl.kind = p.FigureKind == -1 ? PicturePlacement::kWindow : PicturePlacement::kFigure;
  const Fraction &fr = f.fr, &fs = f.fs;
  const int32_t Ww = p.SplitX, Hw = p.SplitY;
  const double w = Ww * f.zoomX / 100.0, h = Hw * f.zoomY / 100.0;
  pl.left = FloorPlace(f.Real(f.x - AnchorPart(fr.x, Ww) * f.zx / 100.0, f.xs - AnchorPart(fs.x, Ww) * f.zxs / 100.0));
  pl.top = FloorPlace(f.Real(f.y - AnchorPart(fr.y, Hw) * f.zy / 100.0, f.ys - AnchorPart(fs.y, Hw) * f.zys / 100.0));
  // The far edges follow the anchor: an edge the position names lies
  // exactly on the tweened position.
  const int32_t xt = f.Int(f.x, f.xs), yt = f.Int(f.y, f.ys);
  const bool farX = p.Anchor == 3 || p.Anchor == 4, farY = p.Anchor == 2 || p.Anchor == 4 || p.Anchor == 6;
  // Only the top-left anchor rounds its bottom edge; the top-left and the
  // bottom-left round their right edge.
  const bool roundX = p.Anchor == 0 || p.Anchor == 2, roundY = p.Anchor == 0;
  pl.right = farX ? xt : Truncate(pl.left + w + (roundX ? 0.5 : 0.0));
  pl.bottom = farY ? yt : Truncate(pl.top + h + (roundY ? 0.5 : 0.0));
}

// Whether a picture turns: towards another angle, or at rest off the
// upright.
bool Turned(int32_t angle, int32_t angleStart) { return !(angle == angleStart && angle % 3600 == 0); }

// The cell an image or free-corner picture shows, from 1; 0 when its
// pattern names none.
int32_t ShownCell(const PictureRecord& p) {
  const int32_t cells = static_cast<int32_t>(p.Patterns.size());
  const int32_t cell = p.AnimInterval > 0 ? std::min(p.AnimPattern, cells) : p.Pattern;
  return cell >= 1 && cell <= cells ? cell : 0;
}

// The corners turn and zoom about their middle.
void PlaceFreeCorners(const Frame& f, PicturePlacement& pl) {
  pl.kind = PicturePlacement::kFreeCorners;
  std::array<int32_t, 4> tx{}, ty{};
  int64_t sumX = 0, sumY = 0;
  for (size_t k = 0; k < 4; ++k) {
    tx[k] = f.Int(f.cx[k], f.cxs[k]);
    ty[k] = f.Int(f.cy[k], f.cys[k]);
    sumX += tx[k], sumY += ty[k];
  }
  const double mx = static_cast<double>(sumX / 4), my = static_cast<double>(sumY / 4);
  const double cs = std::cos(f.a), sn = std::sin(f.a);
  for (size_t k = 0; k < 4; ++k) {
    const int32_t rx = Truncate(mx + cs * (tx[k] - mx) - sn * (ty[k] - my));
    const int32_t ry = Truncate(my + sn * (tx[k] - mx) + cs * (ty[k] - my));
    pl.cornerX[k] = Truncate(mx + (rx - mx) * f.zoomX / 100.0);
    pl.cornerY[k] = Truncate(my + (ry - my) * f.zoomY / 100.0);
  }
  pl.rotated = Turned(f.angle, f.angleStart);
}

void PlaceImage(const PictureRecord& p, const Frame& f, PicturePlacement& pl) {
  pl.kind = PicturePlacement::kImage;
  pl.rotated = Turned(f.angle, f.angleStart);
  if (!pl.rotated) {
    ImageBox(p, f, &pl.left, &pl.top, &pl.right, &pl.bottom);
    return;
  }
  const Fraction &fr = f.fr, &fs = f.fs;
  const int32_t W = p.CellWidth, H = p.CellHeight, Ws = p.PreviousCellWidth, Hs = p.PreviousCellHeight;
  const double tx = f.x + (0.5 - fr.x) * W * f.zx / 100.0, sx = f.xs + (0.5 - fs.x) * Ws * f.zxs / 100.0;
  const double ty = f.y + (0.5 - fr.y) * H * f.zy / 100.0, sy = f.ys + (0.5 - fs.y) * Hs * f.zys / 100.0;
  pl.centreX = FloorPlace(f.Real(tx, sx));
  pl.centreY = FloorPlace(f.Real(ty, sy));
}

// The same scroll, wrap, focus and offset on the text origin, in drawn
// pixels; the wrap offsets are booked in game pixels as for every other
// picture.
void MoveTextOrigin(const PictureRecord& p, const Frame& f, PicturePlacement& pl) {
  const MapState& map = g_MapState;
  const int s = std::max(g_RunSettings.screenScale, 1);
  if (p.ScrollsWithMap) {
    pl.scrolls = true;
    pl.originX -= static_cast<float>(map.displayX * s / 4);
    pl.originY -= static_cast<float>(map.displayY * s / 4);
    if (map.loopX) {
      const int32_t move =
          WrapMove(pl.originX, g_RunSettings.screenWidth, map.Width(), map.Width() * g_RunSettings.tileSize * s);
      pl.originX += static_cast<float>(move);
      pl.wrapOffsetX += move / s;
    }
    if (map.loopY) {
      const int32_t move =
          WrapMove(pl.originY, g_RunSettings.screenHeight, map.Height(), map.Height() * g_RunSettings.tileSize * s);
      pl.originY += static_cast<float>(move);
      pl.wrapOffsetY += move / s;
    }
  }
  // The focus zoom may be any int32: the difference is taken wide.
  const float zoom = static_cast<float>(int64_t{f.focus} - 100) / 100.0f;
  pl.originX += (pl.originX - static_cast<float>(f.gx * s)) * zoom + static_cast<float>(f.dx * s);
  pl.originY += (pl.originY - static_cast<float>(f.gy * s)) * zoom + static_cast<float>(f.dy * s);
}

// Every x and y of a placed box, centre or corners, for the map scroll,
// the focus and the offset alike.
struct Coordinates {
  std::array<int32_t*, 4> xs, ys;  // the first nx and ny are set
  size_t nx = 0, ny = 0;

  explicit Coordinates(PicturePlacement& pl) {
    if (pl.kind == PicturePlacement::kFreeCorners) {
      for (size_t k = 0; k < 4; ++k) xs[nx++] = &pl.cornerX[k], ys[ny++] = &pl.cornerY[k];
    } else if (pl.rotated) {
      xs[nx++] = &pl.centreX, ys[ny++] = &pl.centreY;
    } else {
      xs[nx++] = &pl.left, xs[nx++] = &pl.right, ys[ny++] = &pl.top, ys[ny++] = &pl.bottom;
    }
  }
  // A map scrolled to any int32 of a save may carry a place past the int
  // range: it is held at its end.
  void MoveX(int32_t by) {
    for (size_t i = 0; i < nx; ++i) *xs[i] = Saturate32(int64_t{*xs[i]} + by);
  }
  void MoveY(int32_t by) {
    for (size_t i = 0; i < ny; ++i) *ys[i] = Saturate32(int64_t{*ys[i]} + by);
  }
};

// The reference point of the wrap: the middle of the corners, the centre
// of a turned image or the top-left of a box.
double WrapReference(const PicturePlacement& pl, bool vertical) {
  const std::array<int32_t, 4>& corners = vertical ? pl.cornerY : pl.cornerX;
  if (pl.kind == PicturePlacement::kFreeCorners) {
    return (static_cast<double>(corners[0]) + corners[1] + corners[2] + corners[3]) / 4.0;
  }
  if (pl.rotated) return vertical ? pl.centreY : pl.centreX;
  return vertical ? pl.top : pl.left;
}

void Wrap(PicturePlacement& pl, Coordinates& at) {
  const MapState& map = g_MapState;
  if (map.loopX) {
    const int32_t move = WrapMove(WrapReference(pl, false), g_RunSettings.screenWidth, map.Width(),
                                  map.Width() * g_RunSettings.tileSize);
    at.MoveX(move);
    pl.wrapOffsetX += move;
  }
  if (map.loopY) {
    const int32_t move = WrapMove(WrapReference(pl, true), g_RunSettings.screenHeight, map.Height(),
                                  map.Height() * g_RunSettings.tileSize);
    at.MoveY(move);
    pl.wrapOffsetY += move;
  }
}

// The map scroll and wrap of a map-linked picture, then the focus and the
// offset; free corners wrap after the focus, everything else before it.
void MoveOnScreen(const PictureRecord& p, const Frame& f, PicturePlacement& pl) {
  Coordinates at(pl);
  const bool free = pl.kind == PicturePlacement::kFreeCorners;
  if (p.ScrollsWithMap) {
    pl.scrolls = true;
    at.MoveX(-(g_MapState.displayX / 4));
    at.MoveY(-(g_MapState.displayY / 4));
    if (!free) Wrap(pl, at);
  }
  // The focus moves each place away from its point by (focus - 100) / 100
  // of their distance. Two int32 lie less than 2^32 apart, and from a focus
  // of INT32_MIN + 100 on, focus - 100 is at most 2^31 in size: the product
  // stays below 2^63 and is taken in 64 bits. Only the hundred smallest
  // zooms take the 128-bit form, and at 100 nothing moves. Decided once for
  // the picture, not per corner.
  const int64_t zoom = int64_t{f.focus} - 100;
  if (zoom == 0) {
    for (size_t i = 0; i < at.nx; ++i) *at.xs[i] = FloorPlace(*at.xs[i] + f.dx);
    for (size_t i = 0; i < at.ny; ++i) *at.ys[i] = FloorPlace(*at.ys[i] + f.dy);
  } else if (f.focus >= kPlainFocusZoomFrom) {
    const auto focused = [zoom](int32_t v, int32_t g, double by) {
      return FloorPlace(v + static_cast<double>((int64_t{v} - g) * zoom / 100) + by);
    };
    for (size_t i = 0; i < at.nx; ++i) *at.xs[i] = focused(*at.xs[i], f.gx, f.dx);
    for (size_t i = 0; i < at.ny; ++i) *at.ys[i] = focused(*at.ys[i], f.gy, f.dy);
  } else {
    const auto focused = [zoom](int32_t v, int32_t g, double by) {
      return FloorPlace(v + static_cast<double>(MulDiv64(int64_t{v} - g, zoom, 100)) + by);
    };
    for (size_t i = 0; i < at.nx; ++i) *at.xs[i] = focused(*at.xs[i], f.gx, f.dx);
    for (size_t i = 0; i < at.ny; ++i) *at.ys[i] = focused(*at.ys[i], f.gy, f.dy);
  }
  if (p.ScrollsWithMap && free) Wrap(pl, at);
}

// The cell an image or free-corner picture shows; false when its pattern
// names none.
bool PickCell(const PictureRecord& p, PicturePlacement& pl) {
  if (pl.kind != PicturePlacement::kImage && pl.kind != PicturePlacement::kFreeCorners) return true;
  const int32_t cell = ShownCell(p);
  if (cell == 0) return false;
  pl.handle = p.Patterns[static_cast<size_t>(cell - 1)];
  return true;
}

// Whether the box of a turned image, every corner of its turned quad, lies
// wholly beside or beyond the screen, with two drawn pixels to spare for
// the rounding of the draw and of the scales given. A placement that is not
// a number is kept.
bool TurnedImageMissesScreen(const PictureRecord& p, const PicturePlacement& pl, bool scaledTurns, double sx,
                             double sy) {
  // The size of the cell: a cut-out draws a part of it, which lies inside
  // the quad of the whole cell about the same pivot.
  int w = 0, h = 0;
  if (DxGetImageSize(pl.handle, &w, &h) != 0) return false;
  const int s = g_RunSettings.screenScale;
  const double pivotX = scaledTurns ? static_cast<float>(p.CellWidth / 2) : w / 2.0;
  const double pivotY = scaledTurns ? static_cast<float>(p.CellHeight / 2) : h / 2.0;
  const double centreX = static_cast<float>(pl.centreX * s), centreY = static_cast<float>(pl.centreY * s);
  const double width = g_RunSettings.screenWidth + 2.0, height = g_RunSettings.screenHeight + 2.0;
  // However the quad turns, its corners lie within `reach` of the centre on
  // each axis: most pictures far off the screen are left without the turn.
  const double reach = std::max(std::abs(pivotX), std::abs(w - pivotX)) * std::abs(sx) +
                       std::max(std::abs(pivotY), std::abs(h - pivotY)) * std::abs(sy);
  if (!std::isfinite(reach) || !std::isfinite(pl.angle)) return false;
  if (centreX + reach < -2.0 || centreY + reach < -2.0 || centreX - reach > width || centreY - reach > height) {
    return true;
  }
  const double cs = std::cos(pl.angle), sn = std::sin(pl.angle);
  double minX = centreX, maxX = centreX, minY = centreY, maxY = centreY;
  for (const double u : {-pivotX, w - pivotX}) {
    for (const double v : {-pivotY, h - pivotY}) {
      const double qx = centreX + cs * u * sx - sn * v * sy, qy = centreY + sn * u * sx + cs * v * sy;
      minX = std::min(minX, qx), maxX = std::max(maxX, qx);
      minY = std::min(minY, qy), maxY = std::max(maxY, qy);
    }
  }
  return maxX < -2.0 || maxY < -2.0 || minX > width || minY > height;
}

// Whether anything is drawn: a cell at an opacity of at least 1, and an
// image not wholly off the screen.
void CheckShown(const PictureRecord& p, const Frame& f, PicturePlacement& pl) {
  if (!PickCell(p, pl)) return;
  pl.opacity = f.Int(f.opacity, f.opacityStart);
  if (pl.opacity < 1) return;
  pl.shown = true;
  // A picture erased over frames fades from its target opacity to nothing.
  pl.drawOpacity = p.EraseAfterMove ? static_cast<int32_t>(int64_t{f.opacity} * f.rem / f.total) : pl.opacity;

  if (g_RunSettings.softMode == 1) {
    pl.left = std::clamp(pl.left, -20000, 20000);
    pl.right = std::clamp(pl.right, -20000, 20000);
    pl.top = std::clamp(pl.top, -16000, 16000);
    pl.bottom = std::clamp(pl.bottom, -16000, 16000);
  }

  const int s = g_RunSettings.screenScale;
  if (pl.kind == PicturePlacement::kImage && !pl.rotated) {
    const int scale = std::max(s, 1);
    if (std::min(pl.left, pl.right) > g_RunSettings.screenWidth / scale ||
        std::min(pl.top, pl.bottom) > g_RunSettings.screenHeight / scale || std::max(pl.left, pl.right) < 0 ||
        std::max(pl.top, pl.bottom) < -10) {
      return;
    }
  }

  const double uniform = f.zx == 100.0 ? f.zy : f.zx, uniformStart = f.zxs == 100.0 ? f.zys : f.zxs;
  if (pl.kind == PicturePlacement::kImage && pl.rotated) {
    // The scales of the turned draw to within rounding, which the pixel to
    // spare of the check covers.
    const double near = f.focus * 1e-4 * s;
    const bool scaledTurns = g_BasicData.DataVersion() >= kScaledTurnsSince;
    const double sx = scaledTurns ? f.zoomX * near : f.Real(uniform, uniformStart) * near;
    const double sy = scaledTurns ? f.zoomY * near : sx;
    if (TurnedImageMissesScreen(p, pl, scaledTurns, sx, sy)) return;
  }
  pl.onScreen = true;

  // Turned draws: the zoom at this frame, the focus and the screen scale.
  pl.scaleX = f.zoomX * 0.01 * s * f.focus / 100.0;
  pl.scaleY = f.zoomY * 0.01 * s * f.focus / 100.0;
  pl.uniformScale = f.Real(uniform, uniformStart) * f.focus / 100.0 * 0.01 * s;
  pl.textScaleX = f.zoomX * 0.01 * f.focus / 100.0;
  pl.textScaleY = f.zoomY * 0.01 * f.focus / 100.0;
}

}  // namespace

PicturePlacement PlacePicture(const PictureRecord& p) {
  PicturePlacement pl;
  const Frame f = EvaluateFrame(p);
  pl.angle = f.a;
  pl.zoomX = f.zoomX, pl.zoomY = f.zoomY;
  pl.focus = f.focus;
  if (p.IsText) {
    PlaceText(p, f, pl);
  } else if (p.IsWindow) {
    PlaceWindow(p, f, pl);
  } else if (f.freeCorners) {
    PlaceFreeCorners(f, pl);
  } else {
    PlaceImage(p, f, pl);
  }

  // The recorded box of a turned picture is its unturned box, moved by the
  // offset but not by the focus, the map or the wrap. A string picture
  // records the box of its measured text, turned or not, for the mouse test.
  const bool recordUnturned = (pl.rotated && pl.kind != PicturePlacement::kWindow &&
                               pl.kind != PicturePlacement::kFigure) ||
                              pl.kind == PicturePlacement::kText;
  if (recordUnturned) {
    int32_t l, t, r, b;
    ImageBox(p, f, &l, &t, &r, &b);
    pl.drawnLeft = l + f.dx, pl.drawnTop = t + f.dy, pl.drawnRight = r + f.dx, pl.drawnBottom = b + f.dy;
  }

  if (pl.kind == PicturePlacement::kText) {
    MoveTextOrigin(p, f, pl);
  } else {
    MoveOnScreen(p, f, pl);
  }

  if (recordUnturned) {
    // Recorded above.
  } else if (pl.kind == PicturePlacement::kFreeCorners) {
    pl.drawnLeft = pl.drawnTop = pl.drawnRight = pl.drawnBottom = -10000.0;
  } else {
    pl.drawnLeft = pl.left, pl.drawnTop = pl.top, pl.drawnRight = pl.right, pl.drawnBottom = pl.bottom;
  }

  CheckShown(p, f, pl);
  return pl;
}

namespace {

// Whether the placement reads no more than RestingPlacementInputs holds: an
// image picture by its position, with no tween, erase or effect under way
// that moves, turns, zooms or fades it.
bool RestsForPlacement(const PictureRecord& p) {
  return !p.IsText && !p.IsWindow && !p.FreeCorners && !p.EraseAfterMove && p.MoveFramesLeft <= 0 &&
         p.ShiftLeft <= 0 && p.ShakeCount <= 0 && p.FocusZoom == 100 && p.FocusZoomStart == 100 && !p.ScaleActive &&
         !(p.SwellPeriod != 0 && p.SwellCounter >= 0) && !p.TurnFadeActive && !p.PivotActive;
}

void GatherRestingInputs(const PictureRecord& p, RestingPlacementInputs& in) {
  in.x = p.X, in.xStart = p.XStart, in.y = p.Y, in.yStart = p.YStart;
  in.zoomX = p.ZoomX, in.zoomXStart = p.ZoomXStart, in.zoomY = p.ZoomY, in.zoomYStart = p.ZoomYStart;
  in.angle = p.Angle, in.angleStart = p.AngleStart, in.opacity = p.Opacity, in.opacityStart = p.OpacityStart;
  in.anchor = p.Anchor, in.anchorStart = p.AnchorStart, in.shiftX = p.ShiftX, in.shiftY = p.ShiftY;
  in.cellWidth = p.CellWidth, in.cellHeight = p.CellHeight;
  in.previousCellWidth = p.PreviousCellWidth, in.previousCellHeight = p.PreviousCellHeight;
  in.scrollsWithMap = p.ScrollsWithMap, in.pattern = p.Pattern;
  in.animInterval = p.AnimInterval, in.animPattern = p.AnimPattern;
  const int32_t cell = ShownCell(p);
  in.cells = static_cast<int32_t>(p.Patterns.size());
  in.handle = cell != 0 ? p.Patterns[static_cast<size_t>(cell - 1)] : 0;
  // A turned picture's check of the screen reads its image's size. The
  // handle is noted when the picture is placed, so while the version stays
  // the handle answers the size it answered then: no look-up a frame. A
  // dead handle answers none, and the picture is then left to the draw's
  // own test of the screen, which holds whatever image its number comes to
  // name again. The version is counted from 1 here: 0 stands for a picture
  // that reads no size.
  in.imageSizesVersion = Turned(p.Angle, p.AngleStart) && in.handle != 0 ? uint64_t{DxGetImageSizesVersion()} + 1 : 0;
  const RunSettings& run = g_RunSettings;
  in.screenScale = run.screenScale, in.screenWidth = run.screenWidth, in.screenHeight = run.screenHeight;
  in.tileSize = run.tileSize, in.softMode = run.softMode;
  in.dataVersion = g_BasicData.DataVersion();
  if (p.ScrollsWithMap) {
    const MapState& map = g_MapState;
    in.mapX = map.displayX, in.mapY = map.displayY, in.mapLoopX = map.loopX, in.mapLoopY = map.loopY;
    in.mapWidth = map.Width(), in.mapHeight = map.Height();
  } else {
    in.mapX = in.mapY = in.mapLoopX = in.mapLoopY = in.mapWidth = in.mapHeight = 0;
  }
}

}  // namespace

const PicturePlacement& PlacePictureKept(const PictureRecord& p, KeptPlacement& kept) {
  if (!RestsForPlacement(p)) {
    kept.valid = false;
    kept.placement = PlacePicture(p);
    return kept.placement;
  }
  RestingPlacementInputs in;
  GatherRestingInputs(p, in);
  if (kept.valid && std::memcmp(&in, &kept.inputs, sizeof in) == 0) return kept.placement;
  if (in.imageSizesVersion != 0) DxGetImageSizeNoted(in.handle, nullptr, nullptr);
  kept.inputs = in;
  kept.placement = PlacePicture(p);
  kept.valid = true;
  return kept.placement;
}

}  // namespace narv

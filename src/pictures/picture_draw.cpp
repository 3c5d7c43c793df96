// Turning one picture record into pixels for the current frame: every
// running tween and effect evaluated at this frame, the placement worked out
// and recorded for the property query, then the draw calls of the picture's
// kind under its blend, opacity and brightness, with an additive pass when
// the picture is coloured brighter than its image.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "data/basic_data.h"
#include "map/map_state.h"
#include "screen/mask_layer.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "platform/dx.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// Tenths of a degree to radians.
constexpr double kRadiansPerTenth = 3.1415926535 / 1800.0;

// The blend index 0..4 picks the platform modes alpha, additive,
// subtractive, multiply with alpha and inverted source; any other index
// draws unblended.
constexpr int kPictureBlendModes[5] = {1, 2, 3, 11, 10};
int PlatformBlendMode(int32_t blend) { return blend >= 0 && blend < 5 ? kPictureBlendModes[blend] : 0; }

// The point of the unrotated box that a picture's position names, as
// fractions of its width and height.
struct Fraction {
  double x = 0, y = 0;
};
Fraction AnchorFraction(int anchor) {
  switch (anchor) {
    case 1: return {0.5, 0.5};
    case 2: return {0.0, 1.0};
    case 3: return {1.0, 0.0};
    case 4: return {1.0, 1.0};
    case 5: return {0.5, 0.0};
    case 6: return {0.5, 1.0};
    default: return {0.0, 0.0};
  }
}

// The part of a size an anchor fraction takes; the halves are taken in
// single precision, as the placement has always computed them.
double AnchorPart(double fraction, int32_t size) {
  if (fraction == 0.5) return static_cast<double>(static_cast<float>(size) * 0.5f);
  return fraction * size;
}

// An effect's integer tween: the target once `left` has run out.
int32_t EffectTween(int32_t target, int32_t start, int32_t left, int32_t frames) {
  if (left <= 0) return target;
  return static_cast<int32_t>(target + int64_t{start - target} * left / std::max(frames, 1));
}

// Positions of boxes and centres are floored for anything above -10000, by
// adding 10000 before the truncation and taking it off again.
int32_t FloorPlace(double v) { return static_cast<int32_t>(v + 10000.0) - 10000; }

int32_t Truncate(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2.0e9, 2.0e9));
}

// A packed colour's channel contribution (channel - 100) x 2.55 x factor,
// added in floating point to a running integer sum.
void AddColour(std::array<int32_t, 3>& sum, int32_t packed, double factor) {
  const int32_t channels[3] = {(packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF};
  for (int c = 0; c < 3; ++c) sum[c] = Truncate(sum[c] + (channels[c] - 100) * 2.55 * factor);
}

// The colour offsets of the flash, glow, tone and blink effects.
std::array<int32_t, 3> EffectColourOffsets(const PictureRecord& p) {
  std::array<int32_t, 3> sum{0, 0, 0};
  if (p.FlashLeft > 0) AddColour(sum, p.FlashColor, 2.0 * p.FlashLeft / std::max(p.FlashFrames, 1));
  if (p.GlowLeft > 0) {
    const int32_t h = p.GlowFrames / 2;
    if (h != 0) AddColour(sum, p.GlowColor, static_cast<double>(h - std::abs(p.GlowLeft - h)) / h);
  }
  {
    // The tone colour is tweened per channel.
    int32_t tone = p.ToneColor;
    if (p.ToneLeft > 0) {
      tone = 0;
      for (int shift = 16; shift >= 0; shift -= 8) {
        const int32_t t = (p.ToneColor >> shift) & 0xFF, s = (p.ToneColorStart >> shift) & 0xFF;
        const int32_t k = static_cast<int32_t>(t - int64_t{t - s} * p.ToneLeft / std::max(p.ToneFrames, 1));
        tone |= (k & 0xFF) << shift;
      }
    }
    // The neutral colour adds nothing.
    if (tone != kPictureNeutralColour) AddColour(sum, tone, 2.0);
  }
  if (p.BlinkPeriod > 0) {
    if (p.BlinkMode == 0) {
      AddColour(sum, p.BlinkColor, 2.0 * std::abs(p.BlinkCounter - p.BlinkPeriod) / p.BlinkPeriod);
    } else if (p.BlinkMode == 1) {
      AddColour(sum, p.BlinkColor, 2.0 * (p.BlinkPeriod - p.BlinkCounter) / p.BlinkPeriod);
    }
  }
  return sum;
}

// One axis of the shake: a swing up to the amplitude and back over two
// intervals, its sign changing with every half-swing.
int32_t ShakeSwing(int32_t amplitude, int32_t counter, int32_t interval, int32_t count) {
  const int32_t p = std::max(interval, 1);
  const int32_t sign = (count & 1) ? 1 : -1;
  if (counter < p) return static_cast<int32_t>(int64_t{counter} * amplitude / p) * sign;
  return static_cast<int32_t>(amplitude - int64_t{counter - p} * amplitude / p) * sign;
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

// Everything the draw calls need, worked out once and used by both passes.
struct Placement {
  enum Kind { kImage, kFreeCorners, kWindow, kFigure, kText } kind = kImage;
  bool rotated = false;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // box, game pixels
  int32_t centreX = 0, centreY = 0;                  // rotated images
  std::array<int32_t, 4> cornerX{}, cornerY{};       // free corners
  double angle = 0;                                  // radians, this frame
  double scaleX = 1, scaleY = 1;                     // rotated draws, drawn pixels
  double uniformScale = 1;                           // rotated draws of old data
  int handle = 0;                                    // image pictures: the cell
  float originX = 0, originY = 0;                    // string pictures, drawn pixels
  double textScaleX = 1, textScaleY = 1;             // string pictures
};

void DrawCell(const PictureRecord& p, const Placement& pl, int handle) {
  const int s = g_RunSettings.screenScale;
  int temporary = 0;
  if (p.CutOut) {
    temporary = DxCreateSubImage(p.CutX, p.CutY, p.CutWidth, p.CutHeight, handle);
    if (temporary <= 0) return;
    handle = temporary;
  }
  if (pl.kind == Placement::kFreeCorners) {
    // In floating point: a corner far off the screen must not overflow.
    const auto x = [&](int k) { return static_cast<float>(pl.cornerX[k]) * static_cast<float>(s); };
    const auto y = [&](int k) { return static_cast<float>(pl.cornerY[k]) * static_cast<float>(s); };
    DxDrawImageQuadF(x(0), y(0), x(1), y(1), x(3), y(3), x(2), y(2), handle, 1);
  } else if (!pl.rotated) {
    DxDrawImageStretched(pl.left * s, pl.top * s, pl.right * s, pl.bottom * s, handle, 1);
  } else if (g_BasicData.DataVersion() >= 230) {
    DxDrawImageRotatedScaledXYF(static_cast<float>(pl.centreX * s), static_cast<float>(pl.centreY * s),
                                static_cast<float>(p.CellWidth / 2), static_cast<float>(p.CellHeight / 2),
                                pl.scaleX, pl.scaleY, pl.angle, handle, 1, 0, 0);
  } else {
    DxDrawImageRotated(pl.centreX * s, pl.centreY * s, pl.uniformScale, pl.angle, handle, 1, 0);
  }
  if (temporary > 0) DxDeleteHandle(temporary);
}

// A frame of any size from an image cut into 3 x 3 cells: the corners at
// their own size, the edges and the centre stretched or repeated over the
// rest.
void DrawWindow(const PictureRecord& p, const Placement& pl) {
  const int s = g_RunSettings.screenScale;
  const int32_t x1 = pl.left, y1 = pl.top, x2 = pl.right, y2 = pl.bottom;
  const int32_t W = p.CellWidth, H = p.CellHeight;
  const auto cell = [&](size_t i) { return i < p.Patterns.size() ? p.Patterns[i] : 0; };
  const auto stretched = [&](size_t i, int32_t ax1, int32_t ay1, int32_t ax2, int32_t ay2) {
    if (cell(i) <= 0) return;
    DxDrawImageStretchedF(static_cast<float>(ax1 * s), static_cast<float>(ay1 * s), static_cast<float>(ax2 * s),
                          static_cast<float>(ay2 * s), cell(i), 1);
  };
  stretched(0, x1, y1, x1 + W, y1 + H);
  stretched(2, x2 - W, y1, x2, y1 + H);
  stretched(6, x1, y2 - H, x1 + W, y2);
  stretched(8, x2 - W, y2 - H, x2, y2);
  struct Area {
    size_t cell;
    int32_t x1, y1, x2, y2;
    bool phaseX, phaseY;
  };
  const Area areas[5] = {
      {3, x1, y1 + H, x1 + W, y2 - H, false, true},      // left
      {5, x2 - W, y1 + H, x2, y2 - H, false, true},      // right
      {1, x1 + W, y1, x2 - W, y1 + H, true, false},      // top
      {4, x1 + W, y1 + H, x2 - W, y2 - H, true, true},   // centre
      {7, x1 + W, y2 - H, x2 - W, y2, true, false},      // bottom
  };
  if (!p.WindowTiledEdges) {
    for (const Area& a : areas) stretched(a.cell, a.x1, a.y1, a.x2, a.y2);
    return;
  }
  // The repeats are centred on each span: the phase is half of what a
  // whole number of double cells leaves over.
  const int32_t ox = W > 0 ? ((x2 - W - x1) % (2 * W)) / 2 : 0;
  const int32_t oy = H > 0 ? ((y2 - H - y1) % (2 * H)) / 2 : 0;
  for (const Area& a : areas) {
    if (cell(a.cell) <= 0) continue;
    const double angle = a.cell == 4 ? pl.angle : 0.0;
    DxDrawImageTiled(a.x1 * s, a.y1 * s, a.x2 * s, a.y2 * s, a.phaseX ? ox : 0, a.phaseY ? oy : 0, s, angle,
                     cell(a.cell), 1);
  }
}

// A gradient's colour from three decimal digits, each worth 29 levels.
std::array<int, 3> GradientColour(int32_t digits) {
  std::array<int, 3> c{};
  for (int i = 0; i < 3; ++i) {
    static constexpr int32_t kPlaces[3] = {100, 10, 1};
    c[i] = std::min(255, std::max(0, (digits / kPlaces[i]) % 10 * 29));
  }
  return c;
}

// Figures are drawn white, so the picture's brightness gives their colour.
void DrawFigure(const PictureRecord& p, const Placement& pl) {
  const int s = g_RunSettings.screenScale;
  const int x1 = pl.left * s, y1 = pl.top * s, x2 = pl.right * s, y2 = pl.bottom * s;
  const unsigned white = DxGetColor(255, 255, 255);
  switch (p.FigureKind) {
    case 0: DxDrawBox(x1, y1, x2, y2, white, p.FigureFilled); break;
    case 1: DxDrawLine(x1, y1, x2, y2, white, p.FigureFilled); break;
    case 2:
      DxDrawOval((x1 + x2) / 2, (y1 + y2) / 2, std::abs(x2 - x1) / 2, std::abs(y2 - y1) / 2, white, p.FigureFilled, 1);
      break;
    case 3:
      switch (p.FigureParam) {
        case 1: DxDrawTriangle(x1, y1, x2, y1, (x1 + x2) / 2, y2, white, p.FigureFilled); break;
        case 2: DxDrawTriangle(x2, y1, x2, y2, x1, (y1 + y2) / 2, white, p.FigureFilled); break;
        case 3: DxDrawTriangle(x1, y1, x1, y2, x2, (y1 + y2) / 2, white, p.FigureFilled); break;
        case 4: DxDrawTriangle(x1, y2, x2, y2, (x1 + x2) / 2, y1, white, p.FigureFilled); break;
        default: break;
      }
      break;
    case 4:
    case 5: {
      const bool horizontal = p.FigureKind == 4;
      const int32_t param = std::max(p.FigureParam, 0);
      const std::array<int, 3> c0 = GradientColour(param / 1000), c1 = GradientColour(param % 1000);
      const int n = (horizontal ? std::abs(x2 - x1) : std::abs(y2 - y1)) / std::max(s, 1);
      for (int i = 0; i < n; ++i) {
        const auto channel = [&](int k) { return c0[k] - i * (c0[k] - c1[k]) / n; };
        const unsigned colour = DxGetColor(channel(0), channel(1), channel(2));
        if (horizontal) {
          DxDrawBox(x1 + i * s, y1, x1 + (i + 1) * s, y2, colour, 1);
        } else {
          DxDrawBox(x1, y1 + i * s, x2, y1 + (i + 1) * s, colour, 1);
        }
      }
      const unsigned end = DxGetColor(c1[0], c1[1], c1[2]);
      if (horizontal) {
        DxDrawBox(x1 + n * s, y1, x2, y2, end, 1);
      } else {
        DxDrawBox(x1, y1 + n * s, x2, y2, end, 1);
      }
      break;
    }
    default: break;
  }
}

// The text is laid out again at the origin of this frame and drawn turned
// and scaled about it.
void DrawText(PictureRecord& p, const Placement& pl) {
  p.Text.OriginX = pl.originX;
  p.Text.OriginY = pl.originY;
  p.Text.Render(1, pl.angle, pl.textScaleX, pl.textScaleY);
}

void DrawOnce(PictureRecord& p, const Placement& pl) {
  switch (pl.kind) {
    case Placement::kText: DrawText(p, pl); break;
    case Placement::kWindow: DrawWindow(p, pl); break;
    case Placement::kFigure: DrawFigure(p, pl); break;
    default: DrawCell(p, pl, pl.handle); break;
  }
}

}  // namespace

void DrawPicture(PictureRecord& p, int draw) {
  if (p.Erased || p.NoImage) return;

  // A picture that fades out while it is erased stays where it is.
  if (p.EraseAfterMove) {
    p.CornerXStart = p.CornerX;
    p.CornerYStart = p.CornerY;
    p.XStart = p.X;
    p.YStart = p.Y;
    p.ZoomXStart = p.ZoomX;
    p.ZoomYStart = p.ZoomY;
    p.AngleStart = p.Angle;
  }
  if (p.MoveFrames < 1) p.MoveFrames = 1;
  const int64_t rem = std::max(p.MoveFramesLeft, 0), total = p.MoveFrames;
  // Most pictures are at rest: with nothing left of the move the divisions
  // fall away, with the same results to the bit (a zero over the frame
  // count is that zero, and a NaN stays one).
  const auto tweenInt = [&](int64_t target, int64_t start) {
    if (rem == 0) return static_cast<int32_t>(target);
    return static_cast<int32_t>(target + (start - target) * rem / total);
  };
  const auto tweenReal = [&](double target, double start) {
    if (rem == 0) return target + (start - target) * 0.0;
    return target + (start - target) * static_cast<double>(rem) / static_cast<double>(total);
  };

  const bool freeCorners = p.FreeCorners != 0 && !p.IsWindow;
  int32_t x = Truncate(p.X), xs = Truncate(p.XStart), y = Truncate(p.Y), ys = Truncate(p.YStart);
  std::array<int32_t, 4> cx{}, cxs{}, cy{}, cys{};
  if (freeCorners) {
    for (int k = 0; k < 4; ++k) {
      cx[k] = Truncate(p.CornerX[k]);
      cxs[k] = Truncate(p.CornerXStart[k]);
      cy[k] = Truncate(p.CornerY[k]);
      cys[k] = Truncate(p.CornerYStart[k]);
    }
  }

  const std::array<int32_t, 3> colourOffset = EffectColourOffsets(p);

  double dx = EffectTween(p.ShiftX, p.ShiftXStart, p.ShiftLeft, p.ShiftFrames);
  double dy = EffectTween(p.ShiftY, p.ShiftYStart, p.ShiftLeft, p.ShiftFrames);
  if (p.ShakeCount > 0) {
    dx += ShakeSwing(p.ShakeX, p.ShakeCounter, p.ShakeInterval, p.ShakeCount);
    dy += ShakeSwing(p.ShakeY, p.ShakeCounter, p.ShakeInterval, p.ShakeCount);
  }

  int32_t gx = 0, gy = 0, focus = 100;
  if (p.FocusZoom != 100 || p.FocusZoomStart != 100) {
    gx = EffectTween(p.FocusX, p.FocusXStart, p.FocusLeft, p.FocusFrames);
    gy = EffectTween(p.FocusY, p.FocusYStart, p.FocusLeft, p.FocusFrames);
    focus = EffectTween(p.FocusZoom, p.FocusZoomStart, p.FocusLeft, p.FocusFrames);
  }

  // Zoom, angle and opacity effects act on target and start alike, so they
  // hold through a running move.
  double zx = p.ZoomX, zxs = p.ZoomXStart, zy = p.ZoomY, zys = p.ZoomYStart;
  int32_t angle = p.Angle, angleStart = p.AngleStart, opacity = p.Opacity, opacityStart = p.OpacityStart;
  if (p.ScaleActive) {
    const double sx = EffectTween(p.ScaleX, p.ScaleXStart, p.ScaleLeft, p.ScaleFrames) / 100.0;
    const double sy = EffectTween(p.ScaleY, p.ScaleYStart, p.ScaleLeft, p.ScaleFrames) / 100.0;
    zx *= sx, zxs *= sx, zy *= sy, zys *= sy;
  }
  if (p.SwellPeriod != 0 && p.SwellCounter >= 0) {
    const int64_t l = p.SwellPeriod - std::abs(p.SwellCounter - p.SwellPeriod);
    const double addX = static_cast<double>(p.SwellZoomX * l / p.SwellPeriod);
    const double addY = static_cast<double>(p.SwellZoomY * l / p.SwellPeriod);
    zx += addX, zxs += addX, zy += addY, zys += addY;
  }
  if (p.TurnFadeActive) {
    const int32_t turn = EffectTween(p.TurnAngle, p.TurnAngleStart, p.TurnLeft, p.TurnFrames);
    const int32_t fade = EffectTween(p.FadeOffset, p.FadeOffsetStart, p.FadeLeft, p.FadeFrames);
    angle += turn, angleStart += turn, opacity += fade, opacityStart += fade;
  }
  const double zoomX = tweenReal(zx, zxs), zoomY = tweenReal(zy, zys);
  const double a = tweenInt(angle, angleStart) * kRadiansPerTenth;

  if (p.PivotActive) {
    const double px = EffectTween(p.PivotX, p.PivotXStart, p.PivotLeft, p.PivotFrames);
    const double py = EffectTween(p.PivotY, p.PivotYStart, p.PivotLeft, p.PivotFrames);
    const int32_t pdx = Truncate((std::cos(a) * px * zoomX - std::sin(a) * py * zoomY) / 100.0);
    const int32_t pdy = Truncate((std::sin(a) * px * zoomX + std::cos(a) * py * zoomY) / 100.0);
    x += pdx, xs += pdx, y += pdy, ys += pdy;
    for (int k = 0; freeCorners && k < 4; ++k) cx[k] += pdx, cxs[k] += pdx, cy[k] += pdy, cys[k] += pdy;
  }

  Placement pl;
  pl.angle = a;
  const Fraction f = AnchorFraction(p.Anchor), fs = AnchorFraction(p.AnchorStart);
  const int32_t W = p.CellWidth, H = p.CellHeight, Ws = p.PreviousCellWidth, Hs = p.PreviousCellHeight;

  // The unrotated box of an image, by its anchor, at this frame.
  const auto imageBox = [&](int32_t bx, int32_t bxs, int32_t by, int32_t bys, int32_t* l, int32_t* t, int32_t* r,
                            int32_t* b) {
    const double tx = bx - AnchorPart(f.x, W) * zx / 100.0, sx = bxs - AnchorPart(fs.x, Ws) * zxs / 100.0;
    const double ty = by - AnchorPart(f.y, H) * zy / 100.0, sy = bys - AnchorPart(fs.y, Hs) * zys / 100.0;
    *l = FloorPlace(tweenReal(tx, sx));
    *t = FloorPlace(tweenReal(ty, sy));
    *r = Truncate(*l + W * zoomX / 100.0);
    *b = Truncate(*t + H * zoomY / 100.0);
  };

  if (p.IsText) {
    // The text box by its anchor in both states; the text turns about the
    // box's centre, so its origin is the centre less the turned half size,
    // and that whole origin is what the tween moves.
    pl.kind = Placement::kText;
    const double cs = std::cos(a), sn = std::sin(a);
    const auto origin = [&](int32_t bx, int32_t by, const Fraction& fr, double w, double h, double* ox, double* oy) {
      const double cx = bx + (0.5 - fr.x) * w, cy = by + (0.5 - fr.y) * h;
      *ox = cx - (cs * w / 2 - sn * h / 2);
      *oy = cy - (sn * w / 2 + cs * h / 2);
    };
    double otx, oty, osx, osy;
    origin(x, y, f, W * zx / 100.0, H * zy / 100.0, &otx, &oty);
    origin(xs, ys, fs, Ws * zxs / 100.0, Hs * zys / 100.0, &osx, &osy);
    const int s = g_RunSettings.screenScale;
    pl.originX = static_cast<float>(tweenReal(otx, osx) * s);
    pl.originY = static_cast<float>(tweenReal(oty, osy) * s);
  } else if (p.IsWindow) {
    pl.kind = p.FigureKind == -1 ? Placement::kWindow : Placement::kFigure;
    const int32_t Ww = p.SplitX, Hw = p.SplitY;
    const double w = Ww * zoomX / 100.0, h = Hw * zoomY / 100.0;
    pl.left = FloorPlace(tweenReal(x - AnchorPart(f.x, Ww) * zx / 100.0, xs - AnchorPart(fs.x, Ww) * zxs / 100.0));
    pl.top = FloorPlace(tweenReal(y - AnchorPart(f.y, Hw) * zy / 100.0, ys - AnchorPart(fs.y, Hw) * zys / 100.0));
    // The far edges follow the anchor: an edge the position names lies
    // exactly on the tweened position.
    const int32_t xt = tweenInt(x, xs), yt = tweenInt(y, ys);
    const bool farX = p.Anchor == 3 || p.Anchor == 4, farY = p.Anchor == 2 || p.Anchor == 4 || p.Anchor == 6;
    // Only the top-left anchor rounds its bottom edge; the top-left and the
    // bottom-left round their right edge.
    const bool roundX = p.Anchor == 0 || p.Anchor == 2, roundY = p.Anchor == 0;
    pl.right = farX ? xt : Truncate(pl.left + w + (roundX ? 0.5 : 0.0));
    pl.bottom = farY ? yt : Truncate(pl.top + h + (roundY ? 0.5 : 0.0));
  } else if (freeCorners) {
    pl.kind = Placement::kFreeCorners;
    std::array<int32_t, 4> tx{}, ty{};
    int64_t sumX = 0, sumY = 0;
    for (int k = 0; k < 4; ++k) {
      tx[k] = tweenInt(cx[k], cxs[k]);
      ty[k] = tweenInt(cy[k], cys[k]);
      sumX += tx[k], sumY += ty[k];
    }
    const double mx = static_cast<double>(sumX / 4), my = static_cast<double>(sumY / 4);
    const double cs = std::cos(a), sn = std::sin(a);
    for (int k = 0; k < 4; ++k) {
      const int32_t rx = Truncate(mx + cs * (tx[k] - mx) - sn * (ty[k] - my));
      const int32_t ry = Truncate(my + sn * (tx[k] - mx) + cs * (ty[k] - my));
      pl.cornerX[k] = Truncate(mx + (rx - mx) * zoomX / 100.0);
      pl.cornerY[k] = Truncate(my + (ry - my) * zoomY / 100.0);
    }
    pl.rotated = !(angle == angleStart && angle % 3600 == 0);
  } else {
    pl.kind = Placement::kImage;
    pl.rotated = !(angle == angleStart && angle % 3600 == 0);
    if (!pl.rotated) {
      imageBox(x, xs, y, ys, &pl.left, &pl.top, &pl.right, &pl.bottom);
    } else {
      const double tx = x + (0.5 - f.x) * W * zx / 100.0, sx = xs + (0.5 - fs.x) * Ws * zxs / 100.0;
      const double ty = y + (0.5 - f.y) * H * zy / 100.0, sy = ys + (0.5 - fs.y) * Hs * zys / 100.0;
      pl.centreX = FloorPlace(tweenReal(tx, sx));
      pl.centreY = FloorPlace(tweenReal(ty, sy));
    }
  }

  // The recorded box of a turned picture is its unturned box, moved by the
  // offset but not by the focus, the map or the wrap.
  double recordLeft = 0, recordTop = 0, recordRight = 0, recordBottom = 0;
  // A string picture records the box of its measured text, turned or not,
  // for the mouse test.
  const bool recordUnturned =
      (pl.rotated && pl.kind != Placement::kWindow && pl.kind != Placement::kFigure) || pl.kind == Placement::kText;
  if (recordUnturned) {
    int32_t l, t, r, b;
    imageBox(x, xs, y, ys, &l, &t, &r, &b);
    recordLeft = l + dx, recordTop = t + dy, recordRight = r + dx, recordBottom = b + dy;
  }

  // Every x and y of the picture, for the map scroll, the focus and the
  // offset alike.
  std::array<int32_t*, 6> xs_{}, ys_{};
  size_t nx = 0, ny = 0;
  if (pl.kind == Placement::kText) {
    // The origin is in drawn pixels and moves below on its own.
  } else if (pl.kind == Placement::kFreeCorners) {
    for (int k = 0; k < 4; ++k) xs_[nx++] = &pl.cornerX[k], ys_[ny++] = &pl.cornerY[k];
  } else if (pl.rotated) {
    xs_[nx++] = &pl.centreX, ys_[ny++] = &pl.centreY;
  } else {
    xs_[nx++] = &pl.left, xs_[nx++] = &pl.right, ys_[ny++] = &pl.top, ys_[ny++] = &pl.bottom;
  }
  const auto moveX = [&](int32_t by) {
    for (size_t i = 0; i < nx; ++i) *xs_[i] += by;
  };
  const auto moveY = [&](int32_t by) {
    for (size_t i = 0; i < ny; ++i) *ys_[i] += by;
  };
  const auto referenceX = [&]() -> double {
    if (pl.kind == Placement::kFreeCorners) {
      return (static_cast<double>(pl.cornerX[0]) + pl.cornerX[1] + pl.cornerX[2] + pl.cornerX[3]) / 4.0;
    }
    return pl.rotated ? pl.centreX : pl.left;
  };
  const auto referenceY = [&]() -> double {
    if (pl.kind == Placement::kFreeCorners) {
      return (static_cast<double>(pl.cornerY[0]) + pl.cornerY[1] + pl.cornerY[2] + pl.cornerY[3]) / 4.0;
    }
    return pl.rotated ? pl.centreY : pl.top;
  };
  const MapState& map = g_MapState;
  const auto wrap = [&]() {
    if (map.loopX) {
      const int32_t move = WrapMove(referenceX(), g_RunSettings.screenWidth, map.Width(),
                                    map.Width() * g_RunSettings.tileSize);
      moveX(move);
      p.WrapOffsetX += move;
    }
    if (map.loopY) {
      const int32_t move = WrapMove(referenceY(), g_RunSettings.screenHeight, map.Height(),
                                    map.Height() * g_RunSettings.tileSize);
      moveY(move);
      p.WrapOffsetY += move;
    }
  };
  if (pl.kind == Placement::kText) {
    // The same scroll, wrap, focus and offset on the text origin, in drawn
    // pixels; the wrap offsets are booked in game pixels as for every other
    // picture.
    const int s = std::max(g_RunSettings.screenScale, 1);
    if (p.ScrollsWithMap) {
      p.WrapOffsetX = 0;
      p.WrapOffsetY = 0;
      pl.originX -= static_cast<float>(map.displayX * s / 4);
      pl.originY -= static_cast<float>(map.displayY * s / 4);
      if (map.loopX) {
        const int32_t move = WrapMove(pl.originX, g_RunSettings.screenWidth, map.Width(),
                                      map.Width() * g_RunSettings.tileSize * s);
        pl.originX += static_cast<float>(move);
        p.WrapOffsetX += move / s;
      }
      if (map.loopY) {
        const int32_t move = WrapMove(pl.originY, g_RunSettings.screenHeight, map.Height(),
                                      map.Height() * g_RunSettings.tileSize * s);
        pl.originY += static_cast<float>(move);
        p.WrapOffsetY += move / s;
      }
    }
    const float zoom = static_cast<float>(focus - 100) / 100.0f;
    pl.originX += (pl.originX - static_cast<float>(gx * s)) * zoom + static_cast<float>(dx * s);
    pl.originY += (pl.originY - static_cast<float>(gy * s)) * zoom + static_cast<float>(dy * s);
    p.Text.OriginX = pl.originX;
    p.Text.OriginY = pl.originY;
  } else if (p.ScrollsWithMap) {
    p.WrapOffsetX = 0;
    p.WrapOffsetY = 0;
    moveX(-(map.displayX / 4));
    moveY(-(map.displayY / 4));
    if (pl.kind != Placement::kFreeCorners) wrap();
  }

  for (size_t i = 0; i < nx; ++i) {
    const int32_t v = *xs_[i];
    *xs_[i] = FloorPlace(v + static_cast<double>(int64_t{v - gx} * (focus - 100) / 100) + dx);
  }
  for (size_t i = 0; i < ny; ++i) {
    const int32_t v = *ys_[i];
    *ys_[i] = FloorPlace(v + static_cast<double>(int64_t{v - gy} * (focus - 100) / 100) + dy);
  }
  if (p.ScrollsWithMap && pl.kind == Placement::kFreeCorners) wrap();

  // The placement the property query and the mouse test read.
  if (recordUnturned) {
    p.DrawnLeft = recordLeft, p.DrawnTop = recordTop, p.DrawnRight = recordRight, p.DrawnBottom = recordBottom;
  } else if (pl.kind == Placement::kFreeCorners) {
    p.DrawnLeft = p.DrawnTop = p.DrawnRight = p.DrawnBottom = -10000.0;
  } else {
    p.DrawnLeft = pl.left, p.DrawnTop = pl.top, p.DrawnRight = pl.right, p.DrawnBottom = pl.bottom;
  }
  if (pl.kind == Placement::kFreeCorners) {
    for (int k = 0; k < 4; ++k) p.DrawnCornerX[k] = pl.cornerX[k], p.DrawnCornerY[k] = pl.cornerY[k];
  }

  // What is shown: a cell of the image, at an opacity of at least 1.
  if (pl.kind == Placement::kImage || pl.kind == Placement::kFreeCorners) {
    int32_t cell = p.Pattern;
    const int32_t cells = static_cast<int32_t>(p.Patterns.size());
    if (p.AnimInterval > 0) cell = std::min(p.AnimPattern, cells);
    if (cell < 1 || cell > cells) return;
    pl.handle = p.Patterns[static_cast<size_t>(cell - 1)];
  }
  const int32_t shownOpacity = tweenInt(opacity, opacityStart);
  if (shownOpacity < 1) return;

  if (g_RunSettings.softMode == 1) {
    pl.left = std::clamp(pl.left, -20000, 20000);
    pl.right = std::clamp(pl.right, -20000, 20000);
    pl.top = std::clamp(pl.top, -16000, 16000);
    pl.bottom = std::clamp(pl.bottom, -16000, 16000);
  }
  if (pl.kind == Placement::kImage && !pl.rotated) {
    const int scale = std::max(g_RunSettings.screenScale, 1);
    if (std::min(pl.left, pl.right) > g_RunSettings.screenWidth / scale ||
        std::min(pl.top, pl.bottom) > g_RunSettings.screenHeight / scale || std::max(pl.left, pl.right) < 0 ||
        std::max(pl.top, pl.bottom) < -10) {
      return;
    }
  }
  if (!draw) return;

  // Rotated draws: the zoom at this frame, the focus and the screen scale.
  const int s = g_RunSettings.screenScale;
  pl.scaleX = zoomX * 0.01 * s * focus / 100.0;
  pl.scaleY = zoomY * 0.01 * s * focus / 100.0;
  pl.textScaleX = zoomX * 0.01 * focus / 100.0;
  pl.textScaleY = zoomY * 0.01 * focus / 100.0;
  {
    const double uniform = zx == 100.0 ? zy : zx, uniformStart = zxs == 100.0 ? zys : zxs;
    pl.uniformScale = tweenReal(uniform, uniformStart) * focus / 100.0 * 0.01 * s;
  }

  if (g_MaskLayer.created == 1) {
    if (p.MaskMode == -1 || p.MaskMode == 0) {
      DxSetUseMaskScreen(0);
    } else if (p.MaskMode == 1) {
      DxSetUseMaskScreen(1);
    }
  }
  if (p.SamplingOption == 1) DxSetDrawMode(0);
  // A picture erased over frames fades from its target opacity to nothing.
  const int32_t param = p.EraseAfterMove ? static_cast<int32_t>(int64_t{opacity} * rem / total) : shownOpacity;
  const int mode = PlatformBlendMode(p.Blend);
  DxSetDrawBlendMode(mode, param);
  p.DrawnOpacity = param;

  // Pictures under the characters darken with a dark screen tone from data
  // version 306 on, as the map does.
  std::array<int32_t, 3> limit{255, 255, 255};
  if (p.Number < 0 && g_BasicData.DataVersion() >= 306) {
    for (int c = 0; c < 3; ++c) {
      const int32_t tone = g_SystemState.effects.tone[static_cast<size_t>(c)];
      if (tone <= 0) limit[static_cast<size_t>(c)] = 255 + tone;
    }
  }
  const std::array<int32_t, 3> colour{tweenInt(p.ColorR, p.ColorRStart), tweenInt(p.ColorG, p.ColorGStart),
                                      tweenInt(p.ColorB, p.ColorBStart)};
  std::array<int32_t, 3> bright{};
  for (size_t c = 0; c < 3; ++c) {
    const int32_t v = std::min(255, colour[c] + colourOffset[c] + 255);
    bright[c] = v * limit[c] / 255;
  }
  DxSetDrawBright(bright[0], bright[1], bright[2]);

  // Colours above neutral add light on top of the multiplied first pass.
  const bool brighter = p.ColorR + colourOffset[0] > 0 || p.ColorG + colourOffset[1] > 0 ||
                        p.ColorB + colourOffset[2] > 0 || p.ColorRStart + colourOffset[0] > 0 ||
                        p.ColorGStart + colourOffset[1] > 0 || p.ColorBStart + colourOffset[2] > 0;
  // An image under the alpha blend takes that light in its one draw, as a
  // flashing or toned picture would otherwise be drawn twice.
  const bool lightInDraw = brighter && mode == 1 && (pl.kind == Placement::kImage || pl.kind == Placement::kFreeCorners);
  if (lightInDraw) {
    DxSetDrawLight(std::max(0, colour[0] + colourOffset[0]), std::max(0, colour[1] + colourOffset[1]),
                   std::max(0, colour[2] + colourOffset[2]));
  }
  DrawOnce(p, pl);
  if (lightInDraw) {
    DxSetDrawLight(0, 0, 0);
  } else if (brighter) {
    DxSetDrawBright(std::max(0, colour[0] + colourOffset[0]), std::max(0, colour[1] + colourOffset[1]),
                    std::max(0, colour[2] + colourOffset[2]));
    DxSetDrawBlendMode(2, param);
    DrawOnce(p, pl);
  }

  DxSetDrawBlendMode(0, 255);
  DxSetDrawBright(255, 255, 255);
  if (p.SamplingOption == 1) DxSetDrawMode(g_RunSettings.drawSampling);
}

}  // namespace narv

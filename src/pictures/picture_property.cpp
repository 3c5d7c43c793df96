// What events ask of a picture: its values as this frame shows them.
#include "pictures/picture_property.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <vector>

#include "data/basic_data.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "pictures/picture_draw.h"
#include "pictures/picture_record.h"
#include "pictures/picture_tween.h"
#include "platform/dx_movies.h"
#include "state/input_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// NaN answers 0 and a value beyond int32_t answers its nearest end, because converting either one
// directly would be undefined behaviour.
int32_t Trunc(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// The tweened value shown this frame.
double Now(const PictureRecord& p, double target, double start) {
  return PictureTweenByShare(target, start, PictureTweenShare(p));
}
int32_t NowInt(const PictureRecord& p, int32_t target, int32_t start) {
  // Works on the frame counters and whole numbers, where Now goes through the share and keeps the
  // fraction.
  return PictureTweenInt(target, start, p.MoveFramesLeft, p.MoveFrames);
}

// Map-linked pictures answer in screen coordinates.
int32_t MapOffsetX(const PictureRecord& p) { return p.ScrollsWithMap ? g_MapState.displayX / 4 : 0; }
int32_t MapOffsetY(const PictureRecord& p) { return p.ScrollsWithMap ? g_MapState.displayY / 4 : 0; }

constexpr double kPi = 3.1415926535;
constexpr double kFullTurn = 6.233185307;  // a little under 2 pi: the angles around a point inside

struct Vec {
  double x, y;
};

// The angle between two vectors, with their lengths cut to whole numbers.
double AngleBetween(Vec a, Vec b) {
  // Cutting the lengths can push the quotient past 1: two vectors (1, 1) have length 1 each and
  // product 2. The clamp below turns that into angle 0; acos would otherwise return NaN and spoil
  // the sum in Surrounds. A length cut to 0 also counts as angle 0.
  const double la = std::trunc(std::sqrt(a.x * a.x + a.y * a.y));
  const double lb = std::trunc(std::sqrt(b.x * b.x + b.y * b.y));
  const double q = la * lb == 0 ? 1.0 : (a.x * b.x + a.y * b.y) / (la * lb);
  return std::acos(std::clamp(q, -1.0, 1.0));
}

// Whether the angles seen from the origin between consecutive points of
// the polygon make a full turn.
bool Surrounds(const std::vector<Vec>& points) {
  double sum = 0;
  // The modulo closes the polygon from its last point to its first, so the points must come in
  // order around the outline.
  for (size_t k = 0; k < points.size(); ++k) sum += AngleBetween(points[k], points[(k + 1) % points.size()]);
  return sum > kFullTurn;
}

int32_t MouseOver(PictureRecord& p) {
  if (p.Erased) return 0;
  // Must come before any Drawn field is read below, and is why the record is not const.
  DrawPicture(p, 0);  // the layout of this frame, drawing nothing
  const double mx = g_Input.mouseX, my = g_Input.mouseY;
  // At least 1, so a picture without a turn effect does not divide by zero.
  const int64_t turnFrames = std::max(p.TurnFrames, 1);
  // Angles are in tenths of a degree: target 900 from start 0 with 5 of 10 frames left gives 900 -
  // 450 = 450, which is 45 degrees.
  const double theta =
      (NowInt(p, p.Angle, p.AngleStart) +
       static_cast<double>(p.TurnAngle + (int64_t{p.TurnAngleStart} - p.TurnAngle) * p.TurnLeft / turnFrames)) *
      kPi / 1800;
  const bool polygon = g_BasicData.DataVersion() >= 230 && !p.IsWindow && (p.FreeCorners || theta != 0);
  if (polygon && p.FreeCorners) {
    Vec c[4];
    // Taken relative to the mouse, which puts the mouse at the origin that Surrounds looks from.
    for (size_t k = 0; k < 4; ++k) c[k] = {p.DrawnCornerX[k] - mx, p.DrawnCornerY[k] - my};
    // Every choice of three corners is tried, so the test does not depend on the corner order and
    // still holds when the corners are crossed or folded inward.
    static constexpr int kTriangles[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    for (const auto& t : kTriangles) {
      if (Surrounds({c[t[0]], c[t[1]], c[t[2]]})) return 1;
    }
    return 0;
  }
  if (polygon) {
    const double cx = std::trunc((p.DrawnLeft + p.DrawnRight) * 0.5), cy = std::trunc((p.DrawnTop + p.DrawnBottom) * 0.5);
    const auto turned = [&](double px, double py) {
      return Vec{cx + std::cos(theta) * (px - cx) - std::sin(theta) * (py - cy) - mx,
                 cy + std::sin(theta) * (px - cx) + std::cos(theta) * (py - cy) - my};
    };
    // Listed around the outline, unlike the record's own corner order, which would cross.
    return Surrounds({turned(p.DrawnLeft, p.DrawnTop), turned(p.DrawnRight, p.DrawnTop),
                      turned(p.DrawnRight, p.DrawnBottom), turned(p.DrawnLeft, p.DrawnBottom)})
               ? 1
               : 0;
  }
  double left, right, top, bottom;
  // Free corners of older data or of a window are tested by the upright box around them.
  if (p.FreeCorners) {
    left = right = std::trunc(p.DrawnCornerX[0]);
    top = bottom = std::trunc(p.DrawnCornerY[0]);
    for (size_t k = 1; k < 4; ++k) {
      left = std::min(left, std::trunc(p.DrawnCornerX[k]));
      right = std::max(right, std::trunc(p.DrawnCornerX[k]));
      top = std::min(top, std::trunc(p.DrawnCornerY[k]));
      bottom = std::max(bottom, std::trunc(p.DrawnCornerY[k]));
    }
  } else {
    // Ordered by min and max so that a box with swapped edges can still be hit.
    left = std::min(p.DrawnLeft, p.DrawnRight);
    right = std::max(p.DrawnLeft, p.DrawnRight);
    top = std::min(p.DrawnTop, p.DrawnBottom);
    bottom = std::max(p.DrawnTop, p.DrawnBottom);
  }
  return left <= mx && mx <= right && top <= my && my <= bottom ? 1 : 0;
}

int32_t MovieLength(const PictureRecord& p) {
  // Frame time is in microseconds and the answer in milliseconds: 300 frames of 33366 give 10009.
  // The product is taken in 64 bits.
  const int64_t frameTime = std::max(1, DxGetMovieFrameTime(p.Image));
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{DxGetMovieFrameCount(p.Image)} * frameTime / 1000, INT32_MIN,
                                                   INT32_MAX));
}

int32_t MoviePosition(const PictureRecord& p) {
  const int32_t length = MovieLength(p);
  const int32_t pos = DxTellMovie(p.Image);
  // A stopped movie within 24 ms of its end counts as at its end.
  if (p.MovieState == 0 && length > 0 && int64_t{length} - pos <= 24) return length;
  return pos;
}

int32_t Corner(const PictureRecord& p, size_t k, bool y) {
  if (!p.FreeCorners) return -1;
  return y ? Trunc(Now(p, p.CornerY[k], p.CornerYStart[k]) - MapOffsetY(p))
           : Trunc(Now(p, p.CornerX[k], p.CornerXStart[k]) - MapOffsetX(p));
}

int32_t Position(const PictureRecord& p, bool y) {
  const int32_t wrap = y ? p.WrapOffsetY : p.WrapOffsetX;
  const int32_t offset = y ? MapOffsetY(p) : MapOffsetX(p);
  if (p.FreeCorners) {
    int64_t s = 0;
    for (size_t k = 0; k < 4; ++k) {
      // The sum is cut after each corner, so the result can differ from a true average: 1.75,
      // 1.75, 1.75 and 2.75 run 1, 2, 3, 5 and answer 1, not 2.
      s = Trunc(static_cast<double>(s) + (y ? Now(p, p.CornerY[k], p.CornerYStart[k]) : Now(p, p.CornerX[k], p.CornerXStart[k])));
    }
    return static_cast<int32_t>(s / 4 + wrap - offset);
  }
  return Trunc((y ? Now(p, p.Y, p.YStart) : Now(p, p.X, p.XStart)) - offset + wrap);
}

}  // namespace

int32_t GetPictureProperty(PictureRecord& r, int32_t index) {
  switch (index) {
    case 0: return Position(r, false);
    case 1: return Position(r, true);
    // Uses the target zoom, not the tweened one: SplitX 320 at ZoomX 150 answers 480 from the
    // first frame of a zoom.
    case 2: return r.IsWindow ? Trunc(r.SplitX * r.ZoomX / 100) : r.CellWidth;
    case 3: return r.IsWindow ? Trunc(r.SplitY * r.ZoomY / 100) : r.CellHeight;
    case 4: return r.Pattern;
    case 5: return NowInt(r, r.Opacity, r.OpacityStart);
    case 6: return NowInt(r, r.Angle, r.AngleStart);
    case 7: {
      const double x = Now(r, r.ZoomX, r.ZoomXStart);
      // The height zoom answers only when the width zoom is exactly 100.
      return Trunc(x != 100.0 ? x : Now(r, r.ZoomY, r.ZoomYStart));
    }
    case 8: return MouseOver(r);
    case 9:
      if (r.Erased) return 0;
      if (!r.EraseAfterMove) return 1;
      // A picture set to vanish after its move counts as visible only while frames remain.
      return r.MoveFramesLeft > 0 ? 1 : 0;
    case 10: {
      if (!r.IsText) return -1;
      // Takes back one frame of typing and adds 1: at speed 30 and frame step 1 these cancel, so
      // TypePos 12.7 with no untyped bytes completes a 12-byte text.
      const double typed =
          std::trunc(r.Text.TypePos) + r.Text.UntypedBytes - g_RunSettings.frameStep * r.Text.TypingSpeed / 30 + 1;
      return typed >= static_cast<double>(r.Text.WorkText.size()) ? 1 : 0;
    }
    case 11: return Trunc(Now(r, r.ZoomX, r.ZoomXStart));
    case 12: return Trunc(Now(r, r.ZoomY, r.ZoomYStart));
    case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
      // Indices pair up as x then y per corner: 13 is corner 0 x, 20 is corner 3 y.
      return Corner(r, static_cast<size_t>((index - 13) / 2), (index - 13) % 2 == 1);
    case 21: return MoviePosition(r);
    case 22: return MovieLength(r);
    default: return -1;
  }
}

}  // namespace narv

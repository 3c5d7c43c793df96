// The settling rules of the shows and moves: where a running tween stands
// becomes the start of the next one.
#include "pictures/picture_tween.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "interpreter/integer_math.h"
#include "pictures/picture_record.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// Angles settle through doubles, truncated towards 0; angles from a save
// may be any int32, and frames left beyond the tween's length reach past
// them: the result is held to the int range.
int32_t SettleAngle(int32_t target, int32_t start, int32_t left, int32_t total) {
  // The difference is taken in 64 bits because two int32 angles can lie further apart than an
  // int32 holds. Truncation applies to the offset from the target, not to the sum: target 10,
  // start 0, 1 frame left of 3 gives 10 - 3 = 7.
  return SaturateDouble32(target + std::trunc(static_cast<double>(int64_t{start} - target) * left / total));
}

void SettleColours(PictureRecord& r, int32_t left, int32_t total) {
  r.ColorRStart = PictureTweenInt(r.ColorR, r.ColorRStart, left, total);
  r.ColorGStart = PictureTweenInt(r.ColorG, r.ColorGStart, left, total);
  r.ColorBStart = PictureTweenInt(r.ColorB, r.ColorBStart, left, total);
}

// Truncates the finished sum, unlike SettleAngle, so the next tween starts on a whole pixel:
// target 10, start 0, 1 frame left of 3 gives 6.67 and settles at 6.
void SettlePosition(PictureRecord& r, int32_t left, int32_t total) {
  r.XStart = std::trunc(PictureTweenReal(r.X, r.XStart, left, total));
  r.YStart = std::trunc(PictureTweenReal(r.Y, r.YStart, left, total));
}

}  // namespace

// A run-out count of -1 reads as share 0, and a length of 0 divides by 1.
double PictureTweenShare(const PictureRecord& r) {
  return static_cast<double>(std::max(r.MoveFramesLeft, 0)) / std::max(r.MoveFrames, 1);
}

int32_t LowerPictureFramesLeft(PictureRecord& r) {
  // Subtracting in 64 bits keeps a very low count from overflowing before the floor applies: 2
  // frames left and a step of 5 give -1.
  r.MoveFramesLeft = static_cast<int32_t>(std::max<int64_t>(int64_t{r.MoveFramesLeft} - g_RunSettings.frameStep, -1));
  return r.MoveFramesLeft;
}

// Call this while the targets and MoveFrames still describe the running tween, since the value
// shown now is worked out from them; ShowPictureText writes its new ones afterwards.
void SettlePictureTween(PictureRecord& r, int32_t left, bool position) {
  if (left > 0) {
    const int32_t total = std::max(r.MoveFrames, 1);
    // The zoom of a show settles by the share still to go.
    const double share = static_cast<double>(left) / total;
    if (position) SettlePosition(r, left, total);
    r.ZoomXStart = PictureTweenByShare(r.ZoomX, r.ZoomXStart, share);
    r.ZoomYStart = PictureTweenByShare(r.ZoomY, r.ZoomYStart, share);
    r.AngleStart = SettleAngle(r.Angle, r.AngleStart, left, total);
    SettleColours(r, left, total);
  } else {
    ResetPictureStarts(r, position);
  }
  // The anchor is not interpolated here, so its start takes the target in both branches.
  r.AnchorStart = static_cast<int16_t>(r.Anchor);
}

// Unlike the settling of a show, this one carries a half-done fade on: target 255, start 0, 15
// frames left of 60 gives 255 - 63 = 192 as the new opacity start.
void SettlePictureMove(PictureRecord& r, int32_t left) {
  if (left > 0) {
    const int32_t total = std::max(r.MoveFrames, 1);
    SettlePosition(r, left, total);
    r.AngleStart = PictureTweenInt(r.Angle, r.AngleStart, left, total);
    r.OpacityStart = PictureTweenInt(r.Opacity, r.OpacityStart, left, total);
    r.ZoomXStart = PictureTweenReal(r.ZoomX, r.ZoomXStart, left, total);
    r.ZoomYStart = PictureTweenReal(r.ZoomY, r.ZoomYStart, left, total);
    SettleColours(r, left, total);
  } else {
    ResetPictureStarts(r, true);
  }
  r.AnchorStart = static_cast<int16_t>(r.Anchor);
}

// While a tween runs, the position and opacity starts are left as they were.
void SettlePictureFreeMove(PictureRecord& r, int32_t left) {
  if (left > 0) {
    const int32_t total = std::max(r.MoveFrames, 1);
    r.ZoomXStart = PictureTweenReal(r.ZoomX, r.ZoomXStart, left, total);
    r.ZoomYStart = PictureTweenReal(r.ZoomY, r.ZoomYStart, left, total);
    r.AngleStart = SettleAngle(r.Angle, r.AngleStart, left, total);
    SettleColours(r, left, total);
  } else {
    ResetPictureStarts(r, false);
  }
  r.AnchorStart = static_cast<int16_t>(r.Anchor);
}

void SettlePictureCorners(PictureRecord& r, int32_t left) {
  if (left <= 0) {
    r.CornerXStart = r.CornerX;
    r.CornerYStart = r.CornerY;
    return;
  }
  const int32_t total = std::max(r.MoveFrames, 1);
  for (size_t k = 0; k < 4; ++k) {
    // Each corner coordinate is truncated to a whole number, as in SettlePosition.
    r.CornerXStart[k] = std::trunc(PictureTweenReal(r.CornerX[k], r.CornerXStart[k], left, total));
    r.CornerYStart[k] = std::trunc(PictureTweenReal(r.CornerY[k], r.CornerYStart[k], left, total));
  }
}

// Leaves the anchor and corner starts alone: the settling functions set the anchor themselves, and
// SettlePictureCorners handles the corners.
void ResetPictureStarts(PictureRecord& r, bool position) {
  if (position) {
    r.XStart = r.X;
    r.YStart = r.Y;
  }
  r.PatternStart = r.Pattern;
  r.OpacityStart = r.Opacity;
  r.ZoomXStart = r.ZoomX;
  r.ZoomYStart = r.ZoomY;
  r.BlendStart = r.Blend;
  r.AngleStart = r.Angle;
  r.ColorRStart = r.ColorR;
  r.ColorGStart = r.ColorG;
  r.ColorBStart = r.ColorB;
}

}  // namespace narv

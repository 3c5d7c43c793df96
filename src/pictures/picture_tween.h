// The tween every moving value of a picture and every effect follows: from
// its start to its target over a run of frames, read `left` frames before
// the end, and the settling that makes a new tween start where the picture
// stands.
#pragma once

#include <algorithm>
#include <cstdint>

namespace narv {

struct PictureRecord;

// target + (start - target) x left / total in 64 bits, divided as integers;
// the target once `left` has run out (a count below 0, which only a damaged
// save holds, counts as run out). A total below 1 counts as 1.
inline int32_t PictureTweenInt(int64_t target, int64_t start, int64_t left, int64_t total) {
  if (left <= 0) return static_cast<int32_t>(target);
  return static_cast<int32_t>(target + (start - target) * left / std::max<int64_t>(total, 1));
}

// target + (start - target) x left / total in doubles, multiplied before it
// is divided. Run out, the target plus (start - target) x 0, so that a NaN
// stays one; a total below 1 counts as 1.
inline double PictureTweenReal(double target, double start, int64_t left, int64_t total) {
  if (left <= 0) return target + (start - target) * 0.0;
  return target + (start - target) * static_cast<double>(left) / static_cast<double>(std::max<int64_t>(total, 1));
}

// The share of the picture's tween still to go: frames left (none below 0)
// over its length.
double PictureTweenShare(const PictureRecord& record);
// target + (start - target) x share: the tween by its share still to go,
// as the property query and the free corners' start box read it.
inline double PictureTweenByShare(double target, double start, double share) {
  return target + (start - target) * share;
}

// MoveFramesLeft lowered by the frame step, never below -1; the new value.
int32_t LowerPictureFramesLeft(PictureRecord& record);

// The settling of a show: every start becomes the value shown now (with
// `left` frames of the running tween remaining), so that a new tween starts
// where the picture is; with `position` clear the position starts stay.
// Pattern, opacity and blend starts follow only when the running tween has
// ended.
void SettlePictureTween(PictureRecord& record, int32_t left, bool position);
// The settling of a move of a picture placed by its position: the position,
// angle, opacity, zoom and colour starts, or every start when no tween runs.
void SettlePictureMove(PictureRecord& record, int32_t left);
// The settling of a move of a picture placed by four corners: the zoom,
// angle and colour starts, or every start but the position's when no tween
// runs. The corners settle on their own (SettlePictureCorners).
void SettlePictureFreeMove(PictureRecord& record, int32_t left);
// Each corner start becomes the corner shown now, `left` frames before the
// end; with no tween left, the corner itself.
void SettlePictureCorners(PictureRecord& record, int32_t left);
// Every start takes its target, as when no tween runs; with `position`
// clear the position starts stay.
void ResetPictureStarts(PictureRecord& record, bool position);

}  // namespace narv

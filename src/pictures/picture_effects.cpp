// The effects an event command starts on a picture.
// The effects only write the record's fields here: the per-frame step
// counts them down and the drawing evaluates them.
#include "pictures/picture_effects.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_filters.h"
#include "state/run_settings.h"
#include "pictures/picture_images.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "pictures/picture_tween.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/dx_movies.h"
#include "state/game_state.h"

namespace narv {
namespace {

// The effect codes of the effect command.
enum EffectCode : int32_t {
  kFlash = 0,
  kColorTone = 1,
  kShift = 2,
  kShake = 3,
  kFocus = 4,
  kBlinkFade = 5,
  kBlinkDrop = 6,
  kSwell = 7,
  kAnimOnce = 8,
  kAnimLoop = 9,
  kAnimBounce = 10,
  kPivot = 11,
  kScale = 12,
  kTurn = 13,
  kFade = 14,
  kGlow = 17,
  kMovieSpeed = 18,
  kMovieSeek = 19,
  kMovieVolume = 20,
  kHueShift = 21,
  kBlur = 23,
  kInvert = 24,
  kResetEffects = 25,
  kLevels = 26,
  kClearFilters = 27,
};

// One argument v of -200..200 as a channel 0..200 (0 the neutral 100).
int32_t Channel(int32_t v) { return std::clamp(v / 2 + 100, 0, 200); }
int32_t PackColour(int32_t r, int32_t g, int32_t b) { return Channel(r) << 16 | Channel(g) << 8 | Channel(b); }


// The tone shown now, channel by channel, each held to 0..200.
int32_t CurrentTone(const PictureRecord& p) {
  int32_t packed = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const int32_t t = (p.ToneColor >> shift) & 0xFF, s = (p.ToneColorStart >> shift) & 0xFF;
    packed |= std::clamp(PictureTweenInt(t, s, p.ToneLeft, p.ToneFrames), 0, 200) << shift;
  }
  return packed;
}

void ResetEffectFields(PictureRecord& p) {
  p.FlashColor = p.FlashFrames = p.FlashLeft = 0;
  p.GlowColor = p.GlowFrames = p.GlowLeft = 0;
  p.ToneColor = p.ToneColorStart = PictureRecord::kNeutralColor;
  p.ToneFrames = p.ToneLeft = 0;
  p.ShiftX = p.ShiftXStart = p.ShiftY = p.ShiftYStart = p.ShiftFrames = p.ShiftLeft = 0;
  p.ShakeX = p.ShakeY = p.ShakeCount = p.ShakeInterval = p.ShakeCounter = 0;
  p.FocusX = p.FocusXStart = p.FocusY = p.FocusYStart = 0;
  p.FocusZoom = p.FocusZoomStart = 100;
  p.FocusFrames = p.FocusLeft = 0;
  p.BlinkColor = p.BlinkPeriod = p.BlinkCounter = p.BlinkMode = 0;
  p.SwellZoomX = p.SwellZoomY = p.SwellCounter = p.SwellPeriod = p.SwellPause = 0;
  p.AnimFirst = p.AnimLast = p.AnimCounter = p.AnimInterval = p.AnimMode = p.AnimPattern = 0;
  p.PivotX = p.PivotXStart = p.PivotY = p.PivotYStart = p.PivotFrames = p.PivotLeft = 0;
  p.ScaleX = p.ScaleXStart = p.ScaleY = p.ScaleYStart = 100;
  p.ScaleFrames = p.ScaleLeft = 0;
  p.TurnAngle = p.TurnAngleStart = p.TurnFrames = p.TurnLeft = 0;
  p.FadeOffset = p.FadeOffsetStart = p.FadeFrames = p.FadeLeft = 0;
  p.ScaleActive = p.TurnFadeActive = p.PivotActive = 0;
}

// Back to the shared image; when the cache holds no cells for it any more,
// the shared image is cut again, row by row.
void ClearFilters(PictureRecord& p) {
  if (p.PrivateImage == -1) return;
  RestorePictureSharedImage(p);
  if (!p.Patterns.empty()) return;
  for (int32_t row = 0; row < p.SplitY; ++row) {
    for (int32_t column = 0; column < p.SplitX; ++column) {
      p.Patterns.push_back(
          DxCreateSubImage(column * p.CellWidth, row * p.CellHeight, p.CellWidth, p.CellHeight, p.Image));
    }
  }
}

// The effects on the picture's movie and image: speed, seek and volume,
// the image filters, the reset of every effect and the clearing of the
// filters; any other code does nothing.
void ApplyMediaEffect(PictureRecord& p, int32_t code, int32_t a1, int32_t a2, int32_t a3, int32_t n) {
  switch (code) {
    case kMovieSpeed:
      if (a1 > 0) {
        DxSetMovieSpeed(p.Image, a1 * 0.01);
        DxPlayMovie(p.Image, 1, 0);
        p.MovieSpeed = a1;
        p.MovieState = 1;
      } else {
        DxPauseMovie(p.Image, 0);
        p.MovieSpeed = 0;
        p.MovieState = 0;
      }
      return;
    case kMovieSeek:
      DxSeekMovie(p.Image, a1);
      p.MovieTimeMs = a1;
      return;
    case kMovieVolume:
      DxSetMovieVolume(PictureMovieVolumeLevel(a1, g_SystemState.sound.BgmVolumeSetting), p.Image);
      p.MovieVolume = a1;
      return;
    case kHueShift:
    case kHueShift + 1:
    case kBlur:
    case kInvert:
    case kLevels: {
      // Texts, figures and movies take no filters; window pictures do.
      if (p.IsText || p.FigureKind >= 0 || p.IsMovie == 1) return;
      p.Filters.push_back({code - kHueShift, a1, a2, a3, n});
      const std::vector<int32_t> entry = p.Filters.back();
      ApplyPictureImageFilter(p, entry);
      return;
    }
    case kResetEffects:
      ResetEffectFields(p);
      return;
    case kClearFilters:
      ClearFilters(p);
      return;
    default:
      return;
  }
}

}  // namespace

void StartPictureEffect(PictureRecord& r, int32_t code, int32_t a1, int32_t a2, int32_t a3, int32_t n) {
  // Frame counts are given at 60 frames a second; the counters advance once
  // per update. The level filter's fourth value is a colour level.
  const int step = g_RunSettings.frameStep;
  if (code != kLevels && n >= 2 && step >= 2) n /= step;

  switch (code) {
    case kFlash:
      r.FlashColor = PackColour(a1, a2, a3);
      r.FlashFrames = r.FlashLeft = n;
      return;
    case kColorTone:
      r.ToneColorStart = CurrentTone(r);
      r.ToneColor = PackColour(a1, a2, a3);
      r.ToneFrames = r.ToneLeft = n;
      return;
    case kShift:
      r.ShiftXStart = PictureTweenInt(r.ShiftX, r.ShiftXStart, r.ShiftLeft, r.ShiftFrames);
      r.ShiftYStart = PictureTweenInt(r.ShiftY, r.ShiftYStart, r.ShiftLeft, r.ShiftFrames);
      r.ShiftX = a1;
      r.ShiftY = a2;
      r.ShiftFrames = r.ShiftLeft = n;
      return;
    case kShake:
      r.ShakeX = a1;
      r.ShakeY = a2;
      r.ShakeCount = a3;
      r.ShakeInterval = std::max(n, 1);
      r.ShakeCounter = TwicePictureCount(r.ShakeInterval);
      return;
    case kFocus: {
      r.FocusZoomStart = PictureTweenInt(r.FocusZoom, r.FocusZoomStart, r.FocusLeft, r.FocusFrames);
      // A zoom that starts from none starts at its own point; one that
      // takes over a running zoom glides from the point shown now.
      if (r.FocusZoomStart == 100) {
        r.FocusXStart = a1;
        r.FocusYStart = a2;
      } else {
        r.FocusXStart = PictureTweenInt(r.FocusX, r.FocusXStart, r.FocusLeft, r.FocusFrames);
        r.FocusYStart = PictureTweenInt(r.FocusY, r.FocusYStart, r.FocusLeft, r.FocusFrames);
      }
      r.FocusX = a1;
      r.FocusY = a2;
      r.FocusZoom = a3;
      r.FocusFrames = r.FocusLeft = n;
      return;
    }
    case kBlinkFade:
    case kBlinkDrop:
      r.BlinkColor = PackColour(a1, a2, a3);
      r.BlinkPeriod = n;
      r.BlinkCounter = 0;
      r.BlinkMode = code == kBlinkFade ? 0 : 1;
      return;
    case kSwell:
      r.SwellZoomX = a1;
      r.SwellZoomY = a2;
      r.SwellPause = a3;
      r.SwellPeriod = n;
      r.SwellCounter = TwicePictureCount(n);
      return;
    case kAnimOnce:
    case kAnimLoop:
    case kAnimBounce:
      r.AnimFirst = a1;
      r.AnimLast = a2;
      r.AnimInterval = r.AnimCounter = n;
      r.AnimPattern = a1;
      r.AnimMode = code - kAnimOnce;
      return;
    case kPivot:
      r.PivotXStart = PictureTweenInt(r.PivotX, r.PivotXStart, r.PivotLeft, r.PivotFrames);
      r.PivotYStart = PictureTweenInt(r.PivotY, r.PivotYStart, r.PivotLeft, r.PivotFrames);
      r.PivotX = a1;
      r.PivotY = a2;
      r.PivotFrames = r.PivotLeft = n;
      return;
    case kScale:
      r.ScaleXStart = PictureTweenInt(r.ScaleX, r.ScaleXStart, r.ScaleLeft, r.ScaleFrames);
      r.ScaleYStart = PictureTweenInt(r.ScaleY, r.ScaleYStart, r.ScaleLeft, r.ScaleFrames);
      r.ScaleX = a1;
      r.ScaleY = a2;
      r.ScaleFrames = r.ScaleLeft = n;
      return;
    case kTurn:
      r.TurnAngleStart = PictureTweenInt(r.TurnAngle, r.TurnAngleStart, r.TurnLeft, r.TurnFrames);
      r.TurnAngle = a1;
      r.TurnFrames = r.TurnLeft = n;
      return;
    case kFade:
      r.FadeOffsetStart = PictureTweenInt(r.FadeOffset, r.FadeOffsetStart, r.FadeLeft, r.FadeFrames);
      r.FadeOffset = a1;
      r.FadeFrames = r.FadeLeft = n;
      return;
    case kGlow:
      r.GlowColor = PackColour(a1, a2, a3);
      r.GlowFrames = r.GlowLeft = n;
      return;
    default:
      // 15 and 16 are the list's copy and move, which reach no picture.
      ApplyMediaEffect(r, code, a1, a2, a3, n);
      return;
  }
}

}  // namespace narv

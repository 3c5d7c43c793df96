// The effects an event command starts on a picture.
// The effects only write the record's fields here: the per-frame step
// counts them down and the drawing evaluates them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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
  p.RestoreSharedImage();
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
      p.ApplyImageFilter(entry);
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

void PictureRecord::ApplyEffect(int32_t code, int32_t a1, int32_t a2, int32_t a3, int32_t n) {
  // Frame counts are given at 60 frames a second; the counters advance once
  // per update. The level filter's fourth value is a colour level.
  const int step = g_RunSettings.frameStep;
  if (code != kLevels && n >= 2 && step >= 2) n /= step;

  switch (code) {
    case kFlash:
      FlashColor = PackColour(a1, a2, a3);
      FlashFrames = FlashLeft = n;
      return;
    case kColorTone:
      ToneColorStart = CurrentTone(*this);
      ToneColor = PackColour(a1, a2, a3);
      ToneFrames = ToneLeft = n;
      return;
    case kShift:
      ShiftXStart = PictureTweenInt(ShiftX, ShiftXStart, ShiftLeft, ShiftFrames);
      ShiftYStart = PictureTweenInt(ShiftY, ShiftYStart, ShiftLeft, ShiftFrames);
      ShiftX = a1;
      ShiftY = a2;
      ShiftFrames = ShiftLeft = n;
      return;
    case kShake:
      ShakeX = a1;
      ShakeY = a2;
      ShakeCount = a3;
      ShakeInterval = std::max(n, 1);
      ShakeCounter = TwicePictureCount(ShakeInterval);
      return;
    case kFocus: {
      FocusZoomStart = PictureTweenInt(FocusZoom, FocusZoomStart, FocusLeft, FocusFrames);
      // A zoom that starts from none starts at its own point; one that
      // takes over a running zoom glides from the point shown now.
      if (FocusZoomStart == 100) {
        FocusXStart = a1;
        FocusYStart = a2;
      } else {
        FocusXStart = PictureTweenInt(FocusX, FocusXStart, FocusLeft, FocusFrames);
        FocusYStart = PictureTweenInt(FocusY, FocusYStart, FocusLeft, FocusFrames);
      }
      FocusX = a1;
      FocusY = a2;
      FocusZoom = a3;
      FocusFrames = FocusLeft = n;
      return;
    }
    case kBlinkFade:
    case kBlinkDrop:
      BlinkColor = PackColour(a1, a2, a3);
      BlinkPeriod = n;
      BlinkCounter = 0;
      BlinkMode = code == kBlinkFade ? 0 : 1;
      return;
    case kSwell:
      SwellZoomX = a1;
      SwellZoomY = a2;
      SwellPause = a3;
      SwellPeriod = n;
      SwellCounter = TwicePictureCount(n);
      return;
    case kAnimOnce:
    case kAnimLoop:
    case kAnimBounce:
      AnimFirst = a1;
      AnimLast = a2;
      AnimInterval = AnimCounter = n;
      AnimPattern = a1;
      AnimMode = code - kAnimOnce;
      return;
    case kPivot:
      PivotXStart = PictureTweenInt(PivotX, PivotXStart, PivotLeft, PivotFrames);
      PivotYStart = PictureTweenInt(PivotY, PivotYStart, PivotLeft, PivotFrames);
      PivotX = a1;
      PivotY = a2;
      PivotFrames = PivotLeft = n;
      return;
    case kScale:
      ScaleXStart = PictureTweenInt(ScaleX, ScaleXStart, ScaleLeft, ScaleFrames);
      ScaleYStart = PictureTweenInt(ScaleY, ScaleYStart, ScaleLeft, ScaleFrames);
      ScaleX = a1;
      ScaleY = a2;
      ScaleFrames = ScaleLeft = n;
      return;
    case kTurn:
      TurnAngleStart = PictureTweenInt(TurnAngle, TurnAngleStart, TurnLeft, TurnFrames);
      TurnAngle = a1;
      TurnFrames = TurnLeft = n;
      return;
    case kFade:
      FadeOffsetStart = PictureTweenInt(FadeOffset, FadeOffsetStart, FadeLeft, FadeFrames);
      FadeOffset = a1;
      FadeFrames = FadeLeft = n;
      return;
    case kGlow:
      GlowColor = PackColour(a1, a2, a3);
      GlowFrames = GlowLeft = n;
      return;
    default:
      // 15 and 16 are the list's copy and move, which reach no picture.
      ApplyMediaEffect(*this, code, a1, a2, a3, n);
      return;
  }
}

}  // namespace narv

// A string picture: a prepared rich text in the picture's own text object,
// typed out at the string pictures' speed and sized to the laid-out text so
// that the anchor and the mouse test see the box the text fills.
#include "pictures/picture_text.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pictures/picture_images.h"
#include "pictures/picture_queue.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "pictures/picture_tween.h"
#include "state/game_state.h"

namespace narv {

void ShowPictureText(PictureRecord& r, const PictureShow& show) {
  if (show.delay >= 1) {
    // The text is queued as it was expanded now: variables that change
    // during the delay do not change it.
    QueuePictureText(r, show);
    return;
  }
  int32_t x = show.x, y = show.y;
  const bool relative = show.relative != 0;

  ResetShownPictureFlags(r, 1, 0);
  r.FreeCorners = 0;
  r.FigureKind = -1;
  r.FigureFilled = 1;
  RestorePictureSharedImage(r);
  r.SamplingOption = g_SystemState.sharpPictureScaling;

  ApplyPictureMapLink(r, show.blendAndFlags, relative, x, y);

  // The renderer begins the text anew at its next pass, so a new text on a
  // visible string picture types out from its first character.
  r.Text.Instant = 0;
  r.Text.SourceText = show.name;
  r.Text.BegunText.clear();
  r.Text.NearestSampling = r.SamplingOption;

  if (!r.HeldImageName.empty()) g_PictureImageCache.PendingRelease[r.HeldImageName] = 1;
  r.HeldImageName.clear();
  r.Name.clear();
  r.PreviousImage = 0;
  r.Image = 0;

  const int32_t left = LowerPictureFramesLeft(r);
  SettlePictureTween(r, left, true);

  r.X = x + (relative ? r.XStart : 0);
  r.Y = y + (relative ? r.YStart : 0);
  SetPictureTargets(r, show);
  const bool keepColour = (show.colour & kPictureKeepColour) != 0;

  // A text always starts afresh: it fades in from opacity 0 where it is
  // shown, never moving in from where an earlier picture stood. A keep
  // value starts from the target it kept rather than from the keep value.
  r.PatternStart = show.pattern != kPictureKeep ? show.pattern : r.Pattern;
  r.AngleStart = r.Angle;
  r.OpacityStart = 0;
  r.BlendStart = r.Blend;
  r.XStart = x;
  r.YStart = y;
  r.ZoomXStart = r.ZoomX;
  r.ZoomYStart = r.ZoomY;
  r.AnchorStart = static_cast<int16_t>(show.anchor);
  if (!keepColour) {
    r.ColorRStart = r.ColorR;
    r.ColorGStart = r.ColorG;
    r.ColorBStart = r.ColorB;
  }

  r.MoveFramesLeft = r.MoveFrames = show.frames;
  r.Text.OriginX = static_cast<float>(r.XStart);
  r.Text.OriginY = static_cast<float>(r.YStart);
  r.PreviousCellWidth = r.CellWidth;
  r.PreviousCellHeight = r.CellHeight;
  r.Text.TypingSpeed = static_cast<double>(g_SystemState.message.PictureTextSpeed);

  int width = 0, height = 0;
  r.Text.Measure(&width, &height);
  r.CellWidth = r.PreviousCellWidth = width;
  r.CellHeight = r.PreviousCellHeight = height;
  r.WrapOffsetX = r.WrapOffsetY = 0;
}

}  // namespace narv

// A string picture: a prepared rich text in the picture's own text object,
// typed out at the string pictures' speed and sized to the laid-out text so
// that the anchor and the mouse test see the box the text fills.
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

void PictureRecord::ShowText(const PictureShow& show) {
  if (show.delay >= 1) {
    // The text is queued as it was expanded now: variables that change
    // during the delay do not change it.
    QueuePictureText(*this, show);
    return;
  }
  int32_t x = show.x, y = show.y;
  const bool relative = show.relative != 0;

  Erased = 0;
  NoImage = 0;
  EraseAfterMove = 0;
  IsText = 1;
  IsWindow = 0;
  FreeCorners = 0;
  FigureKind = -1;
  FigureFilled = 1;
  RestoreSharedImage();
  CaptureKind = -1;
  CutOut = 0;
  SamplingOption = g_SystemState.sharpPictureScaling;

  ApplyPicturePlacement(*this, show.placement, relative, x, y);

  // The renderer begins the text anew at its next pass, so a new text on a
  // visible string picture types out from its first character.
  Text.Instant = 0;
  Text.SourceText = show.name;
  Text.BegunText.clear();
  Text.NearestSampling = SamplingOption;

  if (!HeldImageName.empty()) g_PictureImageCache.PendingRelease[HeldImageName] = 1;
  HeldImageName.clear();
  Name.clear();
  PreviousImage = 0;
  Image = 0;

  const int32_t left = LowerPictureFramesLeft(*this);
  SettlePictureTween(*this, left, true);

  X = x + (relative ? XStart : 0);
  Y = y + (relative ? YStart : 0);
  SetPictureTargets(*this, show);
  const bool keepColour = (show.colour & kPictureKeepColour) != 0;

  // A text always starts afresh: it fades in from opacity 0 where it is
  // shown, never moving in from where an earlier picture stood. A keep
  // value starts from the target it kept rather than from the keep value.
  PatternStart = show.pattern != kPictureKeep ? show.pattern : Pattern;
  AngleStart = Angle;
  OpacityStart = 0;
  BlendStart = Blend;
  XStart = x;
  YStart = y;
  ZoomXStart = ZoomX;
  ZoomYStart = ZoomY;
  AnchorStart = static_cast<int16_t>(show.anchor);
  if (!keepColour) {
    ColorRStart = ColorR;
    ColorGStart = ColorG;
    ColorBStart = ColorB;
  }

  MoveFramesLeft = MoveFrames = show.frames;
  Text.OriginX = static_cast<float>(XStart);
  Text.OriginY = static_cast<float>(YStart);
  PreviousCellWidth = CellWidth;
  PreviousCellHeight = CellHeight;
  Text.TypingSpeed = static_cast<double>(g_SystemState.message.PictureTextSpeed);

  int width = 0, height = 0;
  Text.Measure(&width, &height);
  CellWidth = PreviousCellWidth = width;
  CellHeight = PreviousCellHeight = height;
  WrapOffsetX = WrapOffsetY = 0;
}

}  // namespace narv

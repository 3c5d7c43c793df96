// Moving a shown picture: new targets for its placement and a tween from
// where it stands now. A move changes neither the source, the anchor nor the
// map link of the picture.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "interpreter/interpreter_host.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// The kind of a queued move: [delay, 2, x, y, pattern, opacity, blend,
// frames, zoomX, zoomY, angle, colour, relative].
constexpr int32_t kDelayedMove = 2;

int32_t Settle(int32_t target, int32_t start, int32_t left, int32_t total) {
  return static_cast<int32_t>(target + (int64_t{start} - target) * left / total);
}

}  // namespace

void PictureRecord::Move(int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t blend, int32_t frames,
                         int32_t zoomX, int32_t zoomY, int32_t angle, int32_t colour, int32_t delay,
                         uint8_t relative) {
  if (delay >= 1) {
    DelayedCommands.push_back(
        {delay, kDelayedMove, x, y, pattern, opacity, blend, frames, zoomX, zoomY, angle, colour, relative ? 1 : 0});
    std::vector<std::string> strings{std::string()};
    // The watch line of the debug window goes with the entry.
    if (g_RunSettings.testPlay && g_InterpreterHost.debugWindowOpen()) strings.push_back(DescribeForWatch(1));
    DelayedStrings.push_back(std::move(strings));
    return;
  }

  // The new tween starts where the picture stands this frame: the frames
  // left are lowered first, as the update would.
  const int32_t left = LowerPictureFramesLeft(*this);
  const int32_t total = std::max(MoveFrames, 1);
  if (!FreeCorners) {
    if (left > 0) {
      XStart = std::trunc(X + (XStart - X) * left / total);
      YStart = std::trunc(Y + (YStart - Y) * left / total);
      AngleStart = Settle(Angle, AngleStart, left, total);
      OpacityStart = Settle(Opacity, OpacityStart, left, total);
      ZoomXStart = ZoomX + (ZoomXStart - ZoomX) * left / total;
      ZoomYStart = ZoomY + (ZoomYStart - ZoomY) * left / total;
      ColorRStart = Settle(ColorR, ColorRStart, left, total);
      ColorGStart = Settle(ColorG, ColorGStart, left, total);
      ColorBStart = Settle(ColorB, ColorBStart, left, total);
    } else {
      ResetPictureStarts(*this, true);
    }
    AnchorStart = static_cast<int16_t>(Anchor);
    // A map-linked picture takes map pixels as they stand.
    X = x + (relative ? XStart : 0.0);
    Y = y + (relative ? YStart : 0.0);
  } else {
    if (left > 0) {
      for (size_t k = 0; k < 4; ++k) {
        CornerXStart[k] = std::trunc(CornerX[k] + (CornerXStart[k] - CornerX[k]) * left / total);
        CornerYStart[k] = std::trunc(CornerY[k] + (CornerYStart[k] - CornerY[k]) * left / total);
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
    double shiftX = x, shiftY = y;
    if (!relative) {
      // The quadrilateral keeps its shape and its centre goes to (x, y).
      shiftX = x - std::trunc(0.25 * (CornerXStart[0] + CornerXStart[1] + CornerXStart[2] + CornerXStart[3]));
      shiftY = y - std::trunc(0.25 * (CornerYStart[0] + CornerYStart[1] + CornerYStart[2] + CornerYStart[3]));
    }
    for (size_t k = 0; k < 4; ++k) {
      CornerX[k] = CornerXStart[k] + shiftX;
      CornerY[k] = CornerYStart[k] + shiftY;
    }
  }

  SetPictureMoveTargets(*this, pattern, opacity, blend, zoomX, zoomY, angle, colour);

  if (IsText) {
    // A text changed since it was shown gets its new size.
    int w = 0, h = 0;
    Text.Measure(&w, &h);
    CellWidth = w;
    CellHeight = h;
  }

  if (!CheckPicturePattern(*this)) return;
  MoveFramesLeft = MoveFrames = frames;
}

}  // namespace narv

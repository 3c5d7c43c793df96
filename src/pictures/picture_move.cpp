// Moving a shown picture: new targets for its placement and a tween from
// where it stands now. A move changes neither the source, the anchor nor the
// map link of the picture.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "pictures/picture_queue.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "pictures/picture_tween.h"

namespace narv {
void PictureRecord::Move(const PictureMove& move) {
  if (move.delay >= 1) {
    QueuePictureMove(*this, move);
    return;
  }
  const int32_t x = move.x, y = move.y;
  const bool relative = move.relative != 0;

  // The new tween starts where the picture stands this frame: the frames
  // left are lowered first, as the update would.
  const int32_t left = LowerPictureFramesLeft(*this);
  if (!FreeCorners) {
    SettlePictureMove(*this, left);
    // A map-linked picture takes map pixels as they stand.
    X = x + (relative ? XStart : 0.0);
    Y = y + (relative ? YStart : 0.0);
  } else {
    SettlePictureCorners(*this, left);
    SettlePictureFreeMove(*this, left);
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

  SetPictureMoveTargets(*this, move);

  if (IsText) {
    // A text changed since it was shown gets its new size.
    int w = 0, h = 0;
    Text.Measure(&w, &h);
    CellWidth = w;
    CellHeight = h;
  }

  if (!CheckPicturePattern(*this)) return;
  MoveFramesLeft = MoveFrames = move.frames;
}

}  // namespace narv

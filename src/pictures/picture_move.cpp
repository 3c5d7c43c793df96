// Moving a shown picture: new targets for its tweened values and a tween from
// where it stands now. A move changes neither the source, the anchor nor the
// map link of the picture.
#include "pictures/picture_move.h"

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
void MovePicture(PictureRecord& r, const PictureMove& move) {
  if (move.delay >= 1) {
    QueuePictureMove(r, move);
    return;
  }
  const int32_t x = move.x, y = move.y;
  const bool relative = move.relative != 0;

  // The new tween starts where the picture stands this frame: the frames
  // left are lowered first, as the update would.
  const int32_t left = LowerPictureFramesLeft(r);
  if (!r.FreeCorners) {
    SettlePictureMove(r, left);
    // A map-linked picture takes map pixels as they stand.
    r.X = x + (relative ? r.XStart : 0.0);
    r.Y = y + (relative ? r.YStart : 0.0);
  } else {
    SettlePictureCorners(r, left);
    SettlePictureFreeMove(r, left);
    double shiftX = x, shiftY = y;
    if (!relative) {
      // The quadrilateral keeps its shape and its centre goes to (x, y).
      shiftX = x - std::trunc(0.25 * (r.CornerXStart[0] + r.CornerXStart[1] + r.CornerXStart[2] + r.CornerXStart[3]));
      shiftY = y - std::trunc(0.25 * (r.CornerYStart[0] + r.CornerYStart[1] + r.CornerYStart[2] + r.CornerYStart[3]));
    }
    for (size_t k = 0; k < 4; ++k) {
      r.CornerX[k] = r.CornerXStart[k] + shiftX;
      r.CornerY[k] = r.CornerYStart[k] + shiftY;
    }
  }

  SetPictureMoveTargets(r, move);

  if (r.IsText) {
    // A text changed since it was shown gets its new size.
    int w = 0, h = 0;
    r.Text.Measure(&w, &h);
    r.CellWidth = w;
    r.CellHeight = h;
  }

  if (!CheckPicturePattern(r)) return;
  r.MoveFramesLeft = r.MoveFrames = move.frames;
}

}  // namespace narv

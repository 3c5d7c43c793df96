/*
 * Fits a buffer into an output area as a centred box, then converts points both ways through that
 * box, keeping no state between calls.
 */
#include "platform/backend/present.h"

#include <algorithm>
#include <cmath>

namespace narv::platform {

Letterbox FitLetterbox(int bufferW, int bufferH, int outW, int outH) {
  Letterbox box;
  // The empty box returned here makes both converters below pass coordinates through unchanged.
  if (bufferW <= 0 || bufferH <= 0 || outW <= 0 || outH <= 0) return box;
  // Compare outW / bufferW with outH / bufferH without rounding.
  if (static_cast<long long>(outW) * bufferH <= static_cast<long long>(outH) * bufferW) {
    box.w = outW;
    box.h = static_cast<int>((static_cast<long long>(outW) * bufferH + bufferW / 2) / bufferW);
  } else {
    box.h = outH;
    // Rounds to nearest: 640x480 in 1000x600 is limited by height, giving h 600, w 800, x 100.
    box.w = static_cast<int>((static_cast<long long>(outH) * bufferW + bufferH / 2) / bufferH);
  }
  box.x = (outW - box.w) / 2;
  box.y = (outH - box.h) / 2;
  box.wholeScale = box.w % bufferW == 0 && box.h % bufferH == 0 && box.w / bufferW == box.h / bufferH;
  return box;
}

// Takes pixel centres and floors, so a point just left of the picture gives -1, where truncation
// would give 0.
void WindowToBuffer(const Letterbox& box, int bufferW, int bufferH, int wx, int wy, int* bx, int* by) {
  if (box.w <= 0 || box.h <= 0) {
    *bx = wx;
    *by = wy;
    return;
  }
  *bx = static_cast<int>(std::floor((wx - box.x + 0.5) * bufferW / box.w));
  *by = static_cast<int>(std::floor((wy - box.y + 0.5) * bufferH / box.h));
}

// At scale 2 with no bars, bx 3 gives wx 7, which converts back to 3.
void BufferToWindow(const Letterbox& box, int bufferW, int bufferH, int bx, int by, int* wx, int* wy) {
  if (bufferW <= 0 || bufferH <= 0 || box.w <= 0 || box.h <= 0) {
    *wx = bx;
    *wy = by;
    return;
  }
  *wx = box.x + static_cast<int>(std::floor((bx + 0.5) * box.w / bufferW));
  *wy = box.y + static_cast<int>(std::floor((by + 0.5) * box.h / bufferH));
}

}  // namespace narv::platform

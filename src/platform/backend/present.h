// Fitting the back buffer into a window: the largest picture of the same
// aspect ratio, centred, with black bars.
#pragma once

namespace narv::platform {

struct Letterbox {
  int x = 0, y = 0, w = 0, h = 0;
  // The picture is a whole multiple of the buffer size, so nearest sampling
  // keeps it sharp; other sizes look better bilinear.
  bool wholeScale = false;
};

Letterbox FitLetterbox(int bufferW, int bufferH, int outW, int outH);

// Window coordinates to back-buffer pixels; outside the picture they go past
// the buffer's edges (callers clamp).
void WindowToBuffer(const Letterbox& box, int bufferW, int bufferH, int wx, int wy, int* bx, int* by);
void BufferToWindow(const Letterbox& box, int bufferW, int bufferH, int bx, int by, int* wx, int* wy);

}  // namespace narv::platform

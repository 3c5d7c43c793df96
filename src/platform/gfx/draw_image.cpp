// The image draws: whole, part (with mirroring), stretched and turned.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/dx.h"
#include "platform/gfx/compositor.h"

using namespace narv::platform;

namespace {
// Draws the whole image into the box. Exceptions end here as -1, since one leaving a noexcept
// function would terminate the program.
int DrawBox(const ImageRecord* r, double x1, double y1, double x2, double y2, int trans) noexcept {
  if (!r) return -1;
  try {
    ImageDraw d;
    d.image = r;
    d.sw = r->w;
    d.sh = r->h;
    d.x1 = x1;
    d.y1 = y1;
    d.x2 = x2;
    d.y2 = y2;
    d.useAlpha = trans != 0;
    return DrawImage(d);
  } catch (...) {
    return -1;
  }
}
}  // namespace

int DxDrawImage(int x, int y, int img, int trans) noexcept {
  const ImageRecord* r = Images().Get(img);
  if (!r) return -1;
  // The far corner is added in double, where an x near the int limit cannot overflow.
  return DrawBox(r, x, y, static_cast<double>(x) + r->w, static_cast<double>(y) + r->h, trans);
}

// Corners may come reversed, which mirrors the image; a handle without an image is answered with
// -1 by the helper.
int DxDrawImageStretched(int x1, int y1, int x2, int y2, int img, int trans) noexcept {
  return DrawBox(Images().Get(img), x1, y1, x2, y2, trans);
}

int DxDrawImageStretchedF(float x1, float y1, float x2, float y2, int img, int trans) noexcept {
  return DrawBox(Images().Get(img), x1, y1, x2, y2, trans);
}

int DxDrawImagePart(int x, int y, int sx, int sy, int w, int h, int img, int trans, int flipX, int flipY) noexcept {
  const ImageRecord* r = Images().Get(img);
  if (!r) return -1;
  // An empty part is no error: it draws nothing and answers 0, but only after the image itself was
  // found.
  if (w <= 0 || h <= 0) return 0;
  // Only the part inside the image is drawn, at the place it would have had.
  const int64_t cx1 = std::max(sx, 0), cx2 = std::min<int64_t>(int64_t{sx} + w, r->w);
  const int64_t cy1 = std::max(sy, 0), cy2 = std::min<int64_t>(int64_t{sy} + h, r->h);
  if (cx1 >= cx2 || cy1 >= cy2) return 0;
  // The offset is the width cut from the side that lands on the left. With a 100-wide image, sx =
  // -10 and w = 50, columns 0 to 40 remain: unflipped they start at x + 10, while flipped the
  // missing columns fall on the right and they start at x.
  const double dx = static_cast<double>(x) + (flipX ? int64_t{sx} + w - cx2 : cx1 - sx);
  const double dy = static_cast<double>(y) + (flipY ? int64_t{sy} + h - cy2 : cy1 - sy);
  const double cw = static_cast<double>(cx2 - cx1), ch = static_cast<double>(cy2 - cy1);
  try {
    ImageDraw d;
    d.image = r;
    d.sx = static_cast<int>(cx1);
    d.sy = static_cast<int>(cy1);
    d.sw = static_cast<int>(cw);
    d.sh = static_cast<int>(ch);
    // Reversed corners mirror.
    d.x1 = flipX ? dx + cw : dx;
    d.x2 = flipX ? dx : dx + cw;
    d.y1 = flipY ? dy + ch : dy;
    d.y2 = flipY ? dy : dy + ch;
    d.useAlpha = trans != 0;
    return DrawImage(d);
  } catch (...) {
    return -1;
  }
}

int DxDrawImageRotatedScaledXYF(float x, float y, float cx, float cy, double sx, double sy, double angle, int img,
                                int trans, int flipX, int flipY) noexcept {
  const ImageRecord* r = Images().Get(img);
  if (!r) return -1;
  try {
    // However the image turns, every corner lies within `reach` of (x, y):
    // a draw beside the target is left before any trigonometry.
    const double reach = std::max(std::abs(static_cast<double>(cx)), std::abs(r->w - static_cast<double>(cx))) *
                             std::abs(sx) +
                         std::max(std::abs(static_cast<double>(cy)), std::abs(r->h - static_cast<double>(cy))) *
                             std::abs(sy) + 1;
    // With a 64 x 32 image about its centre at scale 2, reach is 64 + 32 + 1 = 97, more than the
    // true corner distance of about 72. A value that is not finite makes this test meaningless, so
    // such a draw skips the shortcut.
    if (std::isfinite(reach) && std::isfinite(x) && std::isfinite(y) && std::isfinite(angle) &&
        DrawMissesTarget(r, x - reach, y - reach, x + reach, y + reach)) {
      return 0;
    }
    // Image point q, mirrored from the stored pixel u as q = f u + o, lands
    // on R S (q - c) + (x, y).
    const double cs = std::cos(angle), sn = std::sin(angle);
    // A mirrored axis runs backwards from the far edge, q = w - u, hence factor -1 and offset w.
    // The pivot is subtracted in the same offset, so it is measured on the image as mirrored.
    const double fx = flipX ? -1 : 1, fy = flipY ? -1 : 1;
    const double ox = (flipX ? r->w : 0) - static_cast<double>(cx), oy = (flipY ? r->h : 0) - static_cast<double>(cy);
    PlacedImageDraw d;
    d.image = r;
    d.sw = r->w;
    d.sh = r->h;
    // These four are the rotation times the scale times the mirror; the translation below is where
    // stored corner (0, 0) lands. At angle 0, scale 2, width 32 and cx = 8 with flipX, a is -2 and
    // tx is x + 48, so stored column 24, mirrored to 8, lands on x.
    d.a = cs * sx * fx;
    d.b = -sn * sy * fy;
    d.c = sn * sx * fx;
    d.d = cs * sy * fy;
    d.tx = x + cs * sx * ox - sn * sy * oy;
    d.ty = y + sn * sx * ox + cs * sy * oy;
    d.useAlpha = trans != 0;
    return DrawImagePlaced(d);
  } catch (...) {
    return -1;
  }
}

int DxDrawImageRotatedScaledXY(int x, int y, int cx, int cy, double sx, double sy, double angle, int img, int trans,
                               int flipX, int flipY) noexcept {
  // A float holds integers exactly up to 2^24, far beyond usual screen coordinates.
  return DxDrawImageRotatedScaledXYF(static_cast<float>(x), static_cast<float>(y), static_cast<float>(cx),
                                     static_cast<float>(cy), sx, sy, angle, img, trans, flipX, flipY);
}

int DxDrawImageRotated(int cx, int cy, double scale, double angle, int img, int trans, int flipX) noexcept {
  const ImageRecord* r = Images().Get(img);
  if (!r) return -1;
  // The pivot is half the size in float, so a 33-wide image turns about 16.5, its true middle,
  // rather than a whole pixel.
  return DxDrawImageRotatedScaledXYF(static_cast<float>(cx), static_cast<float>(cy), r->w / 2.0f, r->h / 2.0f, scale,
                                     scale, angle, img, trans, flipX, 0);
}

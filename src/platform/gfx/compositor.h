// The one pipeline every draw goes through: sample the source, apply the
// transparency flag and the draw brightness, combine into the target under
// the blend mode and its parameter.
#pragma once

#include <cstdint>

#include "platform/gfx/convex_spans.h"
#include "platform/gfx/images.h"
#include "platform/gfx/span_loops.h"

namespace narv::platform {

enum BlendMode : int {
  kBlendNone = 0,
  kBlendAlpha = 1,
  kBlendAdd = 2,
  kBlendSubtract = 3,
  kBlendMultiply = 4,
  kBlendInvert = 10,
  kBlendMultiplyAlpha = 11,
};

bool IsKnownBlendMode(int mode);
// Subtract, multiply and inverted source have no pixman operator.
bool IsHandCombined(int mode);

// Rounded x / 255 for x in 0..255*255.
inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Tests and benchmarks send every draw down the plain pixman calls and the
// per-pixel loops, which the faster paths must match bit for bit.
void ForcePixmanPaths(bool on);

// Combines n premultiplied source pixels into dst by one of the
// hand-combined modes.
void CombineSpanByHand(int mode, int param, const SpanSource& src, uint32_t* dst, int n);

// The packed 0x00RRGGBB colour times the draw brightness, as an opaque
// premultiplied pixel.
uint32_t BrightenedColor(unsigned color);

// Fills [x1, x2) x [y1, y2) of the surface (in its own coordinates, clipped)
// with an opaque colour under the current blend mode and parameter.
void FillSolid(const Surface& s, int x1, int y1, int x2, int y2, uint32_t argb);
// The same for boxes in buffer coordinates, inside the buffer and not
// overlapping, sorted by rows as a pixman region's are.
void FillBoxes(PixelBuffer& dst, const pixman_box32_t* boxes, int n, uint32_t argb);

// Fills through an 8-bit coverage mask (a PIXMAN_a8 image such as a glyph)
// whose top-left corner lands on (x, y) of the surface: each pixel gets the
// opaque colour at its coverage, under the blend mode and parameter.
void FillSolidThroughMask(const Surface& s, int x, int y, pixman_image_t* coverage, uint32_t argb);

// An image draw: the rectangle (sx, sy, sw, sh) of a view mapped onto the
// destination box with corners (x1, y1) and (x2, y2) in target coordinates
// (reversed corners mirror). Destination pixels whose centres lie inside the
// box are drawn; each samples the source at its inverse-mapped centre.
struct ImageDraw {
  const ImageRecord* image = nullptr;
  int sx = 0, sy = 0, sw = 0, sh = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool useAlpha = true;  // the transparency flag
};

// Draws into the current target under the drawing state; -1 when there is no
// target.
int DrawImage(const ImageDraw& d);

// An image draw through an affine placement: point (u, v) of the rectangle
// (sx, sy, sw, sh), measured from its top-left corner, lands on target point
// (a u + b v + tx, c u + d v + ty). Destination pixels whose centres lie
// inside the placed rectangle are drawn, hard-edged; each samples the source
// at its inverse-mapped centre with the current sampling.
//
// With `shape` set, the pixels drawn are those whose centres lie inside that
// convex polygon of target points (n corners) instead of the placed
// rectangle; with `repeat` the rectangle's pixels repeat beyond its edges
// (tiles), otherwise its edge pixels do.
struct PlacedImageDraw {
  const ImageRecord* image = nullptr;
  int sx = 0, sy = 0, sw = 0, sh = 0;
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool useAlpha = true;
  const Point* shape = nullptr;
  int shapeCorners = 0;
  bool repeat = false;
};
int DrawImagePlaced(const PlacedImageDraw& d);

// True when a draw of the image whose pixels all lie inside the box
// [x1, x2] x [y1, y2] of target points could touch no pixel of the current
// target, so it draws nothing and answers 0 (as also when the back buffer's
// drawing is left out). False when the draw would answer -1 (no target, no
// image), or might draw.
bool DrawMissesTarget(const ImageRecord* image, double x1, double y1, double x2, double y2);

}  // namespace narv::platform

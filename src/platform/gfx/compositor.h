// Combining pixels into a surface under the current blend mode.
#pragma once

#include <cstdint>

#include "platform/gfx/images.h"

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

// Rounded x / 255 for x in 0..255*255.
inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Combines n premultiplied source pixels into dst by one of the modes that
// pixman has no operator for (subtract, multiply, inverted source).
void CombineSpanByHand(int mode, int param, const uint32_t* src, int srcStep, uint32_t* dst, int n);

// The packed 0x00RRGGBB colour times the draw brightness, as an opaque
// premultiplied pixel.
uint32_t BrightenedColor(unsigned color);

// Fills [x1, x2) x [y1, y2) of the surface (in its own coordinates, clipped)
// with an opaque colour under the current blend mode and parameter.
void FillSolid(const Surface& s, int x1, int y1, int x2, int y2, uint32_t argb);

}  // namespace narv::platform

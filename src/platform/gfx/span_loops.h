// Pixel loops over one span of a row: the blend modes pixman has no operator
// for, and a wider over-operator for the common alpha blit. Each gives the
// same bits as the per-pixel reference it replaces.
#pragma once

#include <cstdint>

namespace narv::platform {

// Where a span reads its source. Pixel i is pixels[index[i]] when an index
// is given, else pixels[i * step]: step 1 runs forward, -1 mirrored, 0 repeats
// one colour. alphaOr is ORed into each pixel (0xFF000000 draws opaque).
struct SpanSource {
  const uint32_t* pixels = nullptr;
  int step = 1;
  const int32_t* index = nullptr;
  uint32_t alphaOr = 0;
};

// One pixel of subtract, multiply or inverted source at parameter p: the
// reference every span loop matches.
uint32_t CombineOne(int mode, uint32_t p, uint32_t s, uint32_t d);

// The span loop of a hand-combined mode, four pixels at a time, pixels that
// cannot change the target skipped.
void CombineSpanFast(int mode, uint32_t p, const SpanSource& src, uint32_t* dst, int n);

// n copies of one pixel.
void FillSpan(uint32_t* dst, int n, uint32_t c);

// True when this processor runs the wide over-operator.
bool HaveWideOver();
// dst = (src x param / 255) OVER dst for n premultiplied pixels, as pixman's
// over operator (with a solid mask when param < 255) computes it. Only when
// HaveWideOver(), for a source that walks forward, mirrored or by index with
// no alphaOr.
void OverSpanWide(const SpanSource& src, uint32_t* dst, int n, uint32_t param);

}  // namespace narv::platform

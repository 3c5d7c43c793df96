// Pixel loops over one span of a row: the blend modes pixman has no operator
// for, and a wider over-operator for the common alpha blit. Each gives the
// same bits as the per-pixel reference it replaces.
#pragma once

#include <cstddef>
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
// dst = (src x param / 255) OVER dst for premultiplied pixels, as pixman's
// over operator (with a solid mask when param < 255) computes it, over h
// rows of n pixels. Only when HaveWideOver(), for a source with no alphaOr
// that walks forward, mirrored or by index: row y reads `span` from the
// source row rowIndex[y] (row y when there is no index), its pixels from
// span.pixels + rowIndex[y] * rowPixels, and is combined into
// dst + y * dstStride.
void OverRowsWide(ptrdiff_t rowPixels, const int32_t* rowIndex, const SpanSource& span, uint32_t* dst,
                  ptrdiff_t dstStride, int n, int h, uint32_t param);
// The same for a forward source: row y read from src + y * srcStride.
void OverRectWide(const uint32_t* src, ptrdiff_t srcStride, uint32_t* dst, ptrdiff_t dstStride, int n, int h,
                  uint32_t param);

// dst = c OVER dst for h rows of n pixels, row y at dst + y * stride, with
// c one premultiplied colour: what pixman's over operator gives for a solid
// source. Only when HaveWideOver().
void OverSolidRect(uint32_t c, uint32_t* dst, ptrdiff_t stride, int n, int h);

// Nearest samples along an affine walk, combined as OverRowsWide combines
// them, without a pass through memory between. Each span is n pixels from
// dst whose pixel i reads base[sv * stride + su], su and sv the whole parts
// of the 16.16 values u + i du and v + i dv (stepped in 32 bits), each
// clamped to 0..lastU and 0..lastV; alphaOr is ORed into every sample. Only
// when HaveWideOver().
struct AffineWalk {
  const uint32_t* base = nullptr;
  int32_t stride = 0;
  uint32_t u = 0, v = 0, du = 0, dv = 0;
  int32_t lastU = 0, lastV = 0;
  uint32_t alphaOr = 0;
};
struct AffineSpan {
  uint32_t* dst;
  int n;
  uint32_t u, v;
};
// Every span of one draw: walk's own u and v are not read.
void OverSpansAffine(const AffineWalk& walk, const AffineSpan* spans, int count, uint32_t param);

}  // namespace narv::platform

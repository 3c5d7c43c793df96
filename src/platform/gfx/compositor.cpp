#include "platform/gfx/compositor.h"

#include <algorithm>

#include "platform/core/state.h"

namespace narv::platform {
namespace {
inline uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

inline uint32_t CombineOne(int mode, uint32_t p, uint32_t s, uint32_t d) {
  const uint32_t sa = Ch(s, 24), sr = Ch(s, 16), sg = Ch(s, 8), sb = Ch(s, 0);
  const uint32_t da = Ch(d, 24), dr = Ch(d, 16), dg = Ch(d, 8), db = Ch(d, 0);
  switch (mode) {
    case kBlendSubtract: {
      auto sub = [p](uint32_t dc, uint32_t sc) {
        const uint32_t v = Div255(sc * p);
        return dc > v ? dc - v : 0u;
      };
      return Pack(da, sub(dr, sr), sub(dg, sg), sub(db, sb));
    }
    case kBlendMultiply:
      // The fog multiply: destination times source colour, parameter and
      // alpha ignored.
      return Pack(da, Div255(dr * sr), Div255(dg * sg), Div255(db * sb));
    case kBlendInvert: {
      // Inverted premultiplied colour is alpha - colour; then alpha-blended.
      const uint32_t a = Div255(sa * p);
      const uint32_t keep = 255 - a;
      auto mix = [&](uint32_t sc, uint32_t dc) { return Div255((sa - sc) * p) + Div255(dc * keep); };
      return Pack(std::min<uint32_t>(255, a + Div255(da * keep)), mix(sr, dr), mix(sg, dg), mix(sb, db));
    }
    default:
      return d;
  }
}

pixman_op_t PixmanOp(int mode) {
  switch (mode) {
    case kBlendAdd: return PIXMAN_OP_ADD;
    case kBlendMultiplyAlpha: return PIXMAN_OP_MULTIPLY;
    default: return PIXMAN_OP_OVER;
  }
}
}  // namespace

bool IsKnownBlendMode(int mode) {
  switch (mode) {
    case kBlendNone:
    case kBlendAlpha:
    case kBlendAdd:
    case kBlendSubtract:
    case kBlendMultiply:
    case kBlendInvert:
    case kBlendMultiplyAlpha:
      return true;
    default:
      return false;
  }
}

void CombineSpanByHand(int mode, int param, const uint32_t* src, int srcStep, uint32_t* dst, int n) {
  const uint32_t p = static_cast<uint32_t>(std::clamp(param, 0, 255));
  for (int i = 0; i < n; ++i, src += srcStep) dst[i] = CombineOne(mode, p, *src, dst[i]);
}

uint32_t BrightenedColor(unsigned color) {
  const auto& d = State().draw;
  const uint32_t r = Div255(((color >> 16) & 0xFF) * static_cast<uint32_t>(d.brightR));
  const uint32_t g = Div255(((color >> 8) & 0xFF) * static_cast<uint32_t>(d.brightG));
  const uint32_t b = Div255((color & 0xFF) * static_cast<uint32_t>(d.brightB));
  return Pack(255, r, g, b);
}

void FillSolid(const Surface& s, int x1, int y1, int x2, int y2, uint32_t argb) {
  if (!s) return;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, s.w);
  y2 = std::min(y2, s.h);
  if (x1 >= x2 || y1 >= y2) return;
  const int bx = s.x + x1, by = s.y + y1, w = x2 - x1, h = y2 - y1;
  const auto& d = State().draw;
  const int mode = d.blendMode;
  const int param = mode == kBlendNone ? 255 : d.blendParam;

  if (mode == kBlendSubtract || mode == kBlendMultiply || mode == kBlendInvert) {
    for (int y = 0; y < h; ++y) {
      CombineSpanByHand(mode, param, &argb, 0, s.buffer->Row(by + y) + bx, w);
    }
    return;
  }
  const auto c16 = [](uint32_t v) { return static_cast<uint16_t>(v * 257); };
  const pixman_color_t color{c16(Ch(argb, 16)), c16(Ch(argb, 8)), c16(Ch(argb, 0)), c16(Ch(argb, 24))};
  pixman_image_t* src = pixman_image_create_solid_fill(&color);
  pixman_image_t* mask = nullptr;
  if (param < 255) {
    const pixman_color_t m{0, 0, 0, c16(static_cast<uint32_t>(std::max(param, 0)))};
    mask = pixman_image_create_solid_fill(&m);
  }
  pixman_image_composite32(PixmanOp(mode), src, mask, s.buffer->Image(), 0, 0, 0, 0, bx, by, w, h);
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
}

}  // namespace narv::platform

#include "platform/gfx/compositor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/gfx/convex_spans.h"
#include "platform/gfx/lit_spans.h"
#include "platform/gfx/span_loops.h"
#include "platform/gfx/masking.h"
#include "platform/state/state.h"

namespace narv::platform {
namespace {
inline uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

pixman_op_t PixmanOp(int mode) {
  switch (mode) {
    case kBlendAdd: return PIXMAN_OP_ADD;
    case kBlendMultiplyAlpha: return PIXMAN_OP_MULTIPLY;
    default: return PIXMAN_OP_OVER;
  }
}

uint16_t Wide(uint32_t v) { return static_cast<uint16_t>(v * 257); }

struct SolidImage {
  pixman_image_t* image;
  explicit SolidImage(pixman_color_t c) : image(pixman_image_create_solid_fill(&c)) {}
  ~SolidImage() {
    if (image) pixman_image_unref(image);
  }
  SolidImage(const SolidImage&) = delete;
  SolidImage& operator=(const SolidImage&) = delete;
};

bool g_pixmanOnly = false;

// A solid colour of the given premultiplied pixel.
pixman_color_t ColorOf(uint32_t argb) {
  return pixman_color_t{Wide(Ch(argb, 16)), Wide(Ch(argb, 8)), Wide(Ch(argb, 0)), Wide(Ch(argb, 24))};
}

// What the combine step reads: pixman samples `image` from (srcX, srcY);
// the hand-combined modes and the wide over-operator read `rows` directly,
// which is only set when the source needs no transform or the nearest
// pixels are named by `rowIndex` and `colIndex`.
struct CombineSource {
  pixman_image_t* image = nullptr;
  int srcX = 0, srcY = 0;
  const uint32_t* rows = nullptr;
  int rowPixels = 0;
  int step = 1;
  const int32_t* rowIndex = nullptr;  // row y reads source row rowIndex[y]
  const int32_t* colIndex = nullptr;  // pixel x reads source column colIndex[x]
  uint32_t alphaOr = 0;
  bool opaque = false;
};

SpanSource RowOf(const CombineSource& src, int y) {
  SpanSource span;
  span.pixels = src.rows + static_cast<ptrdiff_t>(src.rowIndex ? src.rowIndex[y] : y) * src.rowPixels;
  span.step = src.step;
  span.index = src.colIndex;
  span.alphaOr = src.alphaOr;
  return span;
}

// The wide over-operator takes alpha draws whose source it can read in
// place.
bool WideOverServes(const CombineSource& src, int mode) {
  return PixmanOp(mode) == PIXMAN_OP_OVER && !src.opaque && src.rows && src.step != 0 && !src.alphaOr &&
         !g_pixmanOnly && HaveWideOver();
}

void CombineByHand(PixelBuffer& dst, int bx, int by, int w, int h, const CombineSource& src, int mode, int param) {
  for (int y = 0; y < h; ++y) CombineSpanByHand(mode, param, RowOf(src, y), dst.Row(by + y) + bx, w);
}

void Combine(PixelBuffer& dst, int bx, int by, int w, int h, const CombineSource& src, int mode, int param) {
  if (IsHandCombined(mode)) return CombineByHand(dst, bx, by, w, h, src, mode, param);
  pixman_op_t op = PixmanOp(mode);
  if (param <= 0) return;
  if (WideOverServes(src, mode)) {
    if (!src.rowIndex && !src.colIndex && src.step == 1) {
      return OverRectWide(src.rows, src.rowPixels, dst.Row(by) + bx, dst.Width(), w, h, static_cast<uint32_t>(param));
    }
    SpanSource span;
    span.pixels = src.rows;
    span.step = src.step;
    span.index = src.colIndex;
    OverRowsWide(src.rowPixels, src.rowIndex, span, dst.Row(by) + bx, dst.Width(), w, h, static_cast<uint32_t>(param));
    return;
  }
  if (param < 255) {
    SolidImage mask(pixman_color_t{0, 0, 0, Wide(static_cast<uint32_t>(std::max(param, 0)))});
    pixman_image_composite32(op, src.image, mask.image, dst.Image(), src.srcX, src.srcY, 0, 0, bx, by, w, h);
    return;
  }
  if (op == PIXMAN_OP_OVER && src.opaque) op = PIXMAN_OP_SRC;
  pixman_image_composite32(op, src.image, nullptr, dst.Image(), src.srcX, src.srcY, 0, 0, bx, by, w, h);
}

// The solid fill as a source image with the parameter as its mask: the
// reference the premultiplied fill matches.
void FillBoxesMasked(PixelBuffer& dst, const pixman_box32_t* boxes, int n, uint32_t argb, int mode, int param) {
  SolidImage solid(ColorOf(argb));
  CombineSource src;
  src.image = solid.image;
  src.rows = &argb;
  src.step = 0;
  src.opaque = Ch(argb, 24) == 255;
  for (int i = 0; i < n; ++i) {
    const pixman_box32_t& b = boxes[i];
    Combine(dst, b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1, src, mode, param);
  }
}

int EffectiveParam() {
  const auto& d = State().draw;
  return d.blendMode == kBlendNone ? 255 : d.blendParam;
}

// Pixels for the pass before the combine, kept between draws.
pixman_image_t* ScratchImage(int w, int h, uint32_t** data) {
  static std::vector<uint32_t> pixels;
  const size_t need = static_cast<size_t>(w) * h;
  if (pixels.size() < need) pixels.resize(need);
  *data = pixels.data();
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pixels.data(), w * 4);
}

// For destination pixels 0..n-1 along one axis, the source pixel pixman's
// nearest sampling reads under the fixed-point scale m and offset t: the
// centre i + 1/2 transformed with pixman's rounding, an exact edge taken
// as the pixel before it, clamped as its pad repeat clamps. Kept in one of
// two tables between draws.
const int32_t* NearestIndices(pixman_fixed_t m, pixman_fixed_t t, int n, int size, int table) {
  static std::vector<int32_t> tables[2];
  auto& out = tables[table];
  if (out.size() < static_cast<size_t>(n)) out.resize(static_cast<size_t>(n));
  int64_t v = int64_t{t} + ((int64_t{m} * 0x8000 + 0x8000) >> 16);
  for (int i = 0; i < n; ++i, v += m) out[i] = static_cast<int32_t>(std::clamp<int64_t>((v - 1) >> 16, 0, size - 1));
  return out.data();
}

// The columns of a draw: a run forward or backward one pixel at a time is a
// step, anything else an index table.
void WalkIndices(pixman_fixed_t m, pixman_fixed_t t, int n, int size, CombineSource* src) {
  const int32_t* cols = NearestIndices(m, t, n, size, 0);
  const int step = n > 1 ? cols[1] - cols[0] : 1;
  bool run = step == 1 || step == -1;
  for (int i = 1; run && i < n; ++i) run = cols[i] - cols[i - 1] == step;
  if (run) {
    src->rows += cols[0];
    src->step = step;
  } else {
    src->colIndex = cols;
  }
}

// Copies w x h pixels of src from (x, y) into the scratch image, times the
// draw brightness when it is set.
void CopyBrightened(pixman_image_t* src, int x, int y, pixman_image_t* scratch, int w, int h, bool bright) {
  if (!bright) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, scratch, x, y, 0, 0, 0, 0, w, h);
    return;
  }
  const auto& state = State().draw;
  // Component alpha multiplies each colour channel by its own value.
  SolidImage mask(pixman_color_t{Wide(static_cast<uint32_t>(state.brightR)), Wide(static_cast<uint32_t>(state.brightG)),
                                 Wide(static_cast<uint32_t>(state.brightB)), 0xFFFF});
  pixman_image_set_component_alpha(mask.image, 1);
  pixman_image_composite32(PIXMAN_OP_SRC, src, mask.image, scratch, x, y, 0, 0, 0, 0, w, h);
}

// A box of target points with no pixel centre of the target in it: a pixel
// is drawn only when its centre lies inside the shape.
bool BoxMisses(const Surface& t, double x1, double y1, double x2, double y2) {
  return x2 <= 0 || y2 <= 0 || x1 >= t.w || y1 >= t.h;
}

bool Lit(const DrawState& d) { return d.lightR > 0 || d.lightG > 0 || d.lightB > 0; }

// An image draw with light that no single pass takes runs twice: under its
// brightness, then adding the light as the brightness of an additive draw.
// Only the alpha blend takes light.
template <typename Draw>
int DrawInTwoPasses(Draw draw) {
  auto& d = State().draw;
  const DrawState saved = d;
  d.lightR = d.lightG = d.lightB = 0;
  int r = draw();
  if (saved.blendMode == kBlendAlpha && r == 0) {
    d.brightR = saved.lightR;
    d.brightG = saved.lightG;
    d.brightB = saved.lightB;
    d.blendMode = kBlendAdd;
    r = draw();
  }
  d = saved;
  return r;
}

struct ImageRef {
  pixman_image_t* image = nullptr;
  ~ImageRef() {
    if (image) pixman_image_unref(image);
  }
};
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

bool IsHandCombined(int mode) { return mode == kBlendSubtract || mode == kBlendMultiply || mode == kBlendInvert; }

void ForcePixmanPaths(bool on) { g_pixmanOnly = on; }

void CombineSpanByHand(int mode, int param, const SpanSource& src, uint32_t* dst, int n) {
  const uint32_t p = static_cast<uint32_t>(std::clamp(param, 0, 255));
  if (!g_pixmanOnly) return CombineSpanFast(mode, p, src, dst, n);
  for (int i = 0; i < n; ++i) {
    const uint32_t s = src.index ? src.pixels[src.index[i]] : src.pixels[static_cast<ptrdiff_t>(i) * src.step];
    dst[i] = CombineOne(mode, p, s | src.alphaOr, dst[i]);
  }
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
  const pixman_box32_t box{s.x + x1, s.y + y1, s.x + x2, s.y + y2};
  FillBoxes(*s.buffer, &box, 1, argb);
}

void FillBoxes(PixelBuffer& dst, const pixman_box32_t* boxes, int n, uint32_t argb) {
  if (n <= 0) return;
  const MaskedDraw masked;
  DrawnArea covered;
  covered.None();
  for (int i = 0; i < n; ++i) covered.Add(boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2);
  MarkDrawn(&dst, covered.x1, covered.y1, covered.x2, covered.y2);
  const int mode = State().draw.blendMode, param = EffectiveParam();
  if (g_pixmanOnly) return FillBoxesMasked(dst, boxes, n, argb, mode, param);
  if (IsHandCombined(mode)) {
    SpanSource span;
    span.pixels = &argb;
    span.step = 0;
    for (int i = 0; i < n; ++i) {
      const pixman_box32_t& b = boxes[i];
      for (int y = b.y1; y < b.y2; ++y) CombineSpanByHand(mode, param, span, dst.Row(y) + b.x1, b.x2 - b.x1);
    }
    return;
  }
  if (param <= 0) return;
  // The parameter goes into the premultiplied colour: the same pixels as a
  // solid mask of that opacity, without the mask.
  const uint32_t p = static_cast<uint32_t>(param);
  const uint32_t c = p == 255 ? argb
                              : Pack(Div255(Ch(argb, 24) * p), Div255(Ch(argb, 16) * p), Div255(Ch(argb, 8) * p),
                                     Div255(Ch(argb, 0) * p));
  pixman_op_t op = PixmanOp(mode);
  if (op == PIXMAN_OP_OVER && Ch(c, 24) == 255) op = PIXMAN_OP_SRC;
  if (op == PIXMAN_OP_SRC) {
    for (int i = 0; i < n; ++i) {
      const pixman_box32_t& b = boxes[i];
      if (b.y2 - b.y1 == 1) {
        FillSpan(dst.Row(b.y1) + b.x1, b.x2 - b.x1, c);
      } else {
        pixman_fill(dst.Data(), dst.Width(), 32, b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1, c);
      }
    }
    return;
  }
  if (op == PIXMAN_OP_OVER && HaveWideOver()) {
    // One read and one write a pixel: a flash over the whole screen costs
    // what a copy of it does.
    for (int i = 0; i < n; ++i) {
      const pixman_box32_t& b = boxes[i];
      OverSolidRect(c, dst.Row(b.y1) + b.x1, dst.Width(), b.x2 - b.x1, b.y2 - b.y1);
    }
    return;
  }
  SolidImage solid(ColorOf(c));
  if (n == 1) {
    pixman_image_composite32(op, solid.image, nullptr, dst.Image(), 0, 0, 0, 0, boxes[0].x1, boxes[0].y1,
                             boxes[0].x2 - boxes[0].x1, boxes[0].y2 - boxes[0].y1);
    return;
  }
  // Many boxes: one composite over their extent, clipped to them.
  pixman_region32_t region;
  pixman_region32_init_rects(&region, boxes, n);
  const pixman_box32_t* e = pixman_region32_extents(&region);
  pixman_image_set_clip_region32(dst.Image(), &region);
  pixman_image_composite32(op, solid.image, nullptr, dst.Image(), 0, 0, 0, 0, e->x1, e->y1, e->x2 - e->x1,
                           e->y2 - e->y1);
  pixman_image_set_clip_region32(dst.Image(), nullptr);
  pixman_region32_fini(&region);
}

void FillSolidThroughMask(const Surface& s, int x, int y, pixman_image_t* coverage, uint32_t argb) {
  if (!s || !coverage || pixman_image_get_format(coverage) != PIXMAN_a8) return;
  const int mw = pixman_image_get_width(coverage), mh = pixman_image_get_height(coverage);
  const int64_t x1 = std::max<int64_t>(x, 0), y1 = std::max<int64_t>(y, 0);
  const int64_t x2 = std::min<int64_t>(int64_t{x} + mw, s.w), y2 = std::min<int64_t>(int64_t{y} + mh, s.h);
  if (x1 >= x2 || y1 >= y2) return;
  const int w = static_cast<int>(x2 - x1), h = static_cast<int>(y2 - y1);
  const int mx = static_cast<int>(x1 - x), my = static_cast<int>(y1 - y);
  const int bx = s.x + static_cast<int>(x1), by = s.y + static_cast<int>(y1);
  const MaskedDraw masked;
  MarkDrawn(s.buffer, bx, by, bx + w, by + h);
  const int mode = State().draw.blendMode, param = EffectiveParam();
  if (IsHandCombined(mode)) {
    const auto* bits = reinterpret_cast<const uint8_t*>(pixman_image_get_data(coverage));
    const int stride = pixman_image_get_stride(coverage);
    std::vector<uint32_t> span(static_cast<size_t>(w));
    for (int j = 0; j < h; ++j) {
      const uint8_t* m = bits + static_cast<size_t>(my + j) * stride + mx;
      for (int i = 0; i < w; ++i) {
        const uint32_t c = m[i];
        if (mode == kBlendMultiply) {
          // This multiply ignores alpha, so the coverage fades the colour
          // towards white: uncovered pixels stay as they are.
          auto fade = [c](uint32_t v) { return 255 - Div255((255 - v) * c); };
          span[i] = Pack(255, fade(Ch(argb, 16)), fade(Ch(argb, 8)), fade(Ch(argb, 0)));
          continue;
        }
        span[i] = Pack(c, Div255(Ch(argb, 16) * c), Div255(Ch(argb, 8) * c), Div255(Ch(argb, 0) * c));
      }
      SpanSource from;
      from.pixels = span.data();
      CombineSpanByHand(mode, param, from, s.buffer->Row(by + j) + bx, w);
    }
    return;
  }
  if (param <= 0) return;
  // The parameter goes into the solid colour, so the coverage stays the
  // only mask and the fill is one pixman call.
  const uint32_t p = static_cast<uint32_t>(param);
  SolidImage solid(pixman_color_t{Wide(Div255(Ch(argb, 16) * p)), Wide(Div255(Ch(argb, 8) * p)),
                                  Wide(Div255(Ch(argb, 0) * p)), Wide(p)});
  pixman_image_composite32(PixmanOp(mode), solid.image, coverage, s.buffer->Image(), 0, 0, mx, my, bx, by, w, h);
}

int DrawImage(const ImageDraw& d) {
  if (BackBufferDrawLeftOut()) return d.image && d.image->buffer ? 0 : -1;
  const MaskedDraw masked;
  const Surface t = CurrentTargetMarkedByDraw();
  if (!t || !d.image || !d.image->buffer) return -1;
  if (d.sw <= 0 || d.sh <= 0 || d.x1 == d.x2 || d.y1 == d.y2) return 0;
  if (!std::isfinite(d.x1) || !std::isfinite(d.x2) || !std::isfinite(d.y1) || !std::isfinite(d.y2)) return -1;
  {
    // The lit blit takes unscaled alpha draws; any other draw with light
    // runs twice.
    const auto& st = State().draw;
    if (Lit(st) && !(st.blendMode == kBlendAlpha && !st.useMask && !g_pixmanOnly && HaveLitOver() &&
                     d.x2 - d.x1 == d.sw && d.y2 - d.y1 == d.sh && d.x1 == std::floor(d.x1) &&
                     d.y1 == std::floor(d.y1))) {
      return DrawInTwoPasses([&] { return DrawImage(d); });
    }
  }
  PixelBuffer& buf = *d.image->buffer;

  // Destination pixels whose centres lie in [lo, hi), clipped to the target.
  auto cover = [](double a, double b, int limit, int* from, int* to) {
    const double lo = std::min(a, b), hi = std::max(a, b);
    *from = static_cast<int>(std::clamp(std::ceil(lo - 0.5), 0.0, static_cast<double>(limit)));
    *to = static_cast<int>(std::clamp(std::ceil(hi - 0.5), 0.0, static_cast<double>(limit)));
  };
  int ix1, ix2, iy1, iy2;
  cover(d.x1, d.x2, t.w, &ix1, &ix2);
  cover(d.y1, d.y2, t.h, &iy1, &iy2);
  if (ix1 >= ix2 || iy1 >= iy2) return 0;

  const auto& state = State().draw;
  const int mode = state.blendMode;
  const int param = EffectiveParam();
  const bool bright = state.brightR != 255 || state.brightG != 255 || state.brightB != 255;
  const bool alpha = d.useAlpha && buf.HasAlpha();
  const int bx = t.x + ix1, by = t.y + iy1, w = ix2 - ix1, h = iy2 - iy1;
  const int vx = d.image->x + d.sx, vy = d.image->y + d.sy;
  const bool plain = d.x2 - d.x1 == d.sw && d.y2 - d.y1 == d.sh && d.x1 == std::floor(d.x1) &&
                     d.y1 == std::floor(d.y1);

  CombineSource src;
  src.alphaOr = alpha ? 0 : 0xFF000000u;
  src.opaque = !alpha;
  ImageRef view;
  if (plain) {
    src.image = alpha ? buf.Image() : buf.OpaqueImage();
    src.srcX = vx + ix1 - static_cast<int>(d.x1);
    src.srcY = vy + iy1 - static_cast<int>(d.y1);
    src.rows = buf.Row(src.srcY) + src.srcX;
    src.rowPixels = buf.Width();
  } else {
    const double ax = d.sw / (d.x2 - d.x1), ay = d.sh / (d.y2 - d.y1);
    const bool nearest = state.sampling == 0;
    // pixman's nearest sampling rounds an exact pixel edge down; one fixed
    // step makes a centre that lands on an edge take the pixel after it.
    const pixman_fixed_t bias = nearest ? pixman_fixed_e : 0;
    pixman_transform_t tr;
    pixman_transform_init_identity(&tr);
    // Measured from the first covered pixel, so every term stays within
    // the source's size and pixman's 16.16 fixed point.
    tr.matrix[0][0] = pixman_double_to_fixed(ax);
    tr.matrix[0][2] = pixman_double_to_fixed((ix1 - d.x1) * ax) + bias;
    tr.matrix[1][1] = pixman_double_to_fixed(ay);
    tr.matrix[1][2] = pixman_double_to_fixed((iy1 - d.y1) * ay) + bias;
    // A hand-combined mode, and an alpha draw where the wide over-operator
    // runs, read the nearest source pixels in place, named by the same
    // sampling pixman would do, and need no pixman image.
    CombineSource inPlace = src;
    inPlace.rows = buf.Row(vy) + vx;
    if (nearest && !bright && !g_pixmanOnly && (IsHandCombined(mode) || WideOverServes(inPlace, mode))) {
      src.rows = inPlace.rows;
      src.rowPixels = buf.Width();
      WalkIndices(tr.matrix[0][0], tr.matrix[0][2], w, d.sw, &src);
      src.rowIndex = NearestIndices(tr.matrix[1][1], tr.matrix[1][2], h, d.sh, 1);
    } else {
      // A pixman image over just the source rectangle, so bilinear sampling
      // pads with its own edge instead of bleeding into neighbouring cells.
      view.image = pixman_image_create_bits(alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, d.sw, d.sh,
                                            buf.Row(vy) + vx, buf.StrideBytes());
      if (!view.image) return -1;
      pixman_image_set_transform(view.image, &tr);
      pixman_image_set_filter(view.image, nearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
      pixman_image_set_repeat(view.image, PIXMAN_REPEAT_PAD);
      src.image = view.image;
    }
  }

  // An unscaled alpha draw under a brightness reads its source in place
  // through the lit blit, with or without light.
  if (Lit(state) || (bright && plain && mode == kBlendAlpha && !state.useMask && !g_pixmanOnly && HaveLitOver())) {
    MarkDrawn(t.buffer, bx, by, bx + w, by + h);
    if (param <= 0) return 0;
    const std::array<uint16_t, 3> bright{static_cast<uint16_t>(state.brightR + state.lightR),
                                         static_cast<uint16_t>(state.brightG + state.lightG),
                                         static_cast<uint16_t>(state.brightB + state.lightB)};
    LitOverRect(src.rows, src.rowPixels, src.alphaOr, t.buffer->Row(by) + bx, t.buffer->StrideBytes() / 4, w, h,
                static_cast<uint32_t>(param), bright);
    return 0;
  }

  // The scratch pass: only when brightness changes, or when a hand-combined
  // mode needs the transformed pixels in memory.
  ImageRef scratch;
  if (bright || (IsHandCombined(mode) && !src.rows)) {
    uint32_t* data = nullptr;
    scratch.image = ScratchImage(w, h, &data);
    if (!scratch.image) return -1;
    CopyBrightened(src.image, src.srcX, src.srcY, scratch.image, w, h, bright);
    src.image = scratch.image;
    src.srcX = src.srcY = 0;
    src.rows = data;
    src.rowPixels = w;
    src.rowIndex = src.colIndex = nullptr;
    src.step = 1;
    src.alphaOr = 0;
  }
  MarkDrawn(t.buffer, bx, by, bx + w, by + h);
  Combine(*t.buffer, bx, by, w, h, src, mode, param);
  return 0;
}

bool DrawMissesTarget(const ImageRecord* image, double x1, double y1, double x2, double y2) {
  if (!image || !image->buffer) return false;
  if (BackBufferDrawLeftOut()) return true;
  const Surface t = CurrentTargetMarkedByDraw();
  return t && BoxMisses(t, x1, y1, x2, y2);
}

int DrawImagePlaced(const PlacedImageDraw& d) {
  if (BackBufferDrawLeftOut()) return d.image && d.image->buffer ? 0 : -1;
  const MaskedDraw masked;
  if (Lit(State().draw)) return DrawInTwoPasses([&] { return DrawImagePlaced(d); });
  const Surface t = CurrentTargetMarkedByDraw();
  if (!t || !d.image || !d.image->buffer) return -1;
  if (d.sw <= 0 || d.sh <= 0) return 0;
  const double det = d.a * d.d - d.b * d.c;
  if (!std::isfinite(det) || !std::isfinite(d.tx) || !std::isfinite(d.ty)) return -1;
  if (std::abs(det) < 1e-12) return 0;  // flattened to a line: no pixel centre inside
  PixelBuffer& buf = *d.image->buffer;

  // The a1 mask: the covered span of every row, clipped to the target.
  const auto at = [&](double u, double v) { return Point{d.a * u + d.b * v + d.tx, d.c * u + d.d * v + d.ty}; };
  const Point corners[4] = {at(0, 0), at(d.sw, 0), at(d.sw, d.sh), at(0, d.sh)};
  for (int i = 0; d.shape && i < d.shapeCorners; ++i) {
    if (!std::isfinite(d.shape[i].x) || !std::isfinite(d.shape[i].y)) return -1;
  }
  const bool ownShape = d.shape && d.shapeCorners >= 3;
  const Point* const outline = ownShape ? d.shape : corners;
  const int outlineCorners = ownShape ? d.shapeCorners : 4;
  // A shape whose bounding box misses the target has no pixel centre on
  // it: turned pictures off the screen cost no row walk.
  {
    double x1 = outline[0].x, x2 = x1, y1 = outline[0].y, y2 = y1;
    for (int i = 1; i < outlineCorners; ++i) {
      x1 = std::min(x1, outline[i].x);
      x2 = std::max(x2, outline[i].x);
      y1 = std::min(y1, outline[i].y);
      y2 = std::max(y2, outline[i].y);
    }
    if (BoxMisses(t, x1, y1, x2, y2)) return 0;
  }
  struct Span {
    int y, x1, x2;
  };
  // Kept between draws: turned sprites are drawn by the hundred a frame.
  static std::vector<Span> spans;
  spans.clear();
  int bx = t.w, ex = 0;
  ForConvexSpans(outline, outlineCorners, t.h, [&](int y, int x1, int x2) {
    x1 = std::max(x1, 0);
    x2 = std::min(x2, t.w);
    if (x1 >= x2) return;
    spans.push_back({y, x1, x2});
    bx = std::min(bx, x1);
    ex = std::max(ex, x2);
  });
  if (spans.empty()) return 0;
  const int by = spans.front().y, w = ex - bx, h = spans.back().y + 1 - by;

  const auto& state = State().draw;
  const int mode = state.blendMode;
  const int param = EffectiveParam();
  const bool bright = state.brightR != 255 || state.brightG != 255 || state.brightB != 255;
  const bool alpha = d.useAlpha && buf.HasAlpha();
  const int vx = d.image->x + d.sx, vy = d.image->y + d.sy;
  // Scratch pixel (i, j) is target point (bx + i, by + j); its centre maps
  // back through the inverse placement.
  const double ia = d.d / det, ib = -d.b / det, ic = -d.c / det, id = d.a / det;
  const double rx = bx - d.tx, ry = by - d.ty;
  pixman_f_transform f{};
  f.m[0][0] = ia;
  f.m[0][1] = ib;
  f.m[0][2] = ia * rx + ib * ry;
  f.m[1][0] = ic;
  f.m[1][1] = id;
  f.m[1][2] = ic * rx + id * ry;
  f.m[2][2] = 1;
  pixman_transform_t tr;
  if (!pixman_transform_from_pixman_f_transform(&tr, &f)) return -1;
  const bool nearest = state.sampling == 0;
  if (nearest) {
    // As for unturned draws: a centre that lands on a pixel edge takes the
    // pixel after it.
    tr.matrix[0][2] += pixman_fixed_e;
    tr.matrix[1][2] += pixman_fixed_e;
  }

  // The common turned sprite: nearest samples combined over the target
  // span by span, with no scratch pass between.
  if (nearest && !bright && !d.repeat && !g_pixmanOnly && PixmanOp(mode) == PIXMAN_OP_OVER &&
      !IsHandCombined(mode) && HaveWideOver()) {
    MarkDrawn(t.buffer, t.x + bx, t.y + by, t.x + ex, t.y + by + h);
    if (param <= 0) return 0;
    AffineWalk walk;
    walk.base = buf.Row(vy) + vx;
    walk.stride = buf.Width();
    walk.du = static_cast<uint32_t>(tr.matrix[0][0]);
    walk.dv = static_cast<uint32_t>(tr.matrix[1][0]);
    walk.lastU = d.sw - 1;
    walk.lastV = d.sh - 1;
    walk.alphaOr = alpha ? 0 : 0xFF000000u;
    const int64_t m00 = tr.matrix[0][0], m01 = tr.matrix[0][1], m02 = tr.matrix[0][2];
    const int64_t m10 = tr.matrix[1][0], m11 = tr.matrix[1][1], m12 = tr.matrix[1][2];
    static std::vector<AffineSpan> walks;
    walks.resize(spans.size());
    for (size_t k = 0; k < spans.size(); ++k) {
      const Span& sp = spans[k];
      const int j = sp.y - by, i1 = sp.x1 - bx;
      const int64_t centreY = (int64_t{j} << 16) + 0x8000;
      AffineSpan& out = walks[k];
      out.u = static_cast<uint32_t>(((m00 * 0x8000 + m01 * centreY + (m02 << 16) + 0x8000) >> 16) + m00 * i1 -
                                    pixman_fixed_e);
      out.v = static_cast<uint32_t>(((m10 * 0x8000 + m11 * centreY + (m12 << 16) + 0x8000) >> 16) + m10 * i1 -
                                    pixman_fixed_e);
      out.dst = t.buffer->Row(t.y + sp.y) + t.x + sp.x1;
      out.n = sp.x2 - sp.x1;
    }
    OverSpansAffine(walk, walks.data(), static_cast<int>(walks.size()), static_cast<uint32_t>(param));
    return 0;
  }

  uint32_t* data = nullptr;
  ImageRef scratch;
  scratch.image = ScratchImage(w, h, &data);
  if (!scratch.image) return -1;
  if (nearest && !bright && !g_pixmanOnly) {
    // Only the covered pixels are sampled, as pixman's nearest affine
    // fetch does: each scratch row starts from its first pixel's centre,
    // rounded once, and steps by the matrix column.
    const uint32_t alphaOr = alpha ? 0 : 0xFF000000u;
    const int64_t m00 = tr.matrix[0][0], m01 = tr.matrix[0][1], m02 = tr.matrix[0][2];
    const int64_t m10 = tr.matrix[1][0], m11 = tr.matrix[1][1], m12 = tr.matrix[1][2];
    const uint32_t* base = buf.Row(vy) + vx;
    const ptrdiff_t stride = buf.Width();
    const auto repeat = [](int64_t i, int64_t size) {
      i %= size;
      return i < 0 ? i + size : i;
    };
    for (const Span& sp : spans) {
      const int j = sp.y - by, i1 = sp.x1 - bx;
      const int64_t centreY = (int64_t{j} << 16) + 0x8000;
      // 16.16 fixed point, stepped in 32 bits as pixman steps it.
      uint32_t u = static_cast<uint32_t>(((m00 * 0x8000 + m01 * centreY + (m02 << 16) + 0x8000) >> 16) + m00 * i1 -
                                         pixman_fixed_e);
      uint32_t v = static_cast<uint32_t>(((m10 * 0x8000 + m11 * centreY + (m12 << 16) + 0x8000) >> 16) + m10 * i1 -
                                         pixman_fixed_e);
      const uint32_t du = static_cast<uint32_t>(m00), dv = static_cast<uint32_t>(m10);
      uint32_t* out = data + static_cast<size_t>(j) * w + i1;
      uint32_t* const end = out + (sp.x2 - sp.x1);
      const auto whole = [](uint32_t f) { return static_cast<int32_t>(f) >> 16; };
      if (d.repeat) {
        for (; out < end; u += du, v += dv) {
          *out++ = base[repeat(whole(v), d.sh) * stride + repeat(whole(u), d.sw)] | alphaOr;
        }
      } else {
        const int32_t lastU = d.sw - 1, lastV = d.sh - 1;
        // A span whose two ends sample inside the image samples inside it
        // all along, so it needs no clamping.
        const int n = sp.x2 - sp.x1;
        const uint32_t uEnd = u + du * static_cast<uint32_t>(n - 1), vEnd = v + dv * static_cast<uint32_t>(n - 1);
        const auto inside = [](int32_t a, int32_t last) { return a >= 0 && a <= last; };
        if (inside(whole(u), lastU) && inside(whole(uEnd), lastU) && inside(whole(v), lastV) &&
            inside(whole(vEnd), lastV)) {
          for (; out < end; u += du, v += dv) *out++ = base[whole(v) * stride + whole(u)] | alphaOr;
          continue;
        }
        for (; out < end; u += du, v += dv) {
          const int32_t su = std::clamp(whole(u), 0, lastU), sv = std::clamp(whole(v), 0, lastV);
          *out++ = base[static_cast<ptrdiff_t>(sv) * stride + su] | alphaOr;
        }
      }
    }
  } else {
    ImageRef view;
    view.image = pixman_image_create_bits(alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, d.sw, d.sh, buf.Row(vy) + vx,
                                          buf.StrideBytes());
    if (!view.image) return -1;
    pixman_image_set_transform(view.image, &tr);
    pixman_image_set_filter(view.image, nearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(view.image, d.repeat ? PIXMAN_REPEAT_NORMAL : PIXMAN_REPEAT_PAD);
    CopyBrightened(view.image, 0, 0, scratch.image, w, h, bright);
  }

  MarkDrawn(t.buffer, t.x + bx, t.y + by, t.x + ex, t.y + by + h);
  for (const Span& s : spans) {
    CombineSource src;
    src.image = scratch.image;
    src.srcX = s.x1 - bx;
    src.srcY = s.y - by;
    src.rows = data + static_cast<size_t>(src.srcY) * w + src.srcX;
    src.rowPixels = w;
    src.opaque = !alpha;
    Combine(*t.buffer, t.x + s.x1, t.y + s.y, s.x2 - s.x1, 1, src, mode, param);
  }
  return 0;
}

}  // namespace narv::platform

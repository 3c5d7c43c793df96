// Filters that change an image's pixels in place: Gaussian blur, hue,
// saturation and brightness, invert and levels. They work on straight
// (not premultiplied) colour and store the result back in the image's
// own format.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/dx.h"
#include "platform/gfx/images.h"

namespace narv::platform {
namespace {

struct Rgba {
  int r, g, b, a;
};

// Straight colour of a premultiplied channel c under alpha a, for every
// pair: one table lookup in place of a division per channel.
struct StraightTable {
  std::array<uint8_t, 256 * 256> v{};
  StraightTable() {
    for (int a = 1; a < 256; ++a) {
      for (int c = 0; c < 256; ++c) v[static_cast<size_t>(a) << 8 | c] = static_cast<uint8_t>(std::min(255, (c * 255 + a / 2) / a));
    }
  }
  uint8_t operator()(uint32_t a, uint32_t c) const { return v[a << 8 | c]; }
};

const StraightTable& Straight() {
  static const StraightTable table;
  return table;
}

Rgba Unpack(uint32_t p, bool alpha) {
  Rgba c{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF),
         alpha ? static_cast<int>(p >> 24) : 255};
  if (alpha && c.a != 255) {
    const StraightTable& t = Straight();
    const uint32_t a = static_cast<uint32_t>(c.a);
    c.r = t(a, static_cast<uint32_t>(c.r));
    c.g = t(a, static_cast<uint32_t>(c.g));
    c.b = t(a, static_cast<uint32_t>(c.b));
  }
  return c;
}

uint32_t Pack(Rgba c, bool alpha) {
  auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  if (!alpha) return 0xFF000000u | clamp(c.r) << 16 | clamp(c.g) << 8 | clamp(c.b);
  const int a = std::clamp(c.a, 0, 255);
  auto pm = [&](int v) { return static_cast<uint32_t>((std::clamp(v, 0, 255) * a + 127) / 255); };
  return static_cast<uint32_t>(a) << 24 | pm(c.r) << 16 | pm(c.g) << 8 | pm(c.b);
}

template <typename F>
void ForEachPixel(const ImageRecord& rec, F&& f) {
  const bool alpha = rec.buffer->HasAlpha();
  for (int y = 0; y < rec.h; ++y) {
    uint32_t* row = rec.buffer->Row(rec.y + y) + rec.x;
    for (int x = 0; x < rec.w; ++x) row[x] = Pack(f(Unpack(row[x], alpha)), alpha);
  }
}

// Machines with wider vector units get their own build of the blur's
// loops, chosen when the program starts. Sanitizer builds keep one build:
// the choice runs before their runtime has started.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define NARV_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#define NARV_INLINE inline __attribute__((always_inline))
#else
#define NARV_VECTOR_CLONES
#define NARV_INLINE inline
#endif

// Eight channels at once; the compiler splits the type into the halves a
// narrower vector unit holds.
typedef float Lanes __attribute__((vector_size(32)));
constexpr size_t kLanes = sizeof(Lanes) / sizeof(float);
// Channels summed together in registers before they are stored: 16 pixels.
constexpr size_t kVectors = 8;
constexpr size_t kBlock = kLanes * kVectors;

// One block of kBlock channels: out = k[0] c + the sum over the taps i of
// k[i] (lo_i + hi_i), where `at(i, side)` points at the channels i steps
// before (side -1) or after (side 1) the block.
template <typename At>
NARV_INLINE void BlurBlock(const float* k, int radius, const float* centre, At at, float* out) {
  Lanes acc[kVectors], lo, hi;
  for (size_t v = 0; v < kVectors; ++v) {
    std::memcpy(&lo, centre + v * kLanes, sizeof lo);
    acc[v] = k[0] * lo;
  }
  for (int i = 1; i <= radius; ++i) {
    const float* before = at(i, -1);
    const float* after = at(i, 1);
    const float ki = k[i];
    for (size_t v = 0; v < kVectors; ++v) {
      std::memcpy(&lo, before + v * kLanes, sizeof lo);
      std::memcpy(&hi, after + v * kLanes, sizeof hi);
      acc[v] += ki * (lo + hi);
    }
  }
  std::memcpy(out, acc, sizeof acc);
}

// The same for one channel.
template <typename At>
NARV_INLINE float BlurOne(const float* k, int radius, const float* centre, At at) {
  float acc = k[0] * *centre;
  for (int i = 1; i <= radius; ++i) acc += k[i] * (*at(i, -1) + *at(i, 1));
  return acc;
}

// The vertical pass of row y over rows of n channels `stride` apart; rows
// past the edges are the edge rows.
NARV_VECTOR_CLONES void BlurColumns(const float* plain, size_t n, size_t stride, int h, int y, const float* k,
                                    int radius, float* out) {
  const auto rowAt = [&](int i, int side) {
    return plain + stride * static_cast<size_t>(side < 0 ? std::max(y - i, 0) : std::min(y + i, h - 1));
  };
  const float* centre = plain + stride * static_cast<size_t>(y);
  size_t j = 0;
  for (; j + kBlock <= n; j += kBlock) {
    BlurBlock(k, radius, centre + j, [&](int i, int side) { return rowAt(i, side) + j; }, out + j);
  }
  for (; j < n; ++j) out[j] = BlurOne(k, radius, centre + j, [&](int i, int side) { return rowAt(i, side) + j; });
}

// The vertical pass of rows y and y + 1 together: each row read serves
// both, which nearly halves what the pass reads.
NARV_VECTOR_CLONES void BlurColumnPair(const float* plain, size_t n, size_t stride, int h, int y, const float* k,
                                       int radius, float* out0, float* out1) {
  constexpr size_t kPair = kVectors / 2;
  const auto weight = [&](int d) { return d >= -radius && d <= radius ? k[std::abs(d)] : 0.0f; };
  size_t j = 0;
  for (; j + kPair * kLanes <= n; j += kPair * kLanes) {
    Lanes acc0[kPair] = {}, acc1[kPair] = {}, v;
    for (int d = -radius; d <= radius + 1; ++d) {
      const float* row = plain + stride * static_cast<size_t>(std::clamp(y + d, 0, h - 1)) + j;
      const float w0 = weight(d), w1 = weight(d - 1);
      for (size_t b = 0; b < kPair; ++b) {
        std::memcpy(&v, row + b * kLanes, sizeof v);
        acc0[b] += w0 * v;
        acc1[b] += w1 * v;
      }
    }
    std::memcpy(out0 + j, acc0, sizeof acc0);
    std::memcpy(out1 + j, acc1, sizeof acc1);
  }
  for (; j < n; ++j) {
    float a0 = 0, a1 = 0;
    for (int d = -radius; d <= radius + 1; ++d) {
      const float v = plain[stride * static_cast<size_t>(std::clamp(y + d, 0, h - 1)) + j];
      a0 += weight(d) * v;
      a1 += weight(d - 1) * v;
    }
    out0[j] = a0;
    out1[j] = a1;
  }
}

// The horizontal pass of one row padded with `radius` copies of its end
// pixels on each side; `centre` is its first own channel.
NARV_VECTOR_CLONES void BlurLine(const float* centre, size_t n, const float* k, int radius, float* out) {
  size_t j = 0;
  for (; j + kBlock <= n; j += kBlock) {
    BlurBlock(k, radius, centre + j, [&](int i, int side) { return centre + j + side * 4 * i; }, out + j);
  }
  for (; j < n; ++j) out[j] = BlurOne(k, radius, centre + j, [&](int i, int side) { return centre + j + side * 4 * i; });
}

typedef uint8_t LaneBytes __attribute__((vector_size(kLanes)));
typedef int32_t LaneInts __attribute__((vector_size(sizeof(Lanes))));

// Helpers take and give vectors by reference: they are always inlined, and
// a vector passed by value would have a different calling convention in
// each build of the functions that use them.

// Two pixels' channels as b, g, r, a, b, g, r, a.
NARV_INLINE void LoadPixels(const uint32_t* p, Lanes& out) {
  LaneBytes bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  out = __builtin_convertvector(bytes, Lanes);
}

// Each pixel's alpha in all four of its lanes.
NARV_INLINE void SpreadAlpha(const Lanes& v, Lanes& out) { out = Lanes{v[3], v[3], v[3], v[3], v[7], v[7], v[7], v[7]}; }

// The four channels of each pixel, shifted to their places, joined into
// lanes 0 and 4.
NARV_INLINE void JoinChannels(LaneInts& p) {
#if defined(__clang__)
  p |= __builtin_shufflevector(p, p, 1, 0, 3, 2, 5, 4, 7, 6);
  p |= __builtin_shufflevector(p, p, 2, 3, 0, 1, 6, 7, 4, 5);
#else
  p |= __builtin_shuffle(p, LaneInts{1, 0, 3, 2, 5, 4, 7, 6});
  p |= __builtin_shuffle(p, LaneInts{2, 3, 0, 1, 6, 7, 4, 5});
#endif
}

constexpr Lanes kColourLanes = {1, 1, 1, 0, 1, 1, 1, 0};
constexpr Lanes kAlphaLanes = {0, 0, 0, 1, 0, 0, 0, 1};

// One row of premultiplied pixels as straight colour, each channel
// (c x 255 + a / 2) / a as a whole number, and 0 where a is 0; an image
// without alpha is opaque.
NARV_VECTOR_CLONES void UnpackRow(const uint32_t* src, int w, bool alpha, float* out) {
  int x = 0;
  for (; x + 2 <= w; x += 2, out += kLanes) {
    Lanes v, a;
    LoadPixels(src + x, v);
    if (!alpha) {
      v = v * kColourLanes + 255 * kAlphaLanes;
    } else {
      SpreadAlpha(v, a);
      const Lanes half = __builtin_convertvector(__builtin_convertvector(a * 0.5f, LaneInts), Lanes);
      const Lanes divisor = a > 0 ? a : Lanes{} + 1;
      Lanes c = __builtin_convertvector(__builtin_convertvector((v * 255 + half) / divisor, LaneInts), Lanes);
      c = c > 255 ? Lanes{} + 255 : c;
      c = a > 0 ? c : Lanes{};
      v = c * kColourLanes + a * kAlphaLanes;
    }
    std::memcpy(out, &v, sizeof v);
  }
  for (; x < w; ++x, out += 4) {
    const Rgba c = Unpack(src[x], alpha);
    out[0] = static_cast<float>(c.b);
    out[1] = static_cast<float>(c.g);
    out[2] = static_cast<float>(c.r);
    out[3] = static_cast<float>(c.a);
  }
}

// One row of straight colour back into pixels: each channel rounded and
// limited to 0..255, then premultiplied as (c x a + 127) / 255.
NARV_VECTOR_CLONES void PackRow(const float* in, int w, bool alpha, uint32_t* dst) {
  int x = 0;
  for (; x + 2 <= w; x += 2, in += kLanes) {
    Lanes v;
    std::memcpy(&v, in, sizeof v);
    v += 0.5f;
    v = v < 0 ? Lanes{} : v;
    v = v > 255 ? Lanes{} + 255 : v;
    v = __builtin_convertvector(__builtin_convertvector(v, LaneInts), Lanes);
    if (!alpha) {
      v = v * kColourLanes + 255 * kAlphaLanes;
    } else {
      // The quotient is never within 0.5 / 255 of the next whole number,
      // so the reciprocal's rounding cannot change the result.
      Lanes a;
      SpreadAlpha(v, a);
      const Lanes c = __builtin_convertvector(
          __builtin_convertvector((v * a + 127.5f) * (1.0f / 255), LaneInts), Lanes);
      v = c * kColourLanes + a * kAlphaLanes;
    }
    LaneInts p = __builtin_convertvector(v, LaneInts) << LaneInts{0, 8, 16, 24, 0, 8, 16, 24};
    JoinChannels(p);
    dst[x] = static_cast<uint32_t>(p[0]);
    dst[x + 1] = static_cast<uint32_t>(p[4]);
  }
  for (; x < w; ++x, in += 4) {
    dst[x] = Pack(Rgba{static_cast<int>(in[2] + 0.5f), static_cast<int>(in[1] + 0.5f), static_cast<int>(in[0] + 0.5f),
                       alpha ? static_cast<int>(in[3] + 0.5f) : 255},
                  alpha);
  }
}

// Working memory of the blur, kept between calls: a blur runs every frame
// while a screen filter blurs, and fresh pages for each call cost more than
// the blur's own arithmetic.
std::vector<float>& BlurScratch() {
  thread_local std::vector<float> scratch;
  return scratch;
}
// More than this (32 MB, a screen of about 1920 x 1080) is given back after
// the blur that needed it.
constexpr size_t kKeptScratch = size_t{8} << 20;

// Separable Gaussian blur, edges clamped, on straight colour with the alpha
// blurred alike. Rows are kept as interleaved channels, so every inner loop
// runs along a row.
void Gaussian(const ImageRecord& rec, int width, int strength) {
  if (strength <= 0 || rec.w <= 0 || rec.h <= 0) return;
  const double sigma = strength / 100.0;
  const int radius = std::max(1, width / 2);
  // Weights that sum to 1, so a flat image stays flat.
  std::vector<float> k(static_cast<size_t>(radius) + 1);
  {
    std::vector<double> g(k.size());
    double total = 0;
    for (size_t i = 0; i < g.size(); ++i) {
      const double d = static_cast<double>(i);
      g[i] = std::exp(-(d * d) / (2 * sigma * sigma));
      total += i == 0 ? g[i] : 2 * g[i];
    }
    for (size_t i = 0; i < g.size(); ++i) k[i] = static_cast<float>(g[i] / total);
  }

  const bool alpha = rec.buffer->HasAlpha();
  const int w = rec.w, h = rec.h;
  const size_t n = static_cast<size_t>(w) * 4;  // channels in a row
  const size_t pad = static_cast<size_t>(radius) * 4;
  // Rows a little longer than their channels: rows a multiple of 4 KiB
  // apart would all compete for the same few cache sets.
  const size_t stride = n + 16;
  const size_t size = stride * static_cast<size_t>(h);
  std::vector<float>& scratch = BlurScratch();
  if (scratch.size() < size + 3 * (n + 2 * pad)) scratch.resize(size + 3 * (n + 2 * pad));
  float* plain = scratch.data();
  float* lines = plain + size;
  float* blurred = lines + 2 * (n + 2 * pad);

  // Straight colour in the order b, g, r, a.
  for (int y = 0; y < h; ++y) UnpackRow(rec.buffer->Row(rec.y + y) + rec.x, w, alpha, plain + stride * static_cast<size_t>(y));

  // Two padded lines for the vertical pass's two rows.
  float* centres[2] = {lines + pad, lines + pad + (n + 2 * pad)};
  const auto finishRow = [&](int y, float* centre) {
    float* line = centre - pad;
    for (size_t j = 0; j < pad; ++j) {
      line[j] = centre[j % 4];
      centre[n + j] = centre[n - 4 + j % 4];
    }
    BlurLine(centre, n, k.data(), radius, blurred);
    PackRow(blurred, w, alpha, rec.buffer->Row(rec.y + y) + rec.x);
  };
  int y = 0;
  for (; y + 2 <= h; y += 2) {
    BlurColumnPair(plain, n, stride, h, y, k.data(), radius, centres[0], centres[1]);
    finishRow(y, centres[0]);
    finishRow(y + 1, centres[1]);
  }
  if (y < h) {
    BlurColumns(plain, n, stride, h, y, k.data(), radius, centres[0]);
    finishRow(y, centres[0]);
  }
  if (scratch.size() > kKeptScratch) std::vector<float>().swap(scratch);
}

// A signed percentage offset: toward 0 below zero, toward full above it.
double Offset(double v, int percent) {
  const double p = std::clamp(percent, -100, 100) / 100.0;
  return p < 0 ? v * (1 + p) : v + (1 - v) * p;
}

Rgba Hsb(Rgba c, int mode, int hue, int sat, int bright) {
  const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  double h = 0;
  if (d > 0) {
    if (mx == r) h = 60 * std::fmod((g - b) / d + 6, 6.0);
    else if (mx == g) h = 60 * ((b - r) / d + 2);
    else h = 60 * ((r - g) / d + 4);
  }
  double s = mx > 0 ? d / mx : 0, v = mx;
  h = mode == 1 ? hue : h + hue;
  h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0);
  s = Offset(s, sat);
  v = Offset(v, bright);
  const double cc = v * s, x = cc * (1 - std::fabs(std::fmod(h / 60, 2.0) - 1)), m = v - cc;
  double rr = 0, gg = 0, bb = 0;
  switch (static_cast<int>(h / 60) % 6) {
    case 0: rr = cc, gg = x; break;
    case 1: rr = x, gg = cc; break;
    case 2: gg = cc, bb = x; break;
    case 3: gg = x, bb = cc; break;
    case 4: rr = x, bb = cc; break;
    default: rr = cc, bb = x; break;
  }
  auto to8 = [](double v) { return static_cast<int>(std::lround(v * 255)); };
  return {to8(rr + m), to8(gg + m), to8(bb + m), c.a};
}

}  // namespace
}  // namespace narv::platform

using namespace narv::platform;

int DxFilterImage(int img, int filter, int a, int b, int c, int d, int e) noexcept {
  try {
    const ImageRecord* rec = Images().Get(img);
    if (!rec || !rec->buffer) return -1;
    switch (filter) {
      case 1:
        if (a != 8 && a != 16 && a != 32) return -1;
        Gaussian(*rec, a, std::min(b, 3360));
        return 0;
      case 5:
        if (a != 0 && a != 1) return -1;
        ForEachPixel(*rec, [&](Rgba p) { return Hsb(p, a, b, c, d); });
        return 0;
      case 6:
        ForEachPixel(*rec, [](Rgba p) { return Rgba{255 - p.r, 255 - p.g, 255 - p.b, p.a}; });
        return 0;
      case 7: {
        // in-low, in-high, gamma x 100, out-low, out-high.
        if (b <= a || c <= 0) return -1;
        std::array<int, 256> lut{};
        for (int v = 0; v < 256; ++v) {
          const double t = std::clamp((v - a) / static_cast<double>(b - a), 0.0, 1.0);
          lut[static_cast<size_t>(v)] = static_cast<int>(std::lround(d + std::pow(t, 100.0 / c) * (e - d)));
        }
        ForEachPixel(*rec, [&](Rgba p) {
          return Rgba{lut[static_cast<size_t>(p.r)], lut[static_cast<size_t>(p.g)], lut[static_cast<size_t>(p.b)], p.a};
        });
        return 0;
      }
      default:
        return -1;
    }
  } catch (...) {
    return -1;
  }
}

// Filters that change an image's pixels in place: Gaussian blur, hue,
// saturation and brightness, invert and levels. They work on straight
// (not premultiplied) colour and store the result back in the image's
// own format.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/dx.h"
#include "platform/gfx/images.h"

namespace narv::platform {
namespace {

struct Rgba {
  int r, g, b, a;
};

Rgba Unpack(uint32_t p, bool alpha) {
  Rgba c{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF),
         alpha ? static_cast<int>(p >> 24) : 255};
  if (alpha && c.a != 255) {
    if (c.a == 0) return {0, 0, 0, 0};
    c.r = std::min(255, (c.r * 255 + c.a / 2) / c.a);
    c.g = std::min(255, (c.g * 255 + c.a / 2) / c.a);
    c.b = std::min(255, (c.b * 255 + c.a / 2) / c.a);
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

// Separable blur with integer weights, edges clamped.
void Gaussian(const ImageRecord& rec, int width, int strength) {
  if (strength <= 0 || rec.w <= 0 || rec.h <= 0) return;
  const double sigma = strength / 100.0;
  const int radius = std::max(1, width / 2);
  std::vector<int> k(radius + 1);
  int sum = 0;
  for (int i = 0; i <= radius; ++i) {
    k[i] = static_cast<int>(std::lround(std::exp(-(i * i) / (2 * sigma * sigma)) * 4096));
    sum += i == 0 ? k[i] : 2 * k[i];
  }
  const bool alpha = rec.buffer->HasAlpha();
  const int w = rec.w, h = rec.h;
  std::vector<Rgba> a(static_cast<size_t>(w) * h), b(a.size());
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = rec.buffer->Row(rec.y + y) + rec.x;
    for (int x = 0; x < w; ++x) a[static_cast<size_t>(y) * w + x] = Unpack(row[x], alpha);
  }
  auto pass = [&](const std::vector<Rgba>& in, std::vector<Rgba>& out, int dx, int dy) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        int r = 0, g = 0, bl = 0, al = 0;
        for (int i = -radius; i <= radius; ++i) {
          const int sx = std::clamp(x + i * dx, 0, w - 1), sy = std::clamp(y + i * dy, 0, h - 1);
          const Rgba& p = in[static_cast<size_t>(sy) * w + sx];
          const int kw = k[static_cast<size_t>(std::abs(i))];
          r += p.r * kw;
          g += p.g * kw;
          bl += p.b * kw;
          al += p.a * kw;
        }
        out[static_cast<size_t>(y) * w + x] = {(r + sum / 2) / sum, (g + sum / 2) / sum, (bl + sum / 2) / sum,
                                                (al + sum / 2) / sum};
      }
    }
  };
  pass(a, b, 1, 0);
  pass(b, a, 0, 1);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = rec.buffer->Row(rec.y + y) + rec.x;
    for (int x = 0; x < w; ++x) row[x] = Pack(a[static_cast<size_t>(y) * w + x], alpha);
  }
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

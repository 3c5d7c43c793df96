// Drawing and measuring strings. Glyph coverage goes through the same
// blend state as every other draw: the colour is multiplied by the draw
// brightness, then combined with the blend mode and its parameter.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/dx_text.h"
#include "platform/files/utf8.h"
#include "platform/gfx/compositor.h"
#include "platform/state/state.h"
#include "platform/text/char_bytes.h"
#include "platform/text/fonts.h"

namespace narv::platform {
namespace {

// Calls f(glyph, pen x) for each character of the first n bytes and answers
// the advance of them all. Control characters take no room and draw nothing.
template <class F>
int WalkGlyphs(Font& font, const char* s, size_t n, F&& f) {
  int pen = 0;
  size_t i = 0;
  while (i < n && s[i]) {
    // A character cut by the byte count is not part of the text.
    const int len = Utf8Length(static_cast<unsigned char>(s[i]));
    if (len > 1 && static_cast<size_t>(len) > n - i) break;
    uint32_t c = 0;
    const int used = DecodeUtf8(std::string_view(s, n), i, &c);
    // A malformed run draws as one replacement character.
    if (used < 0) c = 0xFFFD;
    i += static_cast<size_t>(used < 0 ? -used : used);
    if (c < 0x20 || c == 0x7F) continue;
    const Glyph& g = font.Get(c);
    f(g, pen);
    pen += g.advance;
  }
  return pen;
}

size_t TextBytes(const char* s, int bytes) {
  const size_t len = std::strlen(s);
  return bytes < 0 ? len : std::min(len, static_cast<size_t>(bytes));
}

// One string's colour: the draw brightness applies once per string; the
// compositor blends each glyph's coverage under the current blend state.
class Ink {
 public:
  explicit Ink(unsigned color) : argb_(BrightenedColor(color)) {}

  // Draws cov with its top-left pixel at (x, y) of the surface; positions
  // are wide so text far off the surface cannot overflow.
  void Draw(const Surface& t, long long x, long long y, const Coverage& cov) const {
    if (!cov.mask) return;
    if (x >= t.w || y >= t.h || x + cov.w <= 0 || y + cov.h <= 0) return;
    FillSolidThroughMask(t, static_cast<int>(x), static_cast<int>(y), cov.mask, argb_);
  }

 private:
  uint32_t argb_;
};

int DrawText(Font& font, int x, int y, const char* s, size_t n, unsigned color, unsigned edgeColor) {
  if (BackBufferDrawLeftOut()) return 0;
  const Surface t = CurrentTarget();
  if (!t) return -1;
  const long long left = x;
  const long long baseline = static_cast<long long>(y) + font.Ascent();
  // All edges first, so an edge never covers the fill of the glyph before.
  if (font.HasEdge()) {
    const Ink edge(edgeColor);
    WalkGlyphs(font, s, n, [&](const Glyph& g, int pen) {
      edge.Draw(t, left + pen + g.edge.left, baseline - g.edge.top, g.edge);
    });
  }
  const Ink fill(color);
  WalkGlyphs(font, s, n, [&](const Glyph& g, int pen) {
    fill.Draw(t, left + pen + g.fill.left, baseline - g.fill.top, g.fill);
  });
  return 0;
}

// Where string space (the unscaled cell, origin at its top-left) lands on
// the surface: p' = A p + b.
struct Placement {
  double a, b, c, d;  // A = [a b; c d]
  double tx, ty;
};

// Draws cov, whose top-left sits at (ox, oy) of string space, through the
// placement: the surface pixels its transformed outline may touch sample the
// coverage at their inverse-mapped centres, with the current sampling.
void DrawPlaced(const Ink& ink, const Surface& t, const Placement& p, double ox, double oy, const Coverage& cov) {
  if (!cov.mask) return;
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const auto& [u, v] : {std::pair{0, 0}, {cov.w, 0}, {0, cov.h}, {cov.w, cov.h}}) {
    const double X = p.a * (ox + u) + p.b * (oy + v) + p.tx;
    const double Y = p.c * (ox + u) + p.d * (oy + v) + p.ty;
    minX = std::min(minX, X);
    maxX = std::max(maxX, X);
    minY = std::min(minY, Y);
    maxY = std::max(maxY, Y);
  }
  if (!(maxX > 0 && maxY > 0 && minX < t.w && minY < t.h)) return;  // off the surface (or not a number)
  const int bx = static_cast<int>(std::max(std::floor(minX), 0.0));
  const int by = static_cast<int>(std::max(std::floor(minY), 0.0));
  const int ex = static_cast<int>(std::min(std::ceil(maxX), static_cast<double>(t.w)));
  const int ey = static_cast<int>(std::min(std::ceil(maxY), static_cast<double>(t.h)));
  if (bx >= ex || by >= ey) return;

  const double det = p.a * p.d - p.b * p.c;
  const double ia = p.d / det, ib = -p.b / det, ic = -p.c / det, id = p.a / det;
  // Scratch pixel o (centre o + 0.5) is surface point (bx, by) + o + 0.5.
  const double rx = bx - p.tx, ry = by - p.ty;
  pixman_f_transform f{};
  f.m[0][0] = ia;
  f.m[0][1] = ib;
  f.m[0][2] = ia * rx + ib * ry - ox;
  f.m[1][0] = ic;
  f.m[1][1] = id;
  f.m[1][2] = ic * rx + id * ry - oy;
  f.m[2][2] = 1;
  pixman_transform_t xf;
  if (!pixman_transform_from_pixman_f_transform(&xf, &f)) return;

  thread_local Coverage scratch;
  scratch.Allocate(ex - bx, ey - by);
  if (!scratch.mask) return;
  const bool bilinear = State().draw.sampling != 0;
  pixman_image_set_transform(cov.mask, &xf);
  pixman_image_set_filter(cov.mask, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_composite32(PIXMAN_OP_SRC, cov.mask, nullptr, scratch.mask, 0, 0, 0, 0, 0, 0, scratch.w, scratch.h);
  // The coverage is cached and drawn untransformed elsewhere.
  pixman_image_set_transform(cov.mask, nullptr);
  pixman_image_set_filter(cov.mask, PIXMAN_FILTER_NEAREST, nullptr, 0);
  ink.Draw(t, bx, by, scratch);
}

int DrawTextPlaced(Font& font, const Placement& p, const char* s, unsigned color, unsigned edgeColor) {
  if (BackBufferDrawLeftOut()) return 0;
  const Surface t = CurrentTarget();
  if (!t) return -1;
  const double det = p.a * p.d - p.b * p.c;
  if (!std::isfinite(det) || std::abs(det) < 1e-12 || !std::isfinite(p.tx) || !std::isfinite(p.ty)) return -1;
  const size_t n = std::strlen(s);
  const int ascent = font.Ascent();
  if (font.HasEdge()) {
    const Ink edge(edgeColor);
    WalkGlyphs(font, s, n, [&](const Glyph& g, int pen) {
      DrawPlaced(edge, t, p, pen + g.edge.left, ascent - g.edge.top, g.edge);
    });
  }
  const Ink fill(color);
  WalkGlyphs(font, s, n, [&](const Glyph& g, int pen) {
    DrawPlaced(fill, t, p, pen + g.fill.left, ascent - g.fill.top, g.fill);
  });
  return 0;
}

}  // namespace
}  // namespace narv::platform

using namespace narv::platform;

int DxDrawStringScaledF(float x, float y, double sx, double sy, const char* s, unsigned col, int font, unsigned edge,
                        int) noexcept {
  if (!s) return -1;
  try {
    Font* f = FontOf(font);
    if (!f) return -1;
    return DrawTextPlaced(*f, Placement{sx, 0, 0, sy, x, y}, s, col, edge);
  } catch (...) {
    return -1;
  }
}

int DxDrawStringRotated(int x, int y, double sx, double sy, int cx, int cy, double angle, unsigned col, int font,
                        unsigned edge, int, const char* s) noexcept {
  if (!s) return -1;
  try {
    Font* f = FontOf(font);
    if (!f) return -1;
    // Scaled, then turned clockwise on screen; string point (cx, cy) lands
    // on (x, y).
    const double cs = std::cos(angle), sn = std::sin(angle);
    Placement p{cs * sx, -sn * sy, sn * sx, cs * sy, 0, 0};
    p.tx = x - (p.a * cx + p.b * cy);
    p.ty = y - (p.c * cx + p.d * cy);
    return DrawTextPlaced(*f, p, s, col, edge);
  } catch (...) {
    return -1;
  }
}

int DxDrawStringWithFont(int x, int y, const char* s, unsigned col, int font, unsigned edge, int) noexcept {
  if (!s) return -1;
  try {
    Font* f = FontOf(font);
    if (!f) return -1;
    return DrawText(*f, x, y, s, std::strlen(s), col, edge);
  } catch (...) {
    return -1;
  }
}

int DxGetStringWidthWithFont(const char* s, int bytes, int font, int) noexcept {
  if (!s) return -1;
  try {
    Font* f = FontOf(font);
    if (!f) return -1;
    return WalkGlyphs(*f, s, TextBytes(s, bytes), [](const Glyph&, int) {});
  } catch (...) {
    return -1;
  }
}

int DxDrawString(int x, int y, const char* s, unsigned col, unsigned edge) noexcept {
  if (!s) return -1;
  try {
    Font* f = DefaultFont();
    if (!f) return -1;
    return DrawText(*f, x, y, s, std::strlen(s), col, edge);
  } catch (...) {
    return -1;
  }
}

int DxDrawFormatString(int x, int y, unsigned col, const char* fmt, ...) noexcept {
  if (!fmt) return -1;
  try {
    std::vector<char> buf(256);
    for (;;) {
      va_list ap;
      va_start(ap, fmt);
      const int n = std::vsnprintf(buf.data(), buf.size(), fmt, ap);
      va_end(ap);
      if (n < 0) return -1;
      if (static_cast<size_t>(n) < buf.size()) break;
      buf.resize(static_cast<size_t>(n) + 1);
    }
    return DxDrawString(x, y, buf.data(), col, 0);
  } catch (...) {
    return -1;
  }
}

int DxGetStringWidth(const char* s, int bytes) noexcept {
  if (!s) return -1;
  try {
    Font* f = DefaultFont();
    if (!f) return -1;
    return WalkGlyphs(*f, s, TextBytes(s, bytes), [](const Glyph&, int) {});
  } catch (...) {
    return -1;
  }
}

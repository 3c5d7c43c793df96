// Lines, ovals and triangles, without antialiasing. Each shape is collected
// as horizontal spans and every pixel is drawn once, so blended shapes stay
// even where their parts meet.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/dx.h"
#include "platform/gfx/compositor.h"
#include "platform/gfx/convex_spans.h"

using namespace narv::platform;

namespace {
// Coordinates far outside any target are pulled in, so the arithmetic below
// cannot overflow; such shapes are clipped anyway.
constexpr int kFar = 1 << 20;
int Near(int v) { return std::clamp(v, -kFar, kFar); }

class SpanSet {
 public:
  explicit SpanSet(const Surface& t, size_t expected = 0) : t_(t) { spans_.reserve(expected); }

  // [x1, x2) of row y.
  void Add(int y, int x1, int x2) {
    if (y < 0 || y >= t_.h || x1 >= x2 || x2 <= 0 || x1 >= t_.w) return;
    spans_.push_back({y, std::max(x1, 0), std::min(x2, t_.w)});
  }

  // Pixels whose centres lie inside a convex polygon (top-left rule).
  void AddConvex(const Point* p, int n) {
    ForConvexSpans(p, n, t_.h, [this](int y, int x1, int x2) { Add(y, x1, x2); });
  }

  // One-pixel line from (x1, y1) up to, not including, (x2, y2).
  void AddLine(int x1, int y1, int x2, int y2) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    while (x1 != x2 || y1 != y2) {
      Add(y1, x1, x1 + 1);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x1 += stepX;
      }
      if (e2 <= dx) {
        err += dx;
        y1 += stepY;
      }
    }
  }

  void Fill(unsigned col) {
    auto before = [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x1 < b.x1; };
    if (!std::is_sorted(spans_.begin(), spans_.end(), before)) std::sort(spans_.begin(), spans_.end(), before);
    // Touching spans of a row merge, and the whole shape is one fill.
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(spans_.size());
    for (size_t i = 0; i < spans_.size();) {
      Span s = spans_[i++];
      while (i < spans_.size() && spans_[i].y == s.y && spans_[i].x1 <= s.x2) s.x2 = std::max(s.x2, spans_[i++].x2);
      boxes.push_back({t_.x + s.x1, t_.y + s.y, t_.x + s.x2, t_.y + s.y + 1});
    }
    FillBoxes(*t_.buffer, boxes.data(), static_cast<int>(boxes.size()), BrightenedColor(col));
  }

 private:
  struct Span {
    int y, x1, x2;
  };
  Surface t_;
  std::vector<Span> spans_;
};

// Half the width of row y of the ellipse with radii (rx, ry): the largest x
// whose pixel reaches inside, that is x - 1/2 <= rx * sqrt(1 - y^2 / ry^2).
// Starts from a guess (below 0: none) and walks to the exact width.
template <typename Wide>
int HalfWidthIn(int rx, int ry, int y, int64_t guess) {
  const Wide rhs = Wide{4} * rx * rx * (Wide{ry} * ry - Wide{y} * y);
  auto inside = [&](int64_t x) { return Wide{2 * x - 1} * (2 * x - 1) * ry * ry <= rhs; };
  int64_t x = guess >= 0 ? std::min<int64_t>(guess, rx)
                         : static_cast<int64_t>(rx * std::sqrt(std::max(0.0, 1.0 - double(y) * y / (double(ry) * ry))) +
                                                0.5);
  while (x > 0 && !inside(x)) --x;
  while (x < rx && inside(x + 1)) ++x;
  return static_cast<int>(x);
}

int HalfWidth(int rx, int ry, int y, int64_t guess = -1) {
  if (ry == 0) return rx;
  // Radii below 2^14 keep every product within 64 bits; up to 2^20 they
  // square to 2^80.
  if (rx < (1 << 14) && ry < (1 << 14)) return HalfWidthIn<int64_t>(rx, ry, y, guess);
  return HalfWidthIn<__int128>(rx, ry, y, guess);
}

// The half widths of the rows of one ellipse, each worked out once for
// both halves.
class HalfWidths {
 public:
  HalfWidths(int rx, int ry) : rx_(rx), ry_(ry) {}
  int operator()(int ay) {
    if (ay > ry_) return HalfWidth(rx_, ry_, ay);
    if (known_.empty()) known_.assign(static_cast<size_t>(std::min(ry_, 1 << 16)) + 1, -1);
    if (static_cast<size_t>(ay) >= known_.size()) return HalfWidth(rx_, ry_, ay);
    int& w = known_[static_cast<size_t>(ay)];
    if (w >= 0) return w;
    // The row further out is at most as wide: a close start.
    const size_t next = static_cast<size_t>(ay) + 1;
    w = HalfWidth(rx_, ry_, ay, next < known_.size() ? known_[next] : -1);
    return w;
  }

 private:
  int rx_, ry_;
  std::vector<int> known_;
};
}  // namespace

int DxDrawLine(int x1, int y1, int x2, int y2, unsigned col, int thickness) noexcept {
  if (BackBufferDrawLeftOut()) return 0;
  try {
    const Surface t = CurrentTargetMarkedByDraw();
    if (!t) return -1;
    x1 = Near(x1), y1 = Near(y1), x2 = Near(x2), y2 = Near(y2);
    SpanSet spans(t);
    if (thickness <= 1) {
      spans.AddLine(x1, y1, x2, y2);
    } else {
      // A thick line is the rectangle around the segment between the pixel
      // centres.
      const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
      if (len == 0) return 0;
      const double nx = -dy / len * thickness / 2, ny = dx / len * thickness / 2;
      const Point a{x1 + 0.5, y1 + 0.5}, b{x2 + 0.5, y2 + 0.5};
      const Point quad[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
      spans.AddConvex(quad, 4);
    }
    spans.Fill(col);
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxDrawOval(int cx, int cy, int rx, int ry, unsigned col, int fill, int thickness) noexcept {
  if (rx < 0 || ry < 0) return -1;
  if (BackBufferDrawLeftOut()) return 0;
  try {
    const Surface t = CurrentTargetMarkedByDraw();
    if (!t) return -1;
    cx = Near(cx), cy = Near(cy), rx = std::min(rx, kFar), ry = std::min(ry, kFar);
    thickness = std::max(thickness, 1);
    const int irx = rx - thickness, iry = ry - thickness;
    const bool solid = fill || irx < 0 || iry < 0;
    // Only the rows inside the target are worked out.
    const int yFrom = std::max(-ry, -cy), yTo = std::min(ry, t.h - 1 - cy);
    SpanSet spans(t, yTo >= yFrom ? 2 * static_cast<size_t>(yTo - yFrom + 1) : 0);
    HalfWidths outer(rx, ry), inner(irx, iry);
    if (solid) {
      // One span a row, already in order: rows of the same width stack
      // into one box.
      std::vector<pixman_box32_t> boxes;
      boxes.reserve(yTo >= yFrom ? static_cast<size_t>(yTo - yFrom + 1) : 0);
      for (int y = yFrom; y <= yTo; ++y) {
        const int hx = outer(std::abs(y));
        const int x1 = std::max(cx - hx, 0), x2 = std::min(cx + hx + 1, t.w), row = cy + y;
        if (x1 >= x2) continue;
        if (!boxes.empty() && boxes.back().x1 == t.x + x1 && boxes.back().x2 == t.x + x2 &&
            boxes.back().y2 == t.y + row) {
          ++boxes.back().y2;
        } else {
          boxes.push_back({t.x + x1, t.y + row, t.x + x2, t.y + row + 1});
        }
      }
      FillBoxes(*t.buffer, boxes.data(), static_cast<int>(boxes.size()), BrightenedColor(col));
      return 0;
    }
    for (int y = yFrom; y <= yTo; ++y) {
      const int ay = std::abs(y), hx = outer(ay);
      int lo = 0;  // the inner edge of the ring in this row
      if (thickness == 1) {
        // A connected one-pixel outline: reach over to the next row's edge.
        lo = ay == ry ? 0 : std::min(hx, outer(ay + 1) + 1);
      } else {
        lo = ay > iry ? 0 : inner(ay) + 1;
      }
      spans.Add(cy + y, cx - hx, cx - lo + 1);
      spans.Add(cy + y, cx + lo, cx + hx + 1);
    }
    spans.Fill(col);
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxDrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, unsigned col, int fill) noexcept {
  if (BackBufferDrawLeftOut()) return 0;
  try {
    const Surface t = CurrentTargetMarkedByDraw();
    if (!t) return -1;
    x1 = Near(x1), y1 = Near(y1), x2 = Near(x2), y2 = Near(y2), x3 = Near(x3), y3 = Near(y3);
    SpanSet spans(t);
    if (fill) {
      const Point tri[3] = {{x1 + 0.5, y1 + 0.5}, {x2 + 0.5, y2 + 0.5}, {x3 + 0.5, y3 + 0.5}};
      spans.AddConvex(tri, 3);
    } else {
      spans.AddLine(x1, y1, x2, y2);
      spans.AddLine(x2, y2, x3, y3);
      spans.AddLine(x3, y3, x1, y1);
    }
    spans.Fill(col);
    return 0;
  } catch (...) {
    return -1;
  }
}

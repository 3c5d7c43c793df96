// The pixels of a convex polygon under the top-left rule: a pixel belongs to
// the shape when its centre lies inside. Shapes and turned images both
// rasterise through this, so their edges agree.
#pragma once

#include <algorithm>
#include <cmath>

namespace narv::platform {

struct Point {
  double x, y;
};

// Calls f(y, x1, x2) for every row y of [0, rows) the polygon covers, with
// [x1, x2) the pixels of that row whose centres lie inside (not clipped on
// x). The corners go round the polygon in either order.
template <class F>
void ForConvexSpans(const Point* p, int n, int rows, F&& f) {
  double top = p[0].y, bottom = p[0].y;
  for (int i = 1; i < n; ++i) {
    top = std::min(top, p[i].y);
    bottom = std::max(bottom, p[i].y);
  }
  if (!(top == top) || !(bottom == bottom)) return;  // not a number
  const int y1 = static_cast<int>(std::clamp(std::ceil(top - 0.5), -1.0, static_cast<double>(rows)));
  const int y2 = static_cast<int>(std::clamp(std::ceil(bottom - 0.5), -1.0, static_cast<double>(rows)));
  for (int y = std::max(y1, 0); y < y2; ++y) {
    const double yc = y + 0.5;
    double lo = INFINITY, hi = -INFINITY;
    for (int i = 0; i < n; ++i) {
      const Point& a = p[i];
      const Point& b = p[(i + 1) % n];
      if (yc < std::min(a.y, b.y) || yc >= std::max(a.y, b.y)) continue;
      const double x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    // Far outside any target the span is pulled in, so it stays an int.
    constexpr double kFar = 1 << 30;
    lo = std::clamp(lo, -kFar, kFar);
    hi = std::clamp(hi, -kFar, kFar);
    if (lo < hi) f(y, static_cast<int>(std::ceil(lo - 0.5)), static_cast<int>(std::ceil(hi - 0.5)));
  }
}

}  // namespace narv::platform

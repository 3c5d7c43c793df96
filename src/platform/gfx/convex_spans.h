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

// One edge of a polygon for the row walk: it crosses rows [first, end), at
// x = ax + (y + 0.5 - ay) * dx / dy.
struct ConvexEdge {
  double ax, ay, dx, dy;
  int first, end;
};
// The covered pixels [x1, x2) of one row, when ok.
struct ConvexRow {
  int x1, x2;
  bool ok;
};
// The rows y .. y + count - 1 of the polygon with these edges, four rows a
// register where the processor allows, with the same arithmetic per row.
void CrossRows(const ConvexEdge* edges, int m, int y, int count, ConvexRow* out);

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
  const int from = std::max(y1, 0);
  if (from >= y2) return;
  // The first row of [from, y2] whose centre lies at or below v; y2 when
  // none does. The centres are exact doubles, so the comparisons are the
  // ones a per-row test would make.
  const auto rowAt = [from, y2](double v) {
    if (from + 0.5 >= v) return from;
    if (!(y2 - 0.5 >= v)) return y2;
    int c = static_cast<int>(std::ceil(v - 0.5));
    while (c > from && c - 0.5 >= v) --c;
    while (c < y2 && c + 0.5 < v) ++c;
    return c;
  };
  // Each edge with the rows whose centres it crosses (from its upper end,
  // included, to its lower end, not), found once rather than per row. An
  // edge with a coordinate that is not a number gives no crossing.
  constexpr int kMaxEdges = 8;
  ConvexEdge edges[kMaxEdges];
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const Point& a = p[i];
    const Point& b = p[i + 1 == n ? 0 : i + 1];
    const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
    if (!(lo <= hi)) continue;
    const int first = rowAt(lo), end = rowAt(hi);
    if (first >= end) continue;
    if (m == kMaxEdges) {
      m = -1;  // more edges than kept: every edge is tested on every row
      break;
    }
    edges[m++] = {a.x, a.y, b.x - a.x, b.y - a.y, first, end};
  }
  // Rows in batches, one call of f per covered row.
  constexpr int kBatch = 64;
  ConvexRow batch[kBatch];
  for (int y = from; y < y2; y += kBatch) {
    const int count = std::min(kBatch, y2 - y);
    if (m >= 0) {
      CrossRows(edges, m, y, count, batch);
    } else {
      for (int k = 0; k < count; ++k) {
        const double yc = y + k + 0.5;
        double lo = INFINITY, hi = -INFINITY;
        for (int i = 0; i < n; ++i) {
          const Point& a = p[i];
          const Point& b = p[i + 1 == n ? 0 : i + 1];
          if (yc < std::min(a.y, b.y) || yc >= std::max(a.y, b.y)) continue;
          const double x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
        // Far outside any target the span is pulled in, so it stays an int.
        constexpr double kFar = 1 << 30;
        lo = std::clamp(lo, -kFar, kFar);
        hi = std::clamp(hi, -kFar, kFar);
        batch[k] = {static_cast<int>(std::ceil(lo - 0.5)), static_cast<int>(std::ceil(hi - 0.5)), lo < hi};
      }
    }
    for (int k = 0; k < count; ++k) {
      if (batch[k].ok) f(y + k, batch[k].x1, batch[k].x2);
    }
  }
}

}  // namespace narv::platform

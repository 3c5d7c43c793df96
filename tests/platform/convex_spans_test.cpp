// The rows and spans of convex polygons under the pixel-centre rule: shapes
// whose corners sit exactly on pixel centres, clipping to the rows, values
// that are not numbers, and random polygons against a row-by-row reading of
// the rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/gfx/convex_spans.h"

namespace narv::test {
namespace {

using platform::Point;

struct Span {
  int y, x1, x2;
  bool operator==(const Span& o) const { return y == o.y && x1 == o.x1 && x2 == o.x2; }
};

std::vector<Span> SpansOf(const std::vector<Point>& p, int rows) {
  std::vector<Span> out;
  platform::ForConvexSpans(p.data(), static_cast<int>(p.size()), rows, [&](int y, int x1, int x2) {
    if (x1 < x2) out.push_back({y, x1, x2});
  });
  return out;
}

std::string Text(const std::vector<Span>& spans) {
  std::string s;
  for (const Span& sp : spans) {
    s += "(" + std::to_string(sp.y) + ": " + std::to_string(sp.x1) + ".." + std::to_string(sp.x2) + ") ";
  }
  return s;
}

// The rule read row by row: an edge crosses the row whose centre yc it
// spans from its upper end (included) to its lower end (not), at the x of
// the line through its ends; pixels whose centres lie from the leftmost
// crossing (included) to the rightmost (not) are covered.
std::vector<Span> ByRows(const std::vector<Point>& p, int rows) {
  std::vector<Span> out;
  const int n = static_cast<int>(p.size());
  for (int y = 0; y < rows; ++y) {
    const double yc = y + 0.5;
    double lo = INFINITY, hi = -INFINITY;
    for (int i = 0; i < n; ++i) {
      const Point a = p[i], b = p[(i + 1) % n];
      if (!(yc >= std::min(a.y, b.y) && yc < std::max(a.y, b.y))) continue;
      const double x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    if (!(lo < hi)) continue;
    constexpr double kFar = 1 << 30;  // where far spans are pulled in
    const int x1 = static_cast<int>(std::ceil(std::clamp(lo, -kFar, kFar) - 0.5));
    const int x2 = static_cast<int>(std::ceil(std::clamp(hi, -kFar, kFar) - 0.5));
    if (x1 < x2) out.push_back({y, x1, x2});
  }
  return out;
}

TEST(ConvexSpans, CornersOnPixelCentresFollowTheTopLeftRule) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<Point> corners;
    int rows;
    std::vector<Span> want;
  };
  const std::vector<Case> cases = {
      // Top and left edges on centres are inside, bottom and right ones not.
      {"box on centres", {{1, 1.5}, {5, 1.5}, {5, 3.5}, {1, 3.5}}, 10, {{1, 1, 5}, {2, 1, 5}}},
      {"box, other winding", {{1, 3.5}, {5, 3.5}, {5, 1.5}, {1, 1.5}}, 10, {{1, 1, 5}, {2, 1, 5}}},
      // The apex row meets the shape in a single point: no pixel.
      {"triangle with its apex on a centre",
       {{2.5, 0.5}, {6.5, 4.5}, {-1.5, 4.5}},
       10,
       {{1, 1, 3}, {2, 0, 4}, {3, -1, 5}}},
      {"diamond", {{3, 0}, {6, 3}, {3, 6}, {0, 3}}, 10,
       {{0, 2, 3}, {1, 1, 4}, {2, 0, 5}, {3, 0, 5}, {4, 1, 4}, {5, 2, 3}}},
      {"rows outside the target are left out", {{0, -5}, {4, -5}, {4, 30}, {0, 30}}, 3,
       {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}}},
      {"a shape below the target", {{0, 12}, {4, 12}, {4, 15}}, 10, {}},
      {"thinner than a row between centres", {{0, 2.6}, {9, 2.6}, {9, 3.4}, {0, 3.4}}, 10, {}},
      {"flat on one row", {{0, 2.5}, {9, 2.5}, {4, 2.5}}, 10, {}},
      // Its two edges cross nothing, and the one left edge alone spans no
      // pixel.
      {"a corner that is not a number", {{0, 0}, {4, nan}, {4, 4}, {0, 4}}, 10, {}},
      {"far outside on x", {{-1e12, 0}, {1e12, 0}, {1e12, 2}, {-1e12, 2}}, 5,
       {{0, -(1 << 30), 1 << 30}, {1, -(1 << 30), 1 << 30}}},
  };
  for (const Case& c : cases) {
    std::vector<Span> want;
    for (const Span& s : c.want) {
      if (s.x1 < s.x2) want.push_back(s);
    }
    EXPECT_EQ(Text(SpansOf(c.corners, c.rows)), Text(want)) << c.what;
  }
}

TEST(ConvexSpans, RandomPolygonsMatchTheRuleReadRowByRow) {
  uint32_t seed = 17;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // Corners on a quarter-pixel grid land on centres and edges often;
  // turned rectangles and triangles are the shapes drawn, and polygons of
  // many corners the general case.
  const auto grid = [&] { return static_cast<double>(static_cast<int>(next() % 240) - 40) / 4; };
  for (int i = 0; i < 3000; ++i) {
    std::vector<Point> p;
    if (i % 3 == 0) {
      p = {{grid(), grid()}, {grid(), grid()}, {grid(), grid()}};
    } else if (i % 10 == 1) {
      // More corners than the walk keeps edges for.
      const int corners = 9 + static_cast<int>(next() % 8);
      const double cx = grid(), cy = grid(), r = 1 + next() % 300 / 10.0;
      for (int k = 0; k < corners; ++k) {
        const double a = k * 6.283185307179586 / corners;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
      }
    } else {
      const double cx = grid() * 2, cy = grid(), angle = (next() % 36000) / 36000.0 * 6.283185307179586;
      const double w = 1 + next() % 400 / 10.0, h = 1 + next() % 400 / 10.0;
      const double c = std::cos(angle), s = std::sin(angle);
      const double corners[4][2] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
      for (const auto& [u, v] : corners) p.push_back({cx + c * u / 2 - s * v / 2, cy + s * u / 2 + c * v / 2});
    }
    const int rows = 1 + static_cast<int>(next() % 60);
    EXPECT_EQ(Text(SpansOf(p, rows)), Text(ByRows(p, rows))) << "polygon " << i;
  }
}

}  // namespace
}  // namespace narv::test

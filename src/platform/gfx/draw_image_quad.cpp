// The image draws that map an image onto four free corners or repeat it
// over a box.
#include <cmath>

#include "platform/dx.h"
#include "platform/gfx/compositor.h"

using namespace narv::platform;

namespace {
// Source points (u0, v0), (u1, v1), (u2, v2) of the image land on the
// target corners p0, p1, p2; the pixels drawn are those of that triangle.
int DrawTriangle(const ImageRecord* r, double u0, double v0, double u1, double v1, double u2, double v2, Point p0,
                 Point p1, Point p2, int trans) {
  // Solve the affine map from the two source edges to the target edges.
  const double su1 = u1 - u0, sv1 = v1 - v0, su2 = u2 - u0, sv2 = v2 - v0;
  const double det = su1 * sv2 - su2 * sv1;
  if (det == 0) return 0;
  const double ex1 = p1.x - p0.x, ey1 = p1.y - p0.y, ex2 = p2.x - p0.x, ey2 = p2.y - p0.y;
  PlacedImageDraw d;
  d.image = r;
  d.sw = r->w;
  d.sh = r->h;
  d.a = (ex1 * sv2 - ex2 * sv1) / det;
  d.b = (ex2 * su1 - ex1 * su2) / det;
  d.c = (ey1 * sv2 - ey2 * sv1) / det;
  d.d = (ey2 * su1 - ey1 * su2) / det;
  d.tx = p0.x - d.a * u0 - d.b * v0;
  d.ty = p0.y - d.c * u0 - d.d * v0;
  d.useAlpha = trans != 0;
  const Point tri[3] = {p0, p1, p2};
  d.shape = tri;
  d.shapeCorners = 3;
  return DrawImagePlaced(d);
}
}  // namespace

int DxDrawImageQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int img,
                     int trans) noexcept {
  const ImageRecord* r = Images().Get(img);
  if (!r) return -1;
  try {
    const double w = r->w, h = r->h;
    const Point tl{x1, y1}, tr{x2, y2}, br{x3, y3}, bl{x4, y4};
    const int a = DrawTriangle(r, 0, 0, w, 0, 0, h, tl, tr, bl, trans);
    const int b = DrawTriangle(r, w, 0, w, h, 0, h, tr, br, bl, trans);
    return a < 0 || b < 0 ? -1 : 0;
  } catch (...) {
    return -1;
  }
}

int DxDrawImageTiled(int x1, int y1, int x2, int y2, int ox, int oy, double scale, double angle, int img,
                     int trans) noexcept {
  const ImageRecord* r = Images().Get(img);
  if (!r) return -1;
  if (x1 == x2 || y1 == y2 || scale == 0) return 0;
  try {
    const double cx = (static_cast<double>(x1) + x2) / 2, cy = (static_cast<double>(y1) + y2) / 2;
    const double cs = std::cos(angle), sn = std::sin(angle);
    const auto turn = [&](double x, double y) {
      return Point{cx + cs * (x - cx) - sn * (y - cy), cy + sn * (x - cx) + cs * (y - cy)};
    };
    const Point box[4] = {turn(x1, y1), turn(x2, y1), turn(x2, y2), turn(x1, y2)};
    const Point origin = turn(x1 + ox * scale, y1 + oy * scale);
    PlacedImageDraw d;
    d.image = r;
    d.sw = r->w;
    d.sh = r->h;
    d.a = cs * scale;
    d.b = -sn * scale;
    d.c = sn * scale;
    d.d = cs * scale;
    d.tx = origin.x;
    d.ty = origin.y;
    d.useAlpha = trans != 0;
    d.shape = box;
    d.shapeCorners = 4;
    d.repeat = true;
    return DrawImagePlaced(d);
  } catch (...) {
    return -1;
  }
}

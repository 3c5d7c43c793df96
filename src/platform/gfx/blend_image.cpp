// Rule images and the wipe drawn through them: a rule image is a grey
// picture whose brightness says when each pixel of a wiped image vanishes.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/dx.h"
#include "platform/gfx/compositor.h"
#include "platform/gfx/image_decoders.h"
#include "platform/gfx/images.h"

using namespace narv::platform;

namespace {

// The grey level of a premultiplied pixel (a transparent pixel reads 0).
uint32_t Luminance(uint32_t p) {
  const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return (r * 299 + g * 587 + b * 114 + 500) / 1000;
}

// The rule level under pixel (x, y) of a w x h image: the rule is stretched
// over the image when their sizes differ.
uint32_t RuleLevel(const ImageRecord& rule, int x, int y, int w, int h) {
  const int rx = static_cast<int>(static_cast<int64_t>(x) * rule.w / w);
  const int ry = static_cast<int>(static_cast<int64_t>(y) * rule.h / h);
  return rule.buffer->Row(rule.y + ry)[rule.x + rx] & 0xFF;
}

}  // namespace

int DxLoadBlendImageFile(const char* path) noexcept {
  try {
    if (!path || !*path) return -1;
    const std::shared_ptr<PixelBuffer> decoded = DecodeImageFile(path);
    if (!decoded) return -1;
    std::shared_ptr<PixelBuffer> grey = PixelBuffer::Create(decoded->Width(), decoded->Height(), false);
    if (!grey) return -1;
    for (int y = 0; y < grey->Height(); ++y) {
      const uint32_t* from = decoded->Row(y);
      uint32_t* to = grey->Row(y);
      for (int x = 0; x < grey->Width(); ++x) {
        const uint32_t v = Luminance(from[x]);
        to[x] = 0xFF000000u | (v << 16) | (v << 8) | v;
      }
    }
    return AddWholeImage(std::move(grey), path);
  } catch (...) {
    return -1;
  }
}

int DxDrawBlendImage(int x, int y, int img, int trans, int rule, int border, int range) noexcept {
  try {
    const ImageRecord* r = Images().Get(img);
    const ImageRecord* q = Images().Get(rule);
    if (!r || !r->buffer || !q || !q->buffer || r->w <= 0 || r->h <= 0 || q->w <= 0 || q->h <= 0) return -1;
    if (BackBufferDrawLeftOut()) return 0;
    border = std::clamp(border, 0, 255);
    range = std::clamp(range, 1, 255);
    // Pixels whose rule level lies above the threshold stay, with a soft
    // edge `range` levels wide; border 0 keeps every pixel, 255 none.
    const int threshold = border * (256 + range) / 255 - range;
    std::shared_ptr<PixelBuffer> wiped = PixelBuffer::Create(r->w, r->h, true);
    if (!wiped) return -1;
    for (int py = 0; py < r->h; ++py) {
      const uint32_t* from = r->buffer->Row(r->y + py) + r->x;
      uint32_t* to = wiped->Row(py);
      for (int px = 0; px < r->w; ++px) {
        const int level = static_cast<int>(RuleLevel(*q, px, py, r->w, r->h));
        const uint32_t cover = static_cast<uint32_t>(std::clamp((level - threshold) * 255 / range, 0, 255));
        uint32_t p = from[px];
        if (trans == 0 || !r->buffer->HasAlpha()) p |= 0xFF000000u;
        const uint32_t a = Div255(((p >> 24) & 0xFF) * cover), cr = Div255(((p >> 16) & 0xFF) * cover);
        const uint32_t cg = Div255(((p >> 8) & 0xFF) * cover), cb = Div255((p & 0xFF) * cover);
        to[px] = (a << 24) | (cr << 16) | (cg << 8) | cb;
      }
    }
    ImageRecord view;
    view.buffer = wiped;
    view.w = r->w;
    view.h = r->h;
    ImageDraw d;
    d.image = &view;
    d.sw = r->w;
    d.sh = r->h;
    d.x1 = x;
    d.y1 = y;
    d.x2 = static_cast<double>(x) + r->w;
    d.y2 = static_cast<double>(y) + r->h;
    d.useAlpha = true;
    return DrawImage(d);
  } catch (...) {
    return -1;
  }
}

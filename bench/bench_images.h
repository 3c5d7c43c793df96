// Test images for the drawing benchmarks, filled in place.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "platform/testing.h"

namespace narv::bench {

enum class Content { kSprites, kPartialEverywhere };

// kSprites: a sheet of 32x32 cells, each a disc with a soft one-pixel rim on
// a transparent ground, as character and tile sheets are. kPartialEverywhere:
// no pixel fully opaque or transparent, the worst case for the blend.
inline uint32_t AlphaAt(int x, int y, Content content) {
  if (content == Content::kPartialEverywhere) return 1 + (x + y) % 254;
  const int dx = x % 32 - 16, dy = y % 32 - 16;
  const int d2 = dx * dx + dy * dy;
  return d2 <= 13 * 13 ? 255 : d2 <= 14 * 14 ? 128 : 0;
}

inline int StartWithImage(int w, int h, bool alpha, Content content = Content::kSprites) {
  setenv("NARV_BACKEND", "headless", 1);
  PlatformTest_Reset();
  DxSetGraphMode(640, 480, 32, 60);
  DxInit();
  const int img = DxCreateScreenImage(w, h, alpha ? 1 : 0);
  auto* rec = narv::platform::Images().Get(img);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = rec->buffer->Row(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t a = alpha ? AlphaAt(x, y, content) : 255;
      const uint32_t c = (x * 7 % 256) * a / 255;
      row[x] = a << 24 | c << 16 | ((y * 3 % 256) * a / 255) << 8 | (c / 2);
    }
  }
  return img;
}

}  // namespace narv::bench

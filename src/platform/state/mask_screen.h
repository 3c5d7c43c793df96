// The mask layer as the platform's state holds it: one screen-sized layer of
// pass and block values. The mask images and the masked draws are gfx's
// (gfx/masking.h).
#pragma once

#include <cstdint>

#include "platform/core/zero_pages.h"

namespace narv::platform {

// The one place the polarity lives: a fresh or cleared layer (all 0) never
// hides anything, and the bright pixels of a mask image are 1.
constexpr uint8_t kMaskBlocks = 1;

// A layer of w x h values, 0 or 1, row by row.
struct MaskBits {
  int w = 0, h = 0;
  // Zero pages, so a layer nothing was drawn into costs no writes.
  ZeroedBytes bits;
  uint8_t At(int x, int y) const { return bits[static_cast<size_t>(y) * w + x]; }
};

// The layer itself, aligned with the top-left corner of whatever is drawn
// on; it lives in the platform's state.
struct MaskScreen {
  bool exists = false;
  MaskBits layer;
};

}  // namespace narv::platform

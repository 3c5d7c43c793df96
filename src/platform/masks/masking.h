// The mask layer: one screen-sized layer of pass and block values, and the
// mask images drawn into it. While masking is on and the layer exists,
// every draw leaves the pixels the layer blocks as they were.
#pragma once

#include <cstdint>

#include "platform/core/handles.h"
#include "platform/core/zero_pages.h"

namespace narv::platform {

class PixelBuffer;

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

constexpr int kMaskCapacity = 4096;
HandleTable<MaskBits>& Masks();

// A simulated hard device reset: the layer is gone and every mask handle is
// stale.
void LoseMasksForReset();

// Brackets one draw into the current target. Unless masking is on and the
// layer exists it does nothing; then every rectangle the draw reports
// (MarkDrawn) is kept before it is written, and on leaving the kept pixels
// go back where the layer blocks. Nested brackets leave it to the outer one.
class MaskedDraw {
 public:
  MaskedDraw();
  ~MaskedDraw();
  MaskedDraw(const MaskedDraw&) = delete;
  MaskedDraw& operator=(const MaskedDraw&) = delete;

 private:
  bool owner_ = false;
};

// Called with every rectangle a draw is about to write (buffer
// coordinates); keeps its pixels while a masked draw is open.
void KeepUnderMask(const PixelBuffer* buffer, int x1, int y1, int x2, int y2);

}  // namespace narv::platform

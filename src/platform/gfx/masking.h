// The mask images drawn into the mask layer (state/mask_screen.h), and the
// masked draws: while masking is on and the layer exists, every draw leaves
// the pixels the layer blocks as they were.
#pragma once

#include "platform/core/handles.h"
#include "platform/state/mask_screen.h"

namespace narv::platform {

class PixelBuffer;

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

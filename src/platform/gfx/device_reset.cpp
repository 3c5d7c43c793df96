// What a simulated hard device reset does to images: every image loaded
// from a file or from memory gets a magenta pattern, so a test sees which
// images the restore routine failed to load again. Drawable images keep
// their pixels, as render targets do on a real device.
#include "platform/gfx/images.h"

namespace narv::platform {

void SpoilLoadedImagesForReset() {
  Images().ForEach([](int, ImageRecord& rec) {
    if (rec.drawable || rec.parent != 0 || !rec.buffer) return;
    for (int y = 0; y < rec.buffer->Height(); ++y) {
      uint32_t* row = rec.buffer->Row(y);
      for (int x = 0; x < rec.buffer->Width(); ++x) row[x] = ((x ^ y) & 4) ? 0xFFFF00FFu : 0xFF000000u;
    }
  });
}

}  // namespace narv::platform

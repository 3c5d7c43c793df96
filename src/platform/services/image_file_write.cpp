// An image saved as a PNG through the atomic file write.
#include <cstdint>
#include <vector>

#include "platform/dx_images.h"
#include "platform/gfx/images.h"
#include "platform/gfx/png_writer.h"
#include "platform/services_write.h"

using namespace narv::platform;

// The image is encoded fully in memory before the path is used, so a missing image or a failed
// encode never reaches the file write. Each failure, a thrown exception included, comes back as
// -1.
int DxSaveImageToPngAtomic(const char* path, int img, int level) noexcept {
  try {
    const ImageRecord* rec = Images().Get(img);
    if (!rec || !rec->buffer || !path) return -1;
    std::vector<uint8_t> bytes;
    if (!EncodePng(*rec->buffer, rec->x, rec->y, rec->w, rec->h, level, &bytes)) return -1;
    return SvcWriteFileAtomic(path, bytes.data(), bytes.size()) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

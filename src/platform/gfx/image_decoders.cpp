/*
 * Picks a decoder by the data's leading bytes rather than by any file name, then premultiplies the
 * decoded pixels in place. TIFF results skip that last step and are returned just as their decoder
 * gives them.
 */
#include "platform/gfx/image_decoders.h"

#include <algorithm>
#include <cstring>

namespace narv::platform {

size_t ByteCursor::Read(void* out, size_t len) {
  // Testing pos first keeps the unsigned n - pos from wrapping. With n = 10, pos = 8 and len = 4,
  // this takes 2.
  const size_t take = pos >= n ? 0 : std::min(len, n - pos);
  if (take) std::memcpy(out, p + pos, take);
  pos += take;
  return take;
}

ImageFormat SniffImageFormat(const uint8_t* p, size_t n) {
  auto starts = [&](const char* sig, size_t len) { return n >= len && std::memcmp(p, sig, len) == 0; };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return ImageFormat::kPng;
  if (starts("\xFF\xD8\xFF", 3)) return ImageFormat::kJpeg;
  // The explicit length 4 makes the zero byte part of the match.
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return ImageFormat::kTiff;
  if (starts("BM", 2)) return ImageFormat::kBmp;
  if (starts("OggS", 4)) return ImageFormat::kOgg;
  return ImageFormat::kUnknown;
}

void Premultiply(PixelBuffer& b) {
  if (!b.HasAlpha()) return;
  uint32_t* px = b.Data();
  // Pixels are walked as one run, so rows must follow each other without padding.
  const size_t count = static_cast<size_t>(b.Width()) * b.Height();
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = px[i];
    const uint32_t a = p >> 24;
    if (a == 255) continue;
    if (a == 0) {
      px[i] = 0;
      continue;
    }
    // Adding 127 rounds to nearest: 201 at alpha 128 gives 25855 / 255 = 101. A second pass would
    // darken the pixel again.
    const uint32_t r = (((p >> 16) & 0xFF) * a + 127) / 255;
    const uint32_t g = (((p >> 8) & 0xFF) * a + 127) / 255;
    const uint32_t bl = ((p & 0xFF) * a + 127) / 255;
    px[i] = (a << 24) | (r << 16) | (g << 8) | bl;
  }
}

std::shared_ptr<PixelBuffer> DecodeImage(const uint8_t* p, size_t n) {
  if (!p || n == 0) return nullptr;
  std::shared_ptr<PixelBuffer> b;
  switch (SniffImageFormat(p, n)) {
    case ImageFormat::kPng: b = DecodePng(p, n); break;
    case ImageFormat::kJpeg: b = DecodeJpeg(p, n); break;
    case ImageFormat::kTiff: return DecodeTiff(p, n);
    case ImageFormat::kBmp: b = DecodeBmp(p, n); break;
    default: return nullptr;
  }
  if (b) Premultiply(*b);
  return b;
}

}  // namespace narv::platform

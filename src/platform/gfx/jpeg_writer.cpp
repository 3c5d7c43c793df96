// The screen saved as a JPEG file.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <vector>

#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "platform/gfx/jpeg_errors.h"
#include "platform/services_write.h"

namespace narv::platform {
namespace {
// Kept free of objects with destructors: libjpeg reports errors by longjmp.
// The compressed bytes land in *out (malloc'd by libjpeg, freed by the
// caller), also when compression failed part way.
bool Compress(jpeg_compress_struct* cinfo, JpegErrorManager* err, unsigned char** out, unsigned long* size, int w,
              int h, int quality, bool sample2x1, unsigned char* rgb) {
  // An error in a libjpeg call below jumps back here with a non-zero value. The setjmp has to sit
  // in this function, because its frame must still be active when the jump happens.
  if (setjmp(err->jump)) return false;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, out, size);
  cinfo->image_width = static_cast<JDIMENSION>(w);
  cinfo->image_height = static_cast<JDIMENSION>(h);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  // Needs the input colour space set above, and must come before the quality and sampling lines,
  // whose values it would overwrite.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, std::clamp(quality, 1, 100), TRUE);
  // Component 0 is brightness, 1 and 2 are colour. A factor of 2 against their 1 stores colour at
  // half the horizontal resolution; 1 keeps it full.
  cinfo->comp_info[0].h_samp_factor = sample2x1 ? 2 : 1;
  cinfo->comp_info[0].v_samp_factor = 1;
  for (int c = 1; c < 3; ++c) cinfo->comp_info[c].h_samp_factor = cinfo->comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    // libjpeg advances next_scanline itself, so it serves as both loop counter and row index.
    JSAMPROW row = rgb + static_cast<size_t>(cinfo->next_scanline) * w * 3;
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

// The pixels of the rectangle as straight RGB rows.
std::vector<unsigned char> RgbRows(const Surface& s, int x1, int y1, int w, int h) {
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  const bool alpha = s.buffer->HasAlpha();
  unsigned char* out = rgb.data();
  for (int j = 0; j < h; ++j) {
    const uint32_t* src = s.buffer->Row(s.y + y1 + j) + s.x + x1;
    for (int i = 0; i < w; ++i) {
      const uint32_t p = src[i];
      uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Drawable images with alpha keep their colour premultiplied.
      if (alpha && a < 255) {
        // Alpha 0 leaves no colour to recover and would divide by zero, so the pixel becomes
        // black.
        if (a == 0) {
          r = g = b = 0;
        } else {
          // Undoes the premultiplying with rounding: 64 at alpha 128 gives (16320 + 64) / 128 =
          // 128. The limit catches a channel larger than its alpha: 200 at alpha 100 would give
          // 510.
          r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
          g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
          b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
        }
      }
      *out++ = static_cast<unsigned char>(r);
      *out++ = static_cast<unsigned char>(g);
      *out++ = static_cast<unsigned char>(b);
    }
  }
  return rgb;
}
}  // namespace
}  // namespace narv::platform

int DxSaveScreenToFile(int x1, int y1, int x2, int y2, const char* path, int quality, int sample2x1) noexcept {
  using namespace narv::platform;
  try {
    const Surface s = CurrentTarget();
    if (!s || !path || !*path) return -1;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, s.w);
    y2 = std::min(y2, s.h);
    if (x1 >= x2 || y1 >= y2) return -1;
    const int w = x2 - x1, h = y2 - y1;
    // Built before compression starts, so the vector belongs to this frame and an error jump
    // inside Compress does not skip its destructor.
    std::vector<unsigned char> rgb = RgbRows(s, x1, y1, w, h);
    jpeg_compress_struct cinfo{};
    JpegErrorManager err{};
    cinfo.err = UseJpegErrors(&err);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const bool ok = Compress(&cinfo, &err, &bytes, &size, w, h, quality, sample2x1 != 0, rgb.data());
    // Runs after success and failure alike. The output bytes are not part of what it releases, so
    // they can still be written and are freed separately.
    jpeg_destroy_compress(&cinfo);
    const bool written = ok && bytes && SvcWriteFileAtomic(path, bytes, size);
    std::free(bytes);
    return written ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

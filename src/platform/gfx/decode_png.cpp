/*
 * Decodes a PNG in memory into four bytes a pixel, whatever the file's colour type and depth.
 * libpng pulls its input from a byte cursor through a callback. The header step sets up the
 * conversions and reports the size, the buffer is created from that, and the row step writes into
 * it. Both steps turn a libpng error into false, and the caller then frees the library's state in
 * one place.
 */
#include <png.h>

#include <vector>

#include "platform/gfx/image_decoders.h"

namespace narv::platform {
namespace {
void ReadFromMemory(png_structp png, png_bytep out, png_size_t len) {
  // png_error does not return: it jumps back into whichever step is running, which then fails.
  if (static_cast<ByteCursor*>(png_get_io_ptr(png))->Read(out, len) != len) png_error(png, "truncated");
}

// These two are kept free of objects with destructors: libpng reports
// errors by longjmp.
bool ReadHeader(png_structp png, png_infop info, int* w, int* h, bool* alpha) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  *alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // Images with alpha already have a fourth byte; the others get an opaque one here, so both kinds
  // fill the same row size.
  if (!*alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // The conversions must all be requested before this call, which updates the row size tested
  // below.
  png_read_update_info(png, info);
  *w = static_cast<int>(png_get_image_width(png, info));
  *h = static_cast<int>(png_get_image_height(png, info));
  return png_get_rowbytes(png, info) == static_cast<size_t>(*w) * 4;
}

bool ReadRows(png_structp png, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

void Quiet(png_structp, png_const_charp) {}
}  // namespace

std::shared_ptr<PixelBuffer> DecodePng(const uint8_t* p, size_t n) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &Quiet);
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  // Set before the header is read, so an oversized picture fails there and no buffer is created
  // for it.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  ByteCursor reader{p, n, 0};
  png_set_read_fn(png, &reader, &ReadFromMemory);
  std::shared_ptr<PixelBuffer> out;
  int w = 0, h = 0;
  bool alpha = false;
  if (ReadHeader(png, info, &w, &h, &alpha)) {
    out = PixelBuffer::Create(w, h, alpha);
    if (out) {
      std::vector<png_bytep> rows(h);
      for (int y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(out->Row(y));
      // A picture that breaks off part way is dropped whole rather than returned half filled.
      if (!ReadRows(png, rows.data())) out.reset();
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

}  // namespace narv::platform

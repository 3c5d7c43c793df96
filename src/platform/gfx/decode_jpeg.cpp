/*
 * Decodes a JPEG held in memory straight into the rows of a new buffer without alpha. The header
 * step starts the decompressor and reports the size, the buffer is created from it, and the row
 * step fills it. Each step sets the shared jump buffer again, because a longjmp may only land in a
 * function that has not returned.
 */
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "platform/gfx/image_decoders.h"
#include "platform/gfx/jpeg_errors.h"

namespace narv::platform {
namespace {
// Kept free of objects with destructors: errors arrive by longjmp.
bool ReadHeader(jpeg_decompress_struct* cinfo, JpegErrorManager* err, int* w, int* h) {
  if (setjmp(err->jump)) return false;
  jpeg_read_header(cinfo, TRUE);
  // CMYK files would need a colour conversion libjpeg does not offer.
  if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) return false;
  // Must be set between reading the header and starting, since the start fixes the output format.
  cinfo->out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(cinfo);
  *w = static_cast<int>(cinfo->output_width);
  *h = static_cast<int>(cinfo->output_height);
  return cinfo->output_components == 4;
}

bool ReadRows(jpeg_decompress_struct* cinfo, JpegErrorManager* err, JSAMPROW* rows) {
  if (setjmp(err->jump)) return false;
  while (cinfo->output_scanline < cinfo->output_height) {
    // One call may deliver fewer rows than asked for, so the loop goes on from the scanline count
    // the library keeps.
    jpeg_read_scanlines(cinfo, rows + cinfo->output_scanline, cinfo->output_height - cinfo->output_scanline);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}
}  // namespace

std::shared_ptr<PixelBuffer> DecodeJpeg(const uint8_t* p, size_t n) {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err{};
  cinfo.err = UseJpegErrors(&err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, p, static_cast<unsigned long>(n));
  std::shared_ptr<PixelBuffer> out;
  int w = 0, h = 0;
  if (ReadHeader(&cinfo, &err, &w, &h)) {
    out = PixelBuffer::Create(w, h, false);
    if (out) {
      // The row pointers live here rather than in the row step, where a longjmp would skip their
      // destructor.
      std::vector<JSAMPROW> rows(h);
      for (int y = 0; y < h; ++y) rows[y] = reinterpret_cast<JSAMPROW>(out->Row(y));
      if (!ReadRows(&cinfo, &err, rows.data())) out.reset();
    }
  }
  jpeg_destroy_decompress(&cinfo);
  return out;
}

}  // namespace narv::platform

/*
 * Turns a rectangle of a pixel buffer into an 8-bit PNG, in a file or in a byte vector. Both
 * public functions first unpack the rectangle into a block of plain bytes with one pointer per
 * row, then pass those pointers to a shared libpng routine. The block belongs to the public
 * function, so it outlives a libpng error jump and is freed on the normal return.
 */
#include "platform/gfx/png_writer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace narv::platform {
namespace {
struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

extern "C" void AppendToVector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Passing a null flush callback would make libpng use its own, which treats the io pointer as a
// FILE; here it is a vector.
extern "C" void NoFlush(png_structp) {}

// Kept free of objects with destructors: libpng reports errors by longjmp.
// Writes to the file, or appends to the vector when there is no file.
bool WriteRows(std::FILE* f, std::vector<uint8_t>* memory, int w, int h, bool alpha, int level, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in any later call lands here a second time with a nonzero value, so this one
  // branch cleans up for all of them.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  if (f) {
    png_init_io(png, f);
  } else {
    png_set_write_fn(png, memory, &AppendToVector, &NoFlush);
  }
  png_set_compression_level(png, std::clamp(level, 0, 9));
  png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The rectangle as 8-bit rows; false when it does not lie in the buffer.
bool BuildRows(const PixelBuffer& buf, int x, int y, int w, int h, std::vector<png_byte>* data,
               std::vector<png_bytep>* rows) {
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > buf.Width() || y + h > buf.Height()) return false;
  const bool alpha = buf.HasAlpha();
  const int channels = alpha ? 4 : 3;
  // Sized once up front: the row pointers point into this block, so it must not be resized
  // afterwards.
  data->assign(static_cast<size_t>(w) * h * channels, 0);
  rows->assign(h, nullptr);
  for (int j = 0; j < h; ++j) {
    const uint32_t* src = buf.Row(y + j) + x;
    png_byte* out = data->data() + static_cast<size_t>(j) * w * channels;
    (*rows)[j] = out;
    for (int i = 0; i < w; ++i) {
      const uint32_t p = src[i];
      uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (alpha) {
        // Fully clear pixels are written as black, which also keeps the divisions below from
        // dividing by zero.
        if (a == 0) {
          r = g = b = 0;
        } else if (a < 255) {
          // Undoes premultiplication, rounding to nearest: r 64 at a 128 gives (16320 + 64) / 128
          // = 128. The cap matters when a colour exceeds its alpha.
          r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
          g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
          b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
        }
      }
      *out++ = static_cast<png_byte>(r);
      *out++ = static_cast<png_byte>(g);
      *out++ = static_cast<png_byte>(b);
      if (alpha) *out++ = static_cast<png_byte>(a);
    }
  }
  return true;
}
}  // namespace

bool SavePng(const PixelBuffer& buf, int x, int y, int w, int h, const char* path, int level) {
  std::vector<png_byte> data;
  std::vector<png_bytep> rows;
  if (!path || !BuildRows(buf, x, y, w, h, &data, &rows)) return false;
  FileCloser file{std::fopen(path, "wb")};
  if (!file.f) return false;
  if (!WriteRows(file.f, nullptr, w, h, buf.HasAlpha(), level, rows.data())) return false;
  // Flushing here brings out write errors still held in the stdio buffer; the closer ignores what
  // fclose returns.
  return std::fflush(file.f) == 0;
}

bool EncodePng(const PixelBuffer& buf, int x, int y, int w, int h, int level, std::vector<uint8_t>* out) {
  std::vector<png_byte> data;
  std::vector<png_bytep> rows;
  if (!out || !BuildRows(buf, x, y, w, h, &data, &rows)) return false;
  out->clear();
  return WriteRows(nullptr, out, w, h, buf.HasAlpha(), level, rows.data());
}

}  // namespace narv::platform

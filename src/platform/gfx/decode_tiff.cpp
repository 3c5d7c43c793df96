/*
 * Decodes a TIFF in memory through libtiff's RGBA reader. Client callbacks let a byte cursor on
 * the stack take the place of a file. The reader writes its words directly into the new pixel
 * buffer, where a last pass reorders them in place.
 */
#include <tiffio.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/gfx/image_decoders.h"

namespace narv::platform {
namespace {
tsize_t Read(thandle_t h, tdata_t out, tsize_t len) {
  return len <= 0 ? 0 : static_cast<tsize_t>(static_cast<ByteCursor*>(h)->Read(out, static_cast<size_t>(len)));
}
tsize_t Write(thandle_t, tdata_t, tsize_t) { return 0; }
// The offset type is unsigned, so a backward step arrives wrapped and the addition wraps back:
// position 100 with offset -4 gives 96.
toff_t Seek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<ByteCursor*>(h);
  const toff_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->n : 0;
  f->pos = static_cast<size_t>(base + off);
  return f->pos;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<ByteCursor*>(h)->n; }
// Zero says that no mapping is available, so data comes through the read callback.
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}

struct TiffCloser {
  TIFF* t;
  ~TiffCloser() {
    if (t) TIFFClose(t);
  }
};
}  // namespace

std::shared_ptr<PixelBuffer> DecodeTiff(const uint8_t* p, size_t n) {
  static std::once_flag quiet;
  // The handlers are global to the process, so they are set once; null silences the library's
  // messages.
  std::call_once(quiet, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
  ByteCursor file{p, n, 0};
  // The cursor is declared before the handle and so outlives it, as closing may still use the
  // callbacks.
  TiffCloser tif{TIFFClientOpen("memory", "rm", &file, &Read, &Write, &Seek, &Close, &Size, &Map, &Unmap)};
  if (!tif.t) return nullptr;
  uint32_t w = 0, h = 0;
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  if (!TIFFGetField(tif.t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif.t, TIFFTAG_IMAGELENGTH, &h)) return nullptr;
  TIFFGetFieldDefaulted(tif.t, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  char why[1024];
  if (!TIFFRGBAImageOK(tif.t, why)) return nullptr;
  // The clamp keeps a huge size within int while leaving it one over the limit; a plain cast could
  // turn it negative.
  auto out = PixelBuffer::Create(static_cast<int>(std::min<uint32_t>(w, kMaxImageSide + 1)),
                                 static_cast<int>(std::min<uint32_t>(h, kMaxImageSide + 1)), extra > 0);
  if (!out) return nullptr;
  // libtiff hands out premultiplied ABGR words (red in the low byte).
  if (!TIFFReadRGBAImageOriented(tif.t, w, h, out->Data(), ORIENTATION_TOPLEFT, 0)) return nullptr;
  uint32_t* px = out->Data();
  const size_t count = static_cast<size_t>(w) * h;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t v = px[i];
    const uint32_t a = out->HasAlpha() ? TIFFGetA(v) : 255u;
    // Red and blue change places: 0xAABBGGRR becomes 0xAARRGGBB.
    px[i] = (a << 24) | (TIFFGetR(v) << 16) | (TIFFGetG(v) << 8) | TIFFGetB(v);
  }
  return out;
}

}  // namespace narv::platform

/*
 * Allocates zeroed pixels, from the heap or as zero pages, and lays pixman images over them
 * without copying. Make records which source was used, so that FreePixels releases the block the
 * matching way. The images only borrow the pixels, so the destructor drops them before the memory
 * goes.
 */
#include "platform/state/pixel_buffer.h"

#include <new>

#include "platform/core/zero_pages.h"

namespace narv::platform {

void FreePixels::operator()(uint32_t* p) const {
  if (zeroPagesBytes) {
    FreeZeroPages(p, zeroPagesBytes);
  } else {
    std::free(p);
  }
}

std::shared_ptr<PixelBuffer> PixelBuffer::Create(int w, int h, bool alpha) { return Make(w, h, alpha, false); }

std::shared_ptr<PixelBuffer> PixelBuffer::CreateUntouched(int w, int h, bool alpha) { return Make(w, h, alpha, true); }

std::shared_ptr<PixelBuffer> PixelBuffer::Make(int w, int h, bool alpha, bool zeroPages) {
  // The side limit caps a buffer at 16384 * 16384 * 4 bytes, 1 GiB, and keeps the stride within an
  // int.
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return nullptr;
  std::shared_ptr<PixelBuffer> b(new (std::nothrow) PixelBuffer());
  if (!b) return nullptr;
  const size_t bytes = static_cast<size_t>(w) * h * sizeof(uint32_t);
  if (zeroPages) {
    b->pixels_ = std::unique_ptr<uint32_t[], FreePixels>(static_cast<uint32_t*>(AllocateZeroPages(bytes)),
                                                         FreePixels{bytes});
  } else {
    b->pixels_.reset(static_cast<uint32_t*>(std::calloc(bytes, 1)));
  }
  if (!b->pixels_) return nullptr;
  b->w_ = w;
  b->h_ = h;
  b->alpha_ = alpha;
  b->image_ = pixman_image_create_bits(alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, w, h,
                                       b->pixels_.get(), w * 4);
  if (!b->image_) return nullptr;
  return b;
}

pixman_image_t* PixelBuffer::OpaqueImage() {
  if (!alpha_) return image_;
  // Made on first use and kept; if that fails, the caller gets the image with alpha.
  if (!opaque_) opaque_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, w_, h_, pixels_.get(), w_ * 4);
  return opaque_ ? opaque_ : image_;
}

PixelBuffer::~PixelBuffer() {
  if (opaque_) pixman_image_unref(opaque_);
  if (image_) pixman_image_unref(image_);
}

}  // namespace narv::platform

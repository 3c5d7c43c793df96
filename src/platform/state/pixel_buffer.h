// A reference-counted block of 32-bit pixels in one of pixman's native
// formats: premultiplied a8r8g8b8 when the pixels carry alpha, x8r8g8b8
// otherwise. Images, screens and the back buffer are all views of one.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace narv::platform {

// Frees a block of pixels: zeroPagesBytes 0 when it came from calloc.
struct FreePixels {
  size_t zeroPagesBytes = 0;
  void operator()(uint32_t* p) const;
};

class PixelBuffer {
 public:
  // nullptr when the size is out of range or memory runs out.
  static std::shared_ptr<PixelBuffer> Create(int w, int h, bool alpha);
  // The same, for a screen that may never be drawn into (a transition or
  // capture screen): its pixels are zero pages (core/zero_pages.h) that
  // cost nothing until written. Create's come from the heap, whose freed
  // memory the images decoded later reuse.
  static std::shared_ptr<PixelBuffer> CreateUntouched(int w, int h, bool alpha);
  ~PixelBuffer();
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  pixman_image_t* Image() const { return image_; }
  // The same pixels read as x8r8g8b8: alpha forced to 255, colour kept.
  pixman_image_t* OpaqueImage();
  int Width() const { return w_; }
  int Height() const { return h_; }
  bool HasAlpha() const { return alpha_; }
  uint32_t* Row(int y) const { return pixels_.get() + static_cast<size_t>(y) * w_; }
  uint32_t* Data() const { return pixels_.get(); }
  int StrideBytes() const { return w_ * 4; }

 private:
  PixelBuffer() = default;
  static std::shared_ptr<PixelBuffer> Make(int w, int h, bool alpha, bool zeroPages);
  int w_ = 0, h_ = 0;
  bool alpha_ = false;
  std::unique_ptr<uint32_t[], FreePixels> pixels_;
  pixman_image_t* image_ = nullptr;
  pixman_image_t* opaque_ = nullptr;
};

constexpr int kMaxImageSide = 16384;

}  // namespace narv::platform

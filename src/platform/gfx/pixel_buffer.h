// A reference-counted block of 32-bit pixels in one of pixman's native
// formats: premultiplied a8r8g8b8 when the pixels carry alpha, x8r8g8b8
// otherwise. Images, screens and the back buffer are all views of one.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace narv::platform {

class PixelBuffer {
 public:
  // nullptr when the size is out of range or memory runs out.
  static std::shared_ptr<PixelBuffer> Create(int w, int h, bool alpha);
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
  int w_ = 0, h_ = 0;
  bool alpha_ = false;
  struct FreePixels {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  // From calloc: a large block comes as fresh zero pages from the system,
  // so a screen that is never drawn (a transition or capture screen) costs
  // no writes.
  std::unique_ptr<uint32_t[], FreePixels> pixels_;
  pixman_image_t* image_ = nullptr;
  pixman_image_t* opaque_ = nullptr;
};

constexpr int kMaxImageSide = 16384;

}  // namespace narv::platform

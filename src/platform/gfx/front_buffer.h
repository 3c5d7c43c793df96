// The front buffer: the last presented frame. A flip that shows nothing
// (the headless backend) only notes which back buffer the frame is in; the
// copy is made when the front is read or before that back buffer changes.
#pragma once

#include <cstring>
#include <memory>
#include <utility>

#include "platform/gfx/pixel_buffer.h"

namespace narv::platform {

class FrontBuffer {
 public:
  FrontBuffer& operator=(std::shared_ptr<PixelBuffer> pixels) {
    pixels_ = std::move(pixels);
    from_.reset();
    return *this;
  }

  // Reading the front through these gives the presented frame.
  PixelBuffer* operator->() const { return Settled().get(); }
  PixelBuffer& operator*() const { return *Settled(); }
  explicit operator bool() const { return pixels_ != nullptr; }
  const std::shared_ptr<PixelBuffer>& Settled() const {
    if (from_) {
      std::memcpy(pixels_->Data(), from_->Data(), static_cast<size_t>(from_->StrideBytes()) * from_->Height());
      from_.reset();
    }
    return pixels_;
  }

  // The frame now in `back` is the presented one.
  void PresentLater(const std::shared_ptr<PixelBuffer>& back) {
    if (back && pixels_ && back->Width() == pixels_->Width() && back->Height() == pixels_->Height()) {
      from_ = back;
    } else {
      from_.reset();
    }
  }
  bool WaitsOn(const PixelBuffer* back) const { return from_ && from_.get() == back; }

  // `back` is about to be overwritten whole: when it holds the presented
  // frame, the two buffers trade places instead of copying, and `back`
  // receives the old front's pixels.
  void TradeWith(std::shared_ptr<PixelBuffer>& back) {
    if (!WaitsOn(back.get())) return;
    std::swap(pixels_, back);
    from_.reset();
  }

 private:
  std::shared_ptr<PixelBuffer> pixels_;
  mutable std::shared_ptr<PixelBuffer> from_;
};

}  // namespace narv::platform

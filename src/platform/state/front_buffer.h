// The front buffer: the last presented frame. A flip that shows nothing
// (the headless backend) only notes which back buffer the frame is in; the
// copy is made when the front is read or before that back buffer changes.
#pragma once

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/state/pixel_buffer.h"

namespace narv::platform {

// The rectangle of a frame buffer that may hold anything but black: what
// was drawn since it was last cleared. Everything unless known better.
struct DrawnArea {
  int x1 = 0, y1 = 0, x2 = INT_MAX, y2 = INT_MAX;
  bool Empty() const { return x1 >= x2 || y1 >= y2; }
  void Add(int ax1, int ay1, int ax2, int ay2) {
    if (ax1 >= ax2 || ay1 >= ay2) return;
    if (Empty()) {
      *this = {ax1, ay1, ax2, ay2};
      return;
    }
    x1 = std::min(x1, ax1), y1 = std::min(y1, ay1), x2 = std::max(x2, ax2), y2 = std::max(y2, ay2);
  }
  void All() { *this = DrawnArea(); }
  void None() { x1 = y1 = x2 = y2 = 0; }
};

class FrontBuffer {
 public:
  FrontBuffer& operator=(std::shared_ptr<PixelBuffer> pixels) {
    pixels_ = std::move(pixels);
    from_.reset();
    drawn_.All();
    return *this;
  }

  // Reading the front through these gives the presented frame.
  PixelBuffer* operator->() const { return Settled().get(); }
  PixelBuffer& operator*() const { return *Settled(); }
  explicit operator bool() const { return pixels_ != nullptr; }
  const std::shared_ptr<PixelBuffer>& Settled() const {
    if (from_) {
      std::memcpy(pixels_->Data(), from_->Data(), static_cast<size_t>(from_->StrideBytes()) * from_->Height());
      drawn_ = fromDrawn_;
      from_.reset();
    }
    return pixels_;
  }

  // The frame now in `back`, drawn over `drawn`, is the presented one.
  void PresentLater(const std::shared_ptr<PixelBuffer>& back, const DrawnArea& drawn) {
    if (back && pixels_ && back->Width() == pixels_->Width() && back->Height() == pixels_->Height()) {
      from_ = back;
      fromDrawn_ = drawn;
    } else {
      from_.reset();
    }
  }
  bool WaitsOn(const PixelBuffer* back) const { return from_ && from_.get() == back; }

  // `back` is about to be cleared: when it holds the presented frame, the
  // two buffers trade places, with what each has drawn, instead of copying.
  void TradeWith(std::shared_ptr<PixelBuffer>& back, DrawnArea& backDrawn) {
    if (!WaitsOn(back.get())) return;
    std::swap(pixels_, back);
    std::swap(drawn_, backDrawn);
    from_.reset();
  }

 private:
  std::shared_ptr<PixelBuffer> pixels_;
  mutable DrawnArea drawn_;
  mutable std::shared_ptr<PixelBuffer> from_;
  DrawnArea fromDrawn_;
};

}  // namespace narv::platform

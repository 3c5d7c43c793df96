#include "platform/gfx/images.h"

#include "platform/core/state.h"
#include "platform/dx.h"

namespace narv::platform {

HandleTable<ImageRecord>& Images() {
  static HandleTable<ImageRecord> table(kKindImage, kImageCapacity);
  return table;
}

int DeleteImageHandle(int handle) {
  if (!Images().Remove(handle)) return -1;
  auto& draw = State().draw;
  if (draw.target == handle) draw.target = kDxBackScreen;
  return 0;
}

Surface BackBufferSurface() {
  auto& s = State();
  if (!s.back) return {};
  return Surface{s.back.get(), 0, 0, s.back->Width(), s.back->Height()};
}

Surface CurrentTarget() {
  auto& s = State();
  if (s.draw.target == kDxBackScreen) return BackBufferSurface();
  ImageRecord* img = Images().Get(s.draw.target);
  if (!img || !img->buffer) return BackBufferSurface();
  return Surface{img->buffer.get(), img->x, img->y, img->w, img->h};
}

int AddScreenImage(int w, int h, bool alpha) {
  auto buffer = PixelBuffer::Create(w, h, alpha);
  if (!buffer) return -1;
  ImageRecord rec;
  rec.buffer = std::move(buffer);
  rec.w = w;
  rec.h = h;
  rec.drawable = true;
  return Images().Add(std::move(rec));
}

}  // namespace narv::platform

using narv::platform::Images;

int DxGetImageSize(int img, int* w, int* h) noexcept {
  const auto* rec = Images().Get(img);
  if (!rec) return -1;
  if (w) *w = rec->w;
  if (h) *h = rec->h;
  return 0;
}

int DxGetImageHandleCount() noexcept { return Images().LiveCount(); }

int DxDeleteAllImages(int) noexcept {
  Images().Clear();
  narv::platform::State().draw.target = kDxBackScreen;
  return 0;
}

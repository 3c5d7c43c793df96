#include "platform/gfx/soft_images.h"

#include "platform/dx.h"
#include "platform/gfx/images.h"

namespace narv::platform {

HandleTable<SoftImage>& SoftImages() {
  // Never destroyed, as the image table.
  static auto& table = *new HandleTable<SoftImage>(kKindSoftImage, kSoftImageCapacity);
  [[maybe_unused]] static const bool registered =
      (RegisterKindDeleter(kKindSoftImage, &DeleteSoftImageHandle), true);
  return table;
}

int DeleteSoftImageHandle(int handle) { return SoftImages().Remove(handle) ? 0 : -1; }

}  // namespace narv::platform

using namespace narv::platform;

namespace {
Surface WholeSurface(PixelBuffer& b) { return Surface{&b, 0, 0, b.Width(), b.Height()}; }
}  // namespace

int DxCreateSoftImage(int w, int h) noexcept {
  try {
    // With alpha, so a capture of a transparent screen keeps it.
    auto pixels = PixelBuffer::Create(w, h, true);
    return pixels ? SoftImages().Add(SoftImage{std::move(pixels)}) : -1;
  } catch (...) {
    return -1;
  }
}

int DxCaptureScreenToSoftImage(int x1, int y1, int x2, int y2, int soft, int dx, int dy) noexcept {
  const Surface from = CurrentTarget();
  SoftImage* s = SoftImages().Get(soft);
  if (!from || !s) return -1;
  CopyRect(from, x1, y1, x2, y2, WholeSurface(*s->pixels), dx, dy);
  return 0;
}

int DxCreateImageFromSoftImage(int soft) noexcept {
  try {
    SoftImage* s = SoftImages().Get(soft);
    if (!s) return -1;
    PixelBuffer& from = *s->pixels;
    auto copy = PixelBuffer::Create(from.Width(), from.Height(), from.HasAlpha());
    if (!copy) return -1;
    CopyRect(WholeSurface(from), 0, 0, from.Width(), from.Height(), WholeSurface(*copy), 0, 0);
    return AddWholeImage(std::move(copy), {});
  } catch (...) {
    return -1;
  }
}

int DxDeleteAllSoftImages() noexcept {
  SoftImages().Clear();
  return 0;
}

/*
 * Keeps pixel copies under handles, fills them from the current draw target or from zeroed pixels,
 * and makes ordinary images from them. A handle must be created before a capture can write to it,
 * and an unknown one gives -1. The clear test reads the drawn area that screen clears reset, so it
 * depends on that area covering whatever was drawn since.
 */
#include "platform/gfx/soft_images.h"

#include <algorithm>

#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "platform/state/state.h"

namespace narv::platform {

HandleTable<SoftImage>& SoftImages() {
  // Never destroyed, as the image table.
  static auto& table = *new HandleTable<SoftImage>(kKindSoftImage, kSoftImageCapacity);
  // The static initializer registers the deleter once, on the first use of the table, so it is in
  // place before any soft handle can exist.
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
  // An exception leaving a noexcept function would end the program, so it becomes the usual -1.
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

int DxDrawScreenIsClear(int* w, int* h) noexcept {
  auto& s = State();
  if (!s.back || !TargetIsBackBuffer() || s.back->HasAlpha()) return 0;
  const PixelBuffer& back = *s.back;
  const DrawnArea& a = s.backDrawn;
  // The drawn area may reach past the buffer, so it is clipped: -5..700 on a 640-wide buffer
  // becomes 0..640. Pixels outside it are taken as zero without being read.
  const int x1 = std::max(a.x1, 0), x2 = std::min(a.x2, back.Width());
  const int y1 = std::max(a.y1, 0), y2 = std::min(a.y2, back.Height());
  for (int y = y1; y < y2; ++y) {
    const uint32_t* row = back.Row(y);
    // The back buffer's top byte is unused: a capture reads it as opaque.
    if (std::any_of(row + x1, row + x2, [](uint32_t p) { return (p & 0xFFFFFFu) != 0; })) return 0;
  }
  if (w) *w = back.Width();
  if (h) *h = back.Height();
  return 1;
}

int DxCaptureClearedScreenToSoftImage(int w, int h, int soft) noexcept {
  try {
    SoftImage* s = SoftImages().Get(soft);
    if (!s) return -1;
    // Fresh pixels are the cleared ones, in the back buffer's own format.
    auto cleared = PixelBuffer::Create(w, h, false);
    if (!cleared) return -1;
    CopyRect(WholeSurface(*cleared), 0, 0, w, h, WholeSurface(*s->pixels), 0, 0);
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxCreateImageFromSoftImage(int soft) noexcept {
  try {
    SoftImage* s = SoftImages().Get(soft);
    if (!s) return -1;
    PixelBuffer& from = *s->pixels;
    // The image gets its own buffer, so later captures into the soft image, or its deletion, leave
    // the image unchanged.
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

/*
 * Keeps the table of images and works out which pixels a draw lands on. The target is a handle in
 * the shared state; when it names the back buffer or an image that is gone, draws go to the back
 * buffer, otherwise to that image's view. Before the back buffer is handed out, a presented frame
 * still waiting on it is settled. Its drawn area is then recorded as the whole buffer, or
 * rectangle by rectangle through MarkDrawn.
 */
#include "platform/gfx/images.h"

#include <optional>

#include "platform/dx.h"
#include "platform/gfx/masking.h"
#include "platform/state/state.h"

namespace narv::platform {

HandleTable<ImageRecord>& Images() {
  // Never destroyed: images held by other globals are given back at their
  // exit, after function statics would already be gone.
  static auto& table = *new HandleTable<ImageRecord>(kKindImage, kImageCapacity);
  // A kind's delete routine is registered with its table: no handle of the
  // kind exists before.
  [[maybe_unused]] static const bool registered = (RegisterKindDeleter(kKindImage, &DeleteImageHandle), true);
  return table;
}

unsigned g_imageSizesVersion = 0;

void NoteImageSizesChanged() { ++g_imageSizesVersion; }

int DeleteImageHandle(int handle) {
  const std::optional<ImageRecord> gone = Images().Take(handle);
  if (!gone) return -1;
  if (gone->sizeNoted) NoteImageSizesChanged();
  auto& draw = State().draw;
  // A deleted target falls back to the back buffer at once, so the setting does not go on naming a
  // dead handle.
  if (draw.target == handle) draw.target = kDxBackScreen;
  return 0;
}

Surface BackBufferSurface() {
  auto& s = State();
  if (!s.back) return {};
  // Whoever asks may draw anywhere: the presented frame must be copied out
  // first.
  if (s.front.WaitsOn(s.back.get())) s.front.Settled();
  s.backDrawn.All();
  return Surface{s.back.get(), 0, 0, s.back->Width(), s.back->Height()};
}

bool TargetIsBackBuffer() {
  const int target = State().draw.target;
  if (target == kDxBackScreen) return true;
  const ImageRecord* img = Images().Get(target);
  return !img || !img->buffer;
}

Surface CurrentTargetMarkedByDraw() {
  auto& s = State();
  if (!TargetIsBackBuffer() || !s.back) return CurrentTarget();
  if (s.front.WaitsOn(s.back.get())) s.front.Settled();
  return Surface{s.back.get(), 0, 0, s.back->Width(), s.back->Height()};
}

void MarkDrawn(const PixelBuffer* buffer, int x1, int y1, int x2, int y2) {
  // Copies the pixels as they are at this moment, so a draw must call MarkDrawn before it writes
  // the rectangle.
  KeepUnderMask(buffer, x1, y1, x2, y2);
  auto& s = State();
  if (buffer == s.back.get()) s.backDrawn.Add(x1, y1, x2, y2);
}

bool BackBufferDrawLeftOut() {
  const auto& s = State();
  return s.backDrawsLeftOut && s.back && TargetIsBackBuffer();
}

Surface CurrentTarget() {
  if (TargetIsBackBuffer()) return BackBufferSurface();
  // TargetIsBackBuffer answered false, so the record and its buffer are both present.
  ImageRecord* img = Images().Get(State().draw.target);
  return Surface{img->buffer.get(), img->x, img->y, img->w, img->h};
}

int AddScreenImage(int w, int h, bool alpha) {
  auto buffer = PixelBuffer::CreateUntouched(w, h, alpha);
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

int DxGetImageSizeNoted(int img, int* w, int* h) noexcept {
  if (auto* rec = Images().Get(img)) rec->sizeNoted = true;
  return DxGetImageSize(img, w, h);
}

int DxGetImageHandleCount() noexcept { return Images().LiveCount(); }

int DxDeleteAllImages(int) noexcept {
  Images().Clear();
  // Clearing the whole table needs the same two follow-ups as a single deletion; here the counter
  // moves on without asking whether a handle was noted.
  narv::platform::NoteImageSizesChanged();
  narv::platform::State().draw.target = kDxBackScreen;
  return 0;
}

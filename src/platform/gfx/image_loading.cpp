// Loading, reloading, sub-images, captures and saving of images.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dx.h"
#include "platform/files/stream_provider.h"
#include "platform/gfx/image_decoders.h"
#include "platform/gfx/images.h"
#include "platform/gfx/png_writer.h"
#include "platform/state/state.h"

namespace narv::platform {

std::vector<uint8_t> ReadImageFileBytes(const char* path) {
  // Through the file layer when it serves the platform, so archives apply.
  std::vector<uint8_t> out;
  ReadGameFile(path, &out);
  return out;
}

std::shared_ptr<PixelBuffer> DecodeImageFile(const char* path) {
  if (!path || !*path) return nullptr;
  const std::vector<uint8_t> bytes = ReadImageFileBytes(path);
  if (bytes.empty()) return nullptr;
  std::shared_ptr<PixelBuffer> b = DecodeImage(bytes.data(), bytes.size());
  // TGA is tried only when nothing decoded, the name says .tga and the sniffer does not know the
  // bytes. A damaged PNG named .tga therefore stays a failure instead of being read as TGA.
  if (b || !HasTgaName(path) || SniffImageFormat(bytes.data(), bytes.size()) != ImageFormat::kUnknown) return b;
  b = DecodeTga(bytes.data(), bytes.size());
  // DecodeImage premultiplies its own results, but this path calls the decoder directly and gets
  // straight alpha, so the step belongs here, once.
  if (b) Premultiply(*b);
  return b;
}

int AddWholeImage(std::shared_ptr<PixelBuffer> buffer, std::string sourcePath) {
  ImageRecord rec;
  // The buffer must not be null, and its size is read before the move below empties the pointer.
  rec.w = buffer->Width();
  rec.h = buffer->Height();
  rec.buffer = std::move(buffer);
  rec.sourcePath = std::move(sourcePath);
  return Images().Add(std::move(rec));
}

bool ReplaceImagePixels(int img, std::shared_ptr<PixelBuffer> pixels) {
  ImageRecord* rec = Images().Get(img);
  if (!rec || !rec->buffer || !pixels) return false;
  const bool sameSize = pixels->Width() == rec->w && pixels->Height() == rec->h;
  const bool whole = rec->x == 0 && rec->y == 0 && rec->w == rec->buffer->Width() && rec->h == rec->buffer->Height();
  // For a view, equal size is enough: the pixels are converted into the buffer it shares. A whole
  // image must also agree on alpha, or the buffer itself is exchanged below.
  if (sameSize && (pixels->HasAlpha() == rec->buffer->HasAlpha() || !whole)) {
    // In place, so every view of these pixels sees the new ones.
    CopyRect(Surface{pixels.get(), 0, 0, rec->w, rec->h}, 0, 0, rec->w, rec->h,
             Surface{rec->buffer.get(), rec->x, rec->y, rec->w, rec->h}, 0, 0);
    return true;
  }
  if (!whole) return false;
  NoteImageSizesChanged();
  // A copy of the pointer, because the loop overwrites rec->buffer too and the remaining views
  // must still be compared with the old one.
  const std::shared_ptr<PixelBuffer> old = rec->buffer;
  Images().ForEach([&](int, ImageRecord& r) {
    if (r.buffer != old) return;
    r.buffer = pixels;
    // A view at x = 48, 32 wide, over a new width of 64 keeps min(80, 64) - 48 = 16 columns. At x
    // = 100 the result is negative and becomes 0: the handle lives on with an empty view.
    r.w = std::max(0, std::min(r.x + r.w, pixels->Width()) - r.x);
    r.h = std::max(0, std::min(r.y + r.h, pixels->Height()) - r.y);
  });
  // The loop can only shrink a view, so the replaced image gets its full new size here when the
  // pixels have grown.
  rec->w = pixels->Width();
  rec->h = pixels->Height();
  return true;
}

void CopyRect(const Surface& from, int x1, int y1, int x2, int y2, const Surface& to, int dx, int dy) {
  if (!from || !to) return;
  static constexpr int kFar = 1 << 24;  // keeps the arithmetic below from overflowing
  auto clampFar = [](int& v) { v = std::clamp(v, -kFar, kFar); };
  for (int* v : {&x1, &y1, &x2, &y2, &dx, &dy}) clampFar(*v);
  // Clip the source to its surface, then the shifted rectangle to the target.
  const int cx1 = std::max(x1, 0), cy1 = std::max(y1, 0);
  // Cutting off the source's left or top edge moves the target by as much, so each pixel keeps its
  // place: x1 = -5 with dx = 10 becomes column 0 drawn at 15.
  dx += cx1 - x1;
  dy += cy1 - y1;
  int w = std::min(x2, from.w) - cx1, h = std::min(y2, from.h) - cy1;
  int sx = cx1, sy = cy1;
  if (dx < 0) {
    // With dx = -3 and w = 10, the source starts 3 columns later, 7 columns remain and the target
    // starts at 0.
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  w = std::min(w, to.w - dx);
  h = std::min(h, to.h - dy);
  if (w <= 0 || h <= 0) return;
  // SRC replaces the target pixels, alpha included, without blending. View offsets are added only
  // here; clipping to the view sizes above keeps the copy out of neighbouring parts of a shared
  // buffer.
  pixman_image_composite32(PIXMAN_OP_SRC, from.buffer->Image(), nullptr, to.buffer->Image(), from.x + sx,
                           from.y + sy, 0, 0, to.x + dx, to.y + dy, w, h);
}

}  // namespace narv::platform

using namespace narv::platform;

namespace {
std::shared_ptr<PixelBuffer> DecodeBytes(const void* p, int size) {
  // A negative size must stop here, as the cast to size_t would turn it into a huge length.
  if (!p || size <= 0) return nullptr;
  return DecodeImage(static_cast<const uint8_t*>(p), static_cast<size_t>(size));
}

Surface SurfaceOf(const ImageRecord& r) { return Surface{r.buffer.get(), r.x, r.y, r.w, r.h}; }
}  // namespace

// DxLoadImageFile, which also makes movie images, is in movies/.

// Memory bytes make still images only: a movie plays from its file.
int DxCreateImageFromMemory(const void* p, int size, int, int, int, int) noexcept {
  // An exception leaving a noexcept function would end the program, so a failed allocation is
  // turned into -1.
  try {
    auto pixels = DecodeBytes(p, size);
    return pixels ? AddWholeImage(std::move(pixels), {}) : -1;
  } catch (...) {
    return -1;
  }
}

int DxReloadImageFile(const char* path, int img, int) noexcept {
  try {
    if (!Images().Get(img)) return -1;
    auto pixels = DecodeImageFile(path);
    if (!pixels || !ReplaceImagePixels(img, std::move(pixels))) return -1;
    // Reached only after the pixels were replaced, so a failed reload keeps the old path along
    // with the old pixels.
    Images().Get(img)->sourcePath = path;
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxReloadImageFromMemory(const void* p, int size, int img, int, int, int, int) noexcept {
  try {
    if (!Images().Get(img)) return -1;
    auto pixels = DecodeBytes(p, size);
    return pixels && ReplaceImagePixels(img, std::move(pixels)) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int DxCreateBlankImage(int w, int h) noexcept {
  try {
    return AddScreenImage(w, h, false);
  } catch (...) {
    return -1;
  }
}

int DxCreateScreenImage(int w, int h, int alpha) noexcept {
  try {
    return AddScreenImage(w, h, alpha != 0);
  } catch (...) {
    return -1;
  }
}

int DxCreateSubImage(int x, int y, int w, int h, int src) noexcept {
  try {
    const ImageRecord* parent = Images().Get(src);
    if (!parent || !parent->buffer) return -1;
    const int x1 = std::max(x, 0), y1 = std::max(y, 0);
    // Summed in 64 bits, so a huge width is clipped to the parent instead of overflowing. With x =
    // -8 and w = 24 the view covers columns 0 to 16.
    const int x2 = static_cast<int>(std::min<int64_t>(int64_t{x} + w, parent->w));
    const int y2 = static_cast<int>(std::min<int64_t>(int64_t{y} + h, parent->h));
    if (x1 >= x2 || y1 >= y2) return -1;
    ImageRecord rec;
    rec.buffer = parent->buffer;
    // Offsets add up, so a sub-image of a sub-image still points straight into the one buffer,
    // which its shared pointer keeps alive after the parent handle is deleted.
    rec.x = parent->x + x1;
    rec.y = parent->y + y1;
    rec.w = x2 - x1;
    rec.h = y2 - y1;
    rec.parent = src;
    return Images().Add(std::move(rec));
  } catch (...) {
    return -1;
  }
}

int DxCaptureScreenToImage(int x1, int y1, int x2, int y2, int img, int) noexcept {
  const Surface from = CurrentTarget();
  const ImageRecord* rec = Images().Get(img);
  if (!from || !rec || !rec->buffer) return -1;
  // Nothing is scaled: what does not fit the image is cut off, and pixels the clipped rectangle
  // does not reach keep their old content.
  CopyRect(from, x1, y1, x2, y2, SurfaceOf(*rec), 0, 0);
  return 0;
}

int DxSaveImageToPng(const char* path, int img, int level) noexcept {
  try {
    const ImageRecord* rec = Images().Get(img);
    if (!rec || !rec->buffer || !path) return -1;
    return SavePng(*rec->buffer, rec->x, rec->y, rec->w, rec->h, path, level) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

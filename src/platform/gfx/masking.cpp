/*
 * Protects blocked pixels by letting a draw happen and then putting them back. A MaskedDraw opens
 * the draw, KeepUnderMask copies each rectangle before it is written, and the destructor restores
 * the copies wherever the layer holds kMaskBlocks. The open draw is one global, so a MaskedDraw
 * created inside another does nothing. The remaining functions load masks from images, one byte of
 * 0 or 1 a pixel, and stamp them into the layer.
 */
#include "platform/gfx/masking.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dx.h"
#include "platform/gfx/image_decoders.h"
#include "platform/gfx/images.h"
#include "platform/state/state.h"

namespace narv::platform {
namespace {

int DeleteMaskHandle(int handle) { return Masks().Remove(handle) ? 0 : -1; }

// The draw being masked: its target's pixels, the target's corner in them
// (where the layer's corner lands), and every rectangle kept so far with
// its pixels, back to back.
struct KeptBox {
  int x1, y1, x2, y2;
  // An index into the pixel vector, not a pointer, because the vector may move as later rectangles
  // are added.
  size_t at;
};
struct OpenDraw {
  PixelBuffer* buffer = nullptr;
  int ox = 0, oy = 0;
  std::vector<KeptBox> boxes;
  std::vector<uint32_t> pixels;
};
// A non-null buffer means a draw is open.
OpenDraw g_open;

// Eight mask bytes compared as one 64-bit word: the multiplication repeats the value in each byte,
// and as the bytes are all equal, byte order plays no part.
constexpr uint64_t kEightPassing = uint64_t{kMaskBlocks == 0 ? 1u : 0u} * 0x0101010101010101u;
constexpr uint64_t kEightBlocked = uint64_t{kMaskBlocks} * 0x0101010101010101u;

// Bright pixels are 1: the luminance of the stored colour, so transparent
// pixels count as dark.
uint8_t MaskBitOf(uint32_t argb) {
  const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  // The weights add up to 1000 and 500 rounds. Full green gives 150185 / 1000 = 150 and counts as
  // bright; full red gives 76 and counts as dark.
  return (299 * r + 587 * g + 114 * b + 500) / 1000 >= 128 ? 1 : 0;
}

}  // namespace

HandleTable<MaskBits>& Masks() {
  static auto& table = *new HandleTable<MaskBits>(kKindMask, kMaskCapacity);
  [[maybe_unused]] static const bool registered = (RegisterKindDeleter(kKindMask, &DeleteMaskHandle), true);
  return table;
}

void LoseMasksForReset() {
  // The useMask setting survives; MaskedDraw ignores it until a layer exists again.
  State().maskScreen = MaskScreen();
  Masks().Clear();
}

MaskedDraw::MaskedDraw() {
  auto& s = State();
  if (!s.draw.useMask || !s.maskScreen.exists || g_open.buffer) return;
  if (TargetIsBackBuffer()) {
    if (!s.back) return;
    g_open.buffer = s.back.get();
    g_open.ox = g_open.oy = 0;
  } else {
    const ImageRecord* img = Images().Get(s.draw.target);
    // TargetIsBackBuffer has ruled out a missing record or buffer, so neither is checked again.
    g_open.buffer = img->buffer.get();
    g_open.ox = img->x;
    g_open.oy = img->y;
  }
  // Clearing keeps the vectors' memory, so later draws can reuse it.
  g_open.boxes.clear();
  g_open.pixels.clear();
  owner_ = true;
}

MaskedDraw::~MaskedDraw() {
  if (!owner_) return;
  const MaskBits& layer = State().maskScreen.layer;
  PixelBuffer& buf = *g_open.buffer;
  // Latest first, so where two kept rectangles overlap the pixel from
  // before the draw is the one that stays.
  for (auto it = g_open.boxes.rbegin(); it != g_open.boxes.rend(); ++it) {
    const KeptBox& b = *it;
    const uint32_t* kept = g_open.pixels.data() + b.at;
    const int w = b.x2 - b.x1;
    for (int y = b.y1; y < b.y2; ++y, kept += w) {
      uint32_t* row = buf.Row(y);
      // Shifted so that it is indexed by buffer column: with ox = 40, bits[45] is layer column 5.
      // KeepUnderMask clipped the boxes to the layer, so the columns read lie inside it.
      const uint8_t* bits = layer.bits.data() + static_cast<size_t>(y - g_open.oy) * layer.w - g_open.ox;
      int x = b.x1;
      while (x < b.x2) {
        // Eight pixels at a time where the layer has runs of one value.
        uint64_t eight;
        // memcpy reads the eight bytes at any alignment. A mixed group falls through to a single
        // pixel, and the next round tries eight again from the following column.
        if (x + 8 <= b.x2 && (std::memcpy(&eight, bits + x, 8), eight == kEightPassing || eight == kEightBlocked)) {
          if (eight == kEightBlocked) std::memcpy(row + x, kept + (x - b.x1), 8 * sizeof(uint32_t));
          x += 8;
          continue;
        }
        if (bits[x] == kMaskBlocks) row[x] = kept[x - b.x1];
        ++x;
      }
    }
  }
  // Closes the draw, so the next MaskedDraw can open its own.
  g_open.buffer = nullptr;
}

void KeepUnderMask(const PixelBuffer* buffer, int x1, int y1, int x2, int y2) {
  if (!g_open.buffer || buffer != g_open.buffer) return;
  const MaskBits& layer = State().maskScreen.layer;
  // Only pixels under the layer can be blocked.
  x1 = std::max({x1, 0, g_open.ox});
  y1 = std::max({y1, 0, g_open.oy});
  x2 = std::min({x2, buffer->Width(), g_open.ox + layer.w});
  y2 = std::min({y2, buffer->Height(), g_open.oy + layer.h});
  if (x1 >= x2 || y1 >= y2) return;
  // Taken before the vector grows: this is where the new rectangle's rows begin, packed without
  // gaps.
  const size_t at = g_open.pixels.size();
  g_open.pixels.resize(at + static_cast<size_t>(x2 - x1) * (y2 - y1));
  uint32_t* out = g_open.pixels.data() + at;
  for (int y = y1; y < y2; ++y, out += x2 - x1) {
    const uint32_t* row = const_cast<PixelBuffer*>(buffer)->Row(y);
    std::copy(row + x1, row + x2, out);
  }
  g_open.boxes.push_back({x1, y1, x2, y2, at});
}

}  // namespace narv::platform

using namespace narv::platform;

int DxCreateMaskScreen() noexcept {
  try {
    auto& s = State();
    // Before a back buffer exists, the configured screen size stands in for it.
    const int w = s.back ? s.back->Width() : s.options.graphW;
    const int h = s.back ? s.back->Height() : s.options.graphH;
    if (w <= 0 || h <= 0) return -1;
    MaskScreen& m = s.maskScreen;
    // A layer that exists keeps what was drawn into it.
    if (m.exists && m.layer.w == w && m.layer.h == h) return 0;
    m.layer.w = w;
    m.layer.h = h;
    // A new size starts from zeros, dropping whatever the old layer held.
    m.layer.bits = ZeroedBytes(static_cast<size_t>(w) * h);
    m.exists = true;
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxDeleteMaskScreen() noexcept {
  State().maskScreen = MaskScreen();
  return 0;
}

int DxFillMaskScreen(int v) noexcept {
  MaskScreen& m = State().maskScreen;
  if (!m.exists) return -1;
  // Any non-zero value is stored as 1, because the restoring loop compares whole bytes.
  std::fill_n(m.layer.bits.data(), m.layer.bits.size(), static_cast<uint8_t>(v != 0 ? 1 : 0));
  return 0;
}

int DxSetUseMaskScreen(int on) noexcept {
  State().draw.useMask = on != 0;
  return 0;
}

int DxLoadMaskFile(const char* path) noexcept {
  if (!path) return -1;
  try {
    const std::shared_ptr<PixelBuffer> image = DecodeImageFile(path);
    if (!image) return -1;
    MaskBits mask;
    mask.w = image->Width();
    mask.h = image->Height();
    mask.bits = ZeroedBytes(static_cast<size_t>(mask.w) * mask.h);
    for (int y = 0; y < mask.h; ++y) {
      const uint32_t* row = image->Row(y);
      for (int x = 0; x < mask.w; ++x) mask.bits[static_cast<size_t>(y) * mask.w + x] = MaskBitOf(row[x]);
    }
    return Masks().Add(std::move(mask));
  } catch (...) {
    return -1;
  }
}

int DxGetMaskSize(int m, int* w, int* h) noexcept {
  const MaskBits* mask = Masks().Get(m);
  if (!mask) return -1;
  if (w) *w = mask->w;
  if (h) *h = mask->h;
  return 0;
}

int DxDeleteAllMasks() noexcept {
  // Only the loaded masks go. The layer has bytes of its own and keeps what was stamped from them.
  Masks().Clear();
  return 0;
}

int DxDrawMask(int x, int y, int m, int mode) noexcept {
  MaskScreen& screen = State().maskScreen;
  const MaskBits* mask = Masks().Get(m);
  if (!screen.exists || !mask || (mode != 0 && mode != 1)) return -1;
  MaskBits& layer = screen.layer;
  // Wide, so a mask placed far off the layer cannot overflow.
  const int64_t x1 = std::max<int64_t>(x, 0), y1 = std::max<int64_t>(y, 0);
  const int64_t x2 = std::min<int64_t>(int64_t{x} + mask->w, layer.w);
  const int64_t y2 = std::min<int64_t>(int64_t{y} + mask->h, layer.h);
  // A mask lying wholly off the layer leaves an empty range, so nothing is written and the call
  // still answers 0.
  for (int64_t ly = y1; ly < y2; ++ly) {
    // Shifted so that layer columns index the mask: with x = 10, from[12] is mask column 2.
    const uint8_t* from = mask->bits.data() + (ly - y) * mask->w - x;
    uint8_t* to = layer.bits.data() + ly * layer.w;
    for (int64_t lx = x1; lx < x2; ++lx) {
      // Mode 0 copies the whole rectangle; mode 1 adds only its 1-pixels.
      if (mode == 0 || from[lx] == 1) to[lx] = from[lx];
    }
  }
  return 0;
}

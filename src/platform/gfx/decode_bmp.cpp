// Windows bitmaps: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or
// with bit-field masks, bottom-up or top-down. Every read is bounds-checked.
#include <cstdlib>
#include <cstring>

#include "platform/gfx/image_decoders.h"

namespace narv::platform {
namespace {
// Bytes are put together one at a time, lowest first, so neither alignment nor the host's byte
// order matters. The caller must have checked that the bytes lie inside the data.
uint32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }
// The top byte is cast before its shift because a promoted int would overflow for values of 128
// and up.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// One channel of a bit-field pixel, widened to 8 bits.
struct Field {
  uint32_t mask = 0;
  int shift = 0, bits = 0;
  // Finds the lowest set bit and the length of the run of ones above it: 0x03E0 gives shift 5 and
  // bits 5. The zero mask returns early, as the first loop would find no bit to stop at.
  explicit Field(uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (bits < 32 - shift && ((m >> (shift + bits)) & 1)) ++bits;
  }
  // Wide channels lose their low bits; narrow ones are scaled with rounding so that full stays
  // full. In 5 bits, 31 becomes 255 and 16 becomes (16 * 255 + 15) / 31 = 132.
  uint32_t Get(uint32_t v) const {
    if (!mask) return 0;
    const uint32_t x = (v & mask) >> shift;
    if (bits >= 8) return x >> (bits - 8);
    const uint32_t max = (1u << bits) - 1;
    return (x * 255 + max / 2) / max;
  }
};

constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
}  // namespace

std::shared_ptr<PixelBuffer> DecodeBmp(const uint8_t* p, size_t n) {
  // 14 bytes of file header plus the 12 of the shortest info header, which covers the two reads
  // that follow.
  if (n < 26) return nullptr;
  const uint32_t dataOffset = U32(p + 10);
  const uint32_t headerSize = U32(p + 14);
  if (headerSize < 12 || 14 + static_cast<size_t>(headerSize) > n) return nullptr;
  const uint8_t* hdr = p + 14;
  int64_t w, h;
  uint32_t bpp, compression = kRgb, colorsUsed = 0;
  if (headerSize == 12) {
    w = U16(hdr + 4);
    h = static_cast<int16_t>(U16(hdr + 6));
    bpp = U16(hdr + 10);
  } else {
    // The fields read below end 36 bytes into the header, so a length between 12 and 40 cannot be
    // taken.
    if (headerSize < 40) return nullptr;
    w = static_cast<int32_t>(U32(hdr + 4));
    h = static_cast<int32_t>(U32(hdr + 8));
    bpp = U16(hdr + 14);
    compression = U32(hdr + 16);
    colorsUsed = U32(hdr + 32);
  }
  // A negative height marks rows stored top first. The sign is dropped in 64 bits, where even the
  // lowest 32-bit value has a positive counterpart.
  const bool topDown = h < 0;
  h = std::llabs(h);
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return nullptr;

  Field red, green, blue, alpha;
  if (compression == kBitFields || compression == kAlphaBitFields) {
    if (bpp != 16 && bpp != 32) return nullptr;
    // The masks follow a 40-byte header, or sit inside a longer one.
    const size_t at = 14 + 40;
    // A fourth mask, for alpha, is read only when the compression or the header length says there
    // is one; otherwise alpha keeps its zero mask and the image is opaque.
    const size_t count = compression == kAlphaBitFields || headerSize >= 56 ? 4 : 3;
    if (at + count * 4 > n) return nullptr;
    red = Field(U32(p + at));
    green = Field(U32(p + at + 4));
    blue = Field(U32(p + at + 8));
    if (count == 4) alpha = Field(U32(p + at + 12));
  } else if (compression != kRgb) {
    return nullptr;  // run-length and embedded PNG/JPEG bitmaps are not read
  } else if (bpp == 16) {
    red = Field(0x7C00);
    green = Field(0x03E0);
    blue = Field(0x001F);
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;

  uint32_t palette[256] = {};
  if (bpp <= 8) {
    const size_t entry = headerSize == 12 ? 3 : 4;
    // Zero colours used means the full table, such as 16 entries at 4 bits. The array has 256
    // entries whatever the count, so an index past a short table still reads inside it.
    size_t count = colorsUsed ? colorsUsed : (1u << bpp);
    if (count > 256) return nullptr;
    const size_t at = 14 + static_cast<size_t>(headerSize);
    if (at + count * entry > n) return nullptr;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = p + at + i * entry;
      palette[i] = 0xFF000000u | (e[2] << 16) | (e[1] << 8) | e[0];
    }
  }

  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, hence 3 words or 12
  // bytes.
  const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  // The offset is tested first so that the subtraction cannot wrap. This one test covers every row
  // read in the loop below.
  if (dataOffset > n || stride * h > n - dataOffset) return nullptr;
  const bool hasAlpha = alpha.mask != 0;
  auto out = PixelBuffer::Create(static_cast<int>(w), static_cast<int>(h), hasAlpha);
  if (!out) return nullptr;
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* row = p + dataOffset + stride * (topDown ? y : h - 1 - y);
    uint32_t* dst = out->Row(static_cast<int>(y));
    for (int64_t x = 0; x < w; ++x) {
      uint32_t px;
      switch (bpp) {
        // The leftmost pixel sits in the highest bit, and at 4 bits in the upper half of the byte.
        case 1: px = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: px = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
        case 8: px = palette[row[x]]; break;
        case 24: px = 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3]; break;
        default: {
          const uint32_t v = bpp == 16 ? U16(row + x * 2) : U32(row + x * 4);
          if (bpp == 32 && compression == kRgb) {
            px = 0xFF000000u | (v & 0xFFFFFF);  // the fourth byte is unused
          } else {
            const uint32_t a = hasAlpha ? alpha.Get(v) : 255u;
            px = (a << 24) | (red.Get(v) << 16) | (green.Get(v) << 8) | blue.Get(v);
          }
        }
      }
      dst[x] = px;
    }
  }
  return out;
}

}  // namespace narv::platform

// Small image files written in the test, from pixel values the test chooses,
// and helpers to read and place pixels of images and targets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/images.h"

namespace narv::test {

// Straight (not premultiplied) 0xAARRGGBB pixels, row by row.
struct Pixels {
  int w = 0, h = 0;
  std::vector<uint32_t> argb;
  uint32_t& At(int x, int y) { return argb[static_cast<size_t>(y) * w + x]; }
};
Pixels Flat(int w, int h, uint32_t argb);
// A straight pixel premultiplied as the decoders do, (c * a + 127) / 255.
uint32_t Premultiplied(uint32_t argb);

enum class PngKind { kRgba, kRgb, kGray, kPaletteWithTransparency };
// Uncompressed deflate blocks, so the file is built without a compressor.
std::string MakePng(const Pixels& p, PngKind kind);

enum class BmpKind { kRgb24, kBitFields32WithAlpha, kPalette8TopDown };
std::string MakeBmp(const Pixels& p, BmpKind kind);

// Uncompressed RGB, or RGBA with unassociated alpha.
std::string MakeTiff(const Pixels& p, bool alpha);

// A flat-colour JPEG of whole 8x8 blocks (DC coefficients only, unit
// quantisation), in YCbCr.
std::string MakeFlatJpeg(int blocksX, int blocksY, int y, int cb, int cr);

// One channel of a draw by the textbook formulas, independently of the
// compositor: d the target, s the source's premultiplied colour after
// brightness, a its alpha (all 0..255), p the blend parameter.
int ExpectedBlend(int mode, int p, int s, int a, int d);

void WriteFile(const std::string& path, const std::string& bytes);

// The stored pixel of an image or of the back buffer.
uint32_t ImagePixel(int img, int x, int y);
uint32_t BackPixel(int x, int y);
// Writes premultiplied pixels straight into an image.
void SetImagePixel(int img, int x, int y, uint32_t premultiplied);
// An image of the given stored pixel; alpha picks a8r8g8b8.
int MakeImage(int w, int h, uint32_t premultiplied, bool alpha);

}  // namespace narv::test

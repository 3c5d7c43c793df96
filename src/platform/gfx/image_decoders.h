// Image decoders. Each one fills a pixel buffer with straight (not yet
// premultiplied) alpha, or answers nullptr for damaged or unsupported bytes;
// DecodeImage sniffs the format and premultiplies once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/state/pixel_buffer.h"

namespace narv::platform {

// A read position in bytes held in memory, for libraries that pull input.
struct ByteCursor {
  const uint8_t* p = nullptr;
  size_t n = 0, pos = 0;
  // Copies up to len bytes; answers how many.
  size_t Read(void* out, size_t len);
};

enum class ImageFormat { kUnknown, kPng, kJpeg, kTiff, kBmp, kOgg };

ImageFormat SniffImageFormat(const uint8_t* p, size_t n);

std::shared_ptr<PixelBuffer> DecodePng(const uint8_t* p, size_t n);
std::shared_ptr<PixelBuffer> DecodeJpeg(const uint8_t* p, size_t n);
// TIFF pixels come out of libtiff already premultiplied.
std::shared_ptr<PixelBuffer> DecodeTiff(const uint8_t* p, size_t n);
std::shared_ptr<PixelBuffer> DecodeBmp(const uint8_t* p, size_t n);
// TGA has no signature to sniff: it is tried for a file named .tga whose
// bytes matched nothing else.
bool HasTgaName(const char* path);
std::shared_ptr<PixelBuffer> DecodeTga(const uint8_t* p, size_t n);

// Premultiplies in place, rounding as (c * a + 127) / 255.
void Premultiply(PixelBuffer& b);

// Any still-image format, premultiplied; nullptr when nothing can be made.
std::shared_ptr<PixelBuffer> DecodeImage(const uint8_t* p, size_t n);

}  // namespace narv::platform

// Feeds arbitrary bytes to the still-image decoders as a picture file would
// reach them: by path through the stream hook (the format sniffed from the
// bytes: PNG, JPEG, TIFF, BMP), from memory, as a transition's rule image and
// as a mask; what decodes is cut into a cell and drawn. Bytes of no sniffed
// format go to the TGA decoder, as a .tga picture's do. Nothing may crash,
// read out of bounds, hang or leak.
#include <cstddef>
#include <cstdint>

#include "memory_file.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/gfx/image_decoders.h"

namespace {
constexpr const char* kPath = "Data/Picture/fuzz.png";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& file = narv::fuzz::MemoryFile::Instance();
  // Bytes of no still-image format go to the movie reader by path, which
  // has a target of its own; from memory they must fail.
  using narv::platform::ImageFormat;
  const ImageFormat format = narv::platform::SniffImageFormat(data, size);
  if (format == ImageFormat::kUnknown || format == ImageFormat::kOgg) {
    if (DxCreateImageFromMemory(data, static_cast<int>(size)) > 0) __builtin_trap();
    // The decoder takes the size a header claims and fills what the bytes
    // hold: a claim past four million pixels is left out, it only costs
    // memory.
    const int64_t claimed = size < 16 ? 0 : int64_t{data[12] | data[13] << 8} * (data[14] | data[15] << 8);
    if (claimed <= (int64_t{1} << 22)) {
      const auto tga = narv::platform::DecodeTga(data, size);
      if (tga && (tga->Width() <= 0 || tga->Height() <= 0)) __builtin_trap();
    }
    return 0;
  }
  file.Serve(kPath, data, size);
  const int img = DxLoadImageFile(kPath);
  if (img > 0) {
    int w = 0, h = 0;
    DxGetImageSize(img, &w, &h);
    if (w <= 0 || h <= 0) __builtin_trap();
    // A picture of a million pixels and more (a few bytes may claim the
    // largest side) is decoded once: the other readers decode the same way,
    // and drawing it is no loader's work.
    if (int64_t{w} * h > (int64_t{1} << 20)) {
      DxDeleteHandle(img);
      return 0;
    }
    const int cell = DxCreateSubImage(w / 3, h / 3, w / 2 + 1, h / 2 + 1, img);
    DxDrawImage(-w / 2, -h / 2, img, 1);
    if (cell > 0) DxDrawImageStretched(0, 0, 33, 17, cell, 1);
    DxDeleteHandle(cell);
    DxDeleteHandle(img);
    // The same bytes from memory must decode as well.
    const int again = DxCreateImageFromMemory(data, static_cast<int>(size));
    if (again <= 0) __builtin_trap();
    DxDeleteHandle(again);
    const int rule = DxLoadBlendImageFile(kPath);
    if (rule > 0) DxDrawBlendImage(0, 0, rule, 1, rule, 128, 64);
    DxDeleteHandle(rule);
    const int mask = DxLoadMaskFile(kPath);
    if (mask <= 0) __builtin_trap();
    DxDeleteAllMasks();
  }
  return 0;
}

// Soft images: plain pixel copies in their own handle table, which survive
// the delete-all of images so an image can be made from them again.
#pragma once

#include <memory>

#include "platform/core/handles.h"
#include "platform/state/pixel_buffer.h"

namespace narv::platform {

struct SoftImage {
  std::shared_ptr<PixelBuffer> pixels;
};

constexpr int kSoftImageCapacity = 4096;

HandleTable<SoftImage>& SoftImages();
int DeleteSoftImageHandle(int handle);

}  // namespace narv::platform

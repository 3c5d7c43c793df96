// The image table: whole images, sub-images (views sharing their parent's
// pixels), screen and blank images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/handles.h"
#include "platform/gfx/pixel_buffer.h"

namespace narv::platform {

struct ImageRecord {
  std::shared_ptr<PixelBuffer> buffer;
  int x = 0, y = 0, w = 0, h = 0;  // the view inside the buffer
  bool drawable = false;           // screen and blank images may be draw targets
  int parent = 0;                  // the handle a sub-image was cut from
  std::string sourcePath;          // where the pixels were loaded from, if a file
};

constexpr int kImageCapacity = 65536;

HandleTable<ImageRecord>& Images();
int DeleteImageHandle(int handle);

// A drawing surface: a rectangle of a pixel buffer.
struct Surface {
  PixelBuffer* buffer = nullptr;
  int x = 0, y = 0, w = 0, h = 0;
  explicit operator bool() const { return buffer != nullptr; }
};

// The current draw target (-2 is the back buffer); empty when the platform
// has not started or the target is gone.
Surface CurrentTarget();
Surface BackBufferSurface();

// Adds a drawable image of its own buffer; -1 on failure.
int AddScreenImage(int w, int h, bool alpha);

}  // namespace narv::platform

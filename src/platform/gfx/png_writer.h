#pragma once

#include <cstdint>
#include <vector>

#include "platform/state/pixel_buffer.h"

namespace narv::platform {

// Writes the rectangle as an 8-bit RGB PNG (RGBA, un-premultiplied, when the
// buffer has alpha). level is zlib's 0..9.
bool SavePng(const PixelBuffer& buf, int x, int y, int w, int h, const char* path, int level);
// The same PNG into memory.
bool EncodePng(const PixelBuffer& buf, int x, int y, int w, int h, int level, std::vector<uint8_t>* out);

}  // namespace narv::platform

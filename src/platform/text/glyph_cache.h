// Glyph rasters of one font, kept per character with least-recently-used
// eviction, so a message redrawn every frame renders each glyph once.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace narv::platform {

// An 8-bit coverage raster placed relative to the pen: its top-left pixel is
// at (pen x + left, baseline - top).
struct Coverage {
  int left = 0, top = 0, w = 0, h = 0;
  int stride = 0;  // bytes per row, a multiple of 4 as pixman wants
  std::vector<uint8_t> pixels;
  pixman_image_t* mask = nullptr;  // an a8 view of pixels; null when empty

  Coverage() = default;
  Coverage(const Coverage&) = delete;
  Coverage& operator=(const Coverage&) = delete;
  ~Coverage();
  void Allocate(int w, int h);
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * stride; }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * stride; }
};

struct Glyph {
  int advance = 0;  // whole pixels
  Coverage fill;
  Coverage edge;    // the fill dilated by the edge width; empty for fonts without edge
};

// Grows `src` by a disc of radius r: each pixel takes the largest coverage
// within the disc around it.
void DilateCoverage(const Coverage& src, int r, Coverage* out);

class GlyphCache {
 public:
  // Null when the character is not cached.
  const Glyph* Find(char32_t c);
  const Glyph* Insert(char32_t c, std::unique_ptr<Glyph> g, size_t capacity);
  void Clear();
  size_t Size() const { return map_.size(); }

 private:
  using Entry = std::pair<char32_t, std::unique_ptr<Glyph>>;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<char32_t, std::list<Entry>::iterator> map_;
};

}  // namespace narv::platform

/*
 * Builds zeroed coverage rasters that pixman reads in place, and grows them into edges. Finished
 * glyphs sit in a list ordered by last use. A map holds iterators into that list, so both must
 * change together.
 */
#include "platform/text/glyph_cache.h"

#include <algorithm>
#include <cstring>

namespace narv::platform {

Coverage::~Coverage() {
  if (mask) pixman_image_unref(mask);
}

void Coverage::Allocate(int width, int height) {
  // The mask points into pixels, so it goes before the buffer can move.
  if (mask) pixman_image_unref(mask);
  mask = nullptr;
  w = std::max(width, 0);
  h = std::max(height, 0);
  stride = (w + 3) & ~3;
  pixels.assign(static_cast<size_t>(stride) * h, 0);
  if (w > 0 && h > 0) {
    mask = pixman_image_create_bits(PIXMAN_a8, w, h, reinterpret_cast<uint32_t*>(pixels.data()), stride);
  }
}

// `out` must not be `src`: Allocate wipes it first.
void DilateCoverage(const Coverage& src, int r, Coverage* out) {
  out->Allocate(src.w + 2 * r, src.h + 2 * r);
  out->left = src.left - r;
  out->top = src.top + r;
  if (src.w <= 0 || src.h <= 0) return;
  // Offsets of a disc that is a 3 x 3 square at radius 1 and round beyond.
  const int limit = r * r + r;
  for (int dy = -r; dy <= r; ++dy) {
    // At r = 2 the limit is 6: rows up to 1 away reach 2 pixels, rows 2 away reach 1, so only the
    // corners drop out.
    int span = 0;
    while ((span + 1) * (span + 1) + dy * dy <= limit) ++span;
    // Every source row lands on output row y + r + dy, spread by +-span.
    for (int y = 0; y < src.h; ++y) {
      const uint8_t* s = src.Row(y);
      uint8_t* d = out->Row(y + r + dy);
      for (int x = 0; x < src.w; ++x) {
        const uint8_t v = s[x];
        if (!v) continue;
        uint8_t* p = d + x + r - span;
        for (int k = 0; k <= 2 * span; ++k) p[k] = std::max(p[k], v);
      }
    }
  }
}

const Glyph* GlyphCache::Find(char32_t c) {
  auto it = map_.find(c);
  if (it == map_.end()) return nullptr;
  // Splicing relinks the node, so the map's iterator stays valid.
  if (it->second != order_.begin()) order_.splice(order_.begin(), order_, it->second);
  return it->second->second.get();
}

const Glyph* GlyphCache::Insert(char32_t c, std::unique_ptr<Glyph> g, size_t capacity) {
  if (auto it = map_.find(c); it != map_.end()) {
    order_.erase(it->second);
    map_.erase(it);
  }
  // Eviction frees the glyph and any pointer to it dangles; capacity 0 counts as 1.
  while (!order_.empty() && map_.size() >= std::max<size_t>(capacity, 1)) {
    map_.erase(order_.back().first);
    order_.pop_back();
  }
  order_.emplace_front(c, std::move(g));
  map_[c] = order_.begin();
  return order_.front().second.get();
}

void GlyphCache::Clear() {
  map_.clear();
  order_.clear();
}

}  // namespace narv::platform

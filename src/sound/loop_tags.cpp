/*
 * Finds the loop points written as text near the start of a sound file and stores them under the
 * sound's handle, the end as start plus length. A value of 0 leaves its table untouched.
 */
#include <cstring>

#include "sound/sound_manager.h"

namespace narv {
namespace {

constexpr size_t kScanBytes = 1000;

// Digits right after the tag, as far as the image goes; wraps like the
// 32-bit accumulator it is.
int32_t DigitsAt(const uint8_t* image, size_t size, size_t at) {
  uint32_t v = 0;
  for (; at < size && image[at] >= '0' && image[at] <= '9'; ++at) v = v * 10u + (image[at] - '0');
  return static_cast<int32_t>(v);
}

bool TagAt(const uint8_t* image, size_t size, size_t at, const char* tag, size_t len) {
  // The subtraction cannot wrap, because the scan passes only positions below size.
  return size - at >= len && std::memcmp(image + at, tag, len) == 0;
}

}  // namespace

LoopTags ScanLoopTags(const uint8_t* image, size_t size) {
  LoopTags tags;
  if (!image) return tags;
  // Only a tag's L has to lie within the first kScanBytes; its digits may run on up to size.
  const size_t limit = size < kScanBytes ? size : kScanBytes;
  for (size_t p = 0; p < limit; ++p) {
    const void* l = std::memchr(image + p, 'L', limit - p);
    if (!l) break;
    p = static_cast<const uint8_t*>(l) - image;
    if (TagAt(image, size, p, "LOOPSTART=", 10)) tags.start = DigitsAt(image, size, p + 10);
    if (TagAt(image, size, p, "LOOPLENGTH=", 11)) tags.length = DigitsAt(image, size, p + 11);
  }
  return tags;
}

void SoundManager::ReadLoopTags(int handle, const uint8_t* image, size_t size) {
  const LoopTags tags = ScanLoopTags(image, size);
  if (tags.start != 0) LoopStarts[handle] = tags.start;
  // Start 1000 and length 500 store an end of 1500; the sum is unsigned so that it wraps.
  if (tags.length != 0) LoopEnds[handle] = static_cast<int32_t>(static_cast<uint32_t>(tags.start) + tags.length);
}

}  // namespace narv

/*
 * Hands out zeroed blocks, from calloc below 64 KiB and from an anonymous mapping from there up,
 * and ZeroedBytes owns one. The size alone tells FreeZeroPages how to release a block, so it must
 * be the size asked for.
 */
#include "platform/core/zero_pages.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <utility>

namespace narv::platform {
namespace {

// Smaller blocks are not worth a mapping of their own.
constexpr size_t kMappedFrom = size_t{64} * 1024;

}  // namespace

void* AllocateZeroPages(size_t bytes) {
  // calloc may answer null for 0 bytes, which would read as memory running out, so one byte is
  // requested.
  if (bytes < kMappedFrom) return std::calloc(bytes ? bytes : 1, 1);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void FreeZeroPages(void* block, size_t bytes) {
  if (!block) return;
  if (bytes < kMappedFrom) {
    std::free(block);
  } else {
    munmap(block, bytes);
  }
}

ZeroedBytes::ZeroedBytes(size_t bytes) : data_(static_cast<uint8_t*>(AllocateZeroPages(bytes))), size_(bytes) {
  if (!data_) throw std::bad_alloc();
}

ZeroedBytes::~ZeroedBytes() { FreeZeroPages(data_, size_); }

ZeroedBytes::ZeroedBytes(ZeroedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ZeroedBytes& ZeroedBytes::operator=(ZeroedBytes&& other) noexcept {
  if (this != &other) {
    // Must come before size_ is overwritten, as the old size decides how the old block is
    // released.
    FreeZeroPages(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

}  // namespace narv::platform

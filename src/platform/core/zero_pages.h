// Blocks of bytes that read as zero until written. A large block is mapped
// straight from the system, so the pages nobody writes cost neither time
// nor memory; a small one comes from calloc. A heap block cannot promise
// that: calloc clears every byte of memory the heap used before.
#pragma once

#include <cstddef>
#include <cstdint>

namespace narv::platform {

// nullptr when memory runs out. Release with FreeZeroPages and the same size.
void* AllocateZeroPages(size_t bytes);
void FreeZeroPages(void* block, size_t bytes);

// One such block that owns itself; moves, never copies.
class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  // Throws std::bad_alloc when memory runs out.
  explicit ZeroedBytes(size_t bytes);
  ~ZeroedBytes();
  ZeroedBytes(ZeroedBytes&& other) noexcept;
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept;
  ZeroedBytes(const ZeroedBytes&) = delete;
  ZeroedBytes& operator=(const ZeroedBytes&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  uint8_t& operator[](size_t i) const { return data_[i]; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace narv::platform

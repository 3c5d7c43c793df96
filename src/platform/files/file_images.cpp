// Blocks that hold whole files in memory. A large one is mapped on its own,
// aligned to the system's large pages and marked for them: reading a 50 MB
// archive into it then takes a few dozen page faults instead of thousands,
// which on a virtual machine costs more than the copy itself.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "platform/dx_file_images.h"

namespace {
constexpr size_t kLargePage = size_t{2} << 20;

size_t Mapped(size_t n) { return (n + kLargePage - 1) / kLargePage * kLargePage; }
}  // namespace

void* DxAllocFileImage(size_t n) noexcept {
  if (n == 0) return nullptr;
  if (n < kLargePage) return std::malloc(n);
  const size_t mapped = Mapped(n);
  if (mapped < n) return nullptr;
  // One large page more, so the block can start on a large-page boundary.
  const size_t span = mapped + kLargePage;
  if (span < mapped) return nullptr;
  void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
  if (aligned > start) ::munmap(p, aligned - start);
  const uintptr_t end = aligned + mapped;
  if (start + span > end) ::munmap(reinterpret_cast<void*>(end), start + span - end);
  // Only a hint: where the system gives no large pages, ordinary ones serve.
  ::madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void DxFreeFileImage(void* p, size_t n) noexcept {
  if (!p) return;
  if (n < kLargePage) return std::free(p);
  ::munmap(p, Mapped(n));
}

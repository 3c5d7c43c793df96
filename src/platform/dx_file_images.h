// Blocks of memory that hold whole files, such as archives read into memory
// at start-up.
#pragma once

#include <cstddef>

// A block for a whole file held in memory, its bytes left as they are (the
// caller overwrites them). Large blocks come in the system's large pages
// where it has them, so reading a big file into one costs few page faults.
// Null when memory runs out or n is 0; freed with the same size.
void* DxAllocFileImage(size_t n) noexcept;
void DxFreeFileImage(void* p, size_t n) noexcept;

// Writing whole files so that a cut-short write never loses the old file.
#pragma once

#include <cstddef>

// Writes the bytes to a temporary file in the target's folder, flushes it to
// disk and renames it over the target. False (the old file untouched) when
// any step fails.
bool SvcWriteFileAtomic(const char* path, const void* data, size_t size) noexcept;

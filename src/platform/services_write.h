// Writing whole files so that a cut-short write never loses the old file.
#pragma once

#include <cstddef>

// Writes the bytes to a temporary file in the target's folder, flushes it to
// disk and renames it over the target. False (the old file untouched) when
// any step fails.
bool SvcWriteFileAtomic(const char* path, const void* data, size_t size) noexcept;
// The same, except that a regular file that already holds exactly these
// bytes (with the mode a write gives) is left untouched, its times with it;
// true then too. A file or folder the write could not replace is written
// to as above, so its failure still shows.
bool SvcWriteFileAtomicUnlessSame(const char* path, const void* data, size_t size) noexcept;

// Removes the temporary files that writes cut short (a crash, a kill) left
// in a folder; a temporary that a running write holds is kept.
void SvcRemoveStaleTemporaries(const char* folder) noexcept;

// The bytes the user may still write on the volume that holds `path` (a
// file or a folder; its nearest existing folder counts); -1 when unknown.
long long SvcFreeDiskSpace(const char* path) noexcept;

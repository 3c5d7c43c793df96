// The archive binding of the file layer. Any folder on the way to a file
// may be replaced by an archive named like the folder plus "." and the
// archive extension; the file is then looked up inside it under the rest of
// its path, before (or, loose files first, after) the loose file. Only
// folders inside the game folder are ever looked for as archives, and a
// name inside an archive can never lead out of the folder it stands for.
#pragma once

#include <cstdint>
#include <string>

#include "data/file_layer.h"

namespace narv::ArchiveDirectory {

inline constexpr int kMaxCachedArchives = 4096;
inline constexpr int kMaxOpenFiles = 0x8000;
inline constexpr uint32_t kStreamMark = 0xF0000000u;
inline constexpr size_t kMaxFullPathUnits = 1535;

const StreamFunctionTable& Binding();

// The size of the file at `path` as an open finds it, whether an archive
// holds it, and its first `n` bytes, the rest neither read nor decoded
// where the archive's coding allows (ArchiveStream::PeekHead): the bytes
// got, or -1 when the file cannot be opened.
int64_t PeekFile(const char* path, void* head, int64_t n, int64_t* size, bool* inArchive);

// Reads the archive at `path` whole into memory and holds it in the cache
// until released, also when it is already cached read from its file (the
// copy in memory then takes that entry's place): 0 when it is cached in
// memory afterwards, -1 otherwise.
int PreloadArchive(const char* path, int background = 0);
// Drops the reference a preload took (the cache entry of exactly that
// path), then closes every archive without references. Answers 0.
int ReleaseArchive(const char* path);
// Closes cached archives without references, or every one with `all`.
void CloseUnusedArchives(bool all);
// Closes everything and forgets the last match (platform shut-down).
void Terminate();

// For tests: the number of cached archives, and the reference count of the
// entry cached under `path` (made full and upper-cased), -1 when none.
int CachedArchiveCount();
int ReferencesOf(const char* path);
// For tests: 1 when the archive cached under `path` is held in memory, 0
// when it is read from its file, -1 when none is cached.
int ResidencyOf(const char* path);

}  // namespace narv::ArchiveDirectory

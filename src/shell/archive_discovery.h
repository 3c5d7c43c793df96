// Which archives stand for the game's data, found before the basic data is
// read, and the archives preloaded into memory once the platform runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace narv {

// Archive discovery, before the basic data is read: false after its message
// box when the data cannot be used, which ends start-up.
bool DiscoverArchives();
// Preloads the archives that fit in memory, once the platform runs, and
// notes their paths in the shell status; shut-down releases them.
void PreloadArchives();
void ReleasePreloadedArchives();

// What a file at `path` is: -1 neither it nor the folder it stands for
// (the path cut at its last ".") exists; 0 no such file but the folder
// exists; -2 not an archive; 9 an archive of another format version; 10,
// 11, 12 archives of the three known kinds; -3 an archive of an unknown
// kind. Paths that lead out of the game folder count as missing.
int ArchiveProbe(const std::string& path);

// Preloads may use this share of the available memory, up to a fixed cap,
// each archive below a fixed size.
inline constexpr double kPreloadMemoryShare = 0.6;
inline constexpr uint64_t kPreloadBudgetCap = 3145728000ull;
inline constexpr int64_t kPreloadMaxArchiveSize = 134217728;  // 128 MiB

}  // namespace narv

// The one place the platform's loaders read a game file by path: through the
// file layer's provider when one is set, else from the loose file.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dx_files.h"

namespace narv::platform {

// The whole file into `out`; false when it cannot be opened or read whole.
bool ReadGameFile(const char* path, std::vector<uint8_t>* out);

// The size of a game file, whether an archive holds it, and its first `n`
// bytes (fewer for a smaller file), the rest neither read nor, where the
// archive's coding allows, decoded: the bytes got, or -1 when it cannot be
// opened.
int64_t PeekGameFile(const char* path, void* head, int64_t n, int64_t* size, bool* inArchive);

// The provider game files are read through now: the file layer's, or the
// loose files' when none is set.
const DxStreamProvider& CurrentStreamProvider();

}  // namespace narv::platform

// The watch lists of test play: variables whose writes, and pictures whose
// operations, are traced into the debug log.
#pragma once

#include <cstdint>
#include <set>

namespace narv {

extern std::set<int32_t> g_WatchedVariables;  // absolute variable IDs
extern std::set<int32_t> g_WatchedPictures;   // picture numbers

}  // namespace narv

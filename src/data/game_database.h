// The three databases, the common events and the tile sets, as far as the
// shell loads them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "data/database.h"
#include "data/tile_set.h"

namespace narv {

extern std::map<std::string, int> g_CommonEventNameIndex;


}  // namespace narv

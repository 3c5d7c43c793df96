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

// The ".common" files the insert-common-file command has imported, by the
// name it was given, to the index of the first common event each added.
// Every full read of the common events empties it, so that the next call
// imports the file again.
extern std::map<std::string, int32_t> g_ImportedCommonFiles;

// g_CommonEventNameIndex emptied and filled from g_CommonEvents: every
// non-empty name to its index, the later of two equal names winning.
void RebuildCommonEventNameIndex();

}  // namespace narv

#include "data/game_database.h"

#include "data/call_trace.h"

namespace narv {

std::map<std::string, int> g_CommonEventNameIndex;
TileSetList g_TileSets;

// The readers of these formats are not part of this build yet: there are
// no common events and no tile sets.
void TileSetList::Load() {}

}  // namespace narv

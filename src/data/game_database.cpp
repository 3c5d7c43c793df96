/*
 * Holds the lookup maps for common events and refills the name index in ascending order, so a
 * later duplicate overwrites.
 */
#include "data/game_database.h"

namespace narv {

std::map<std::string, int> g_CommonEventNameIndex;
std::map<std::string, int32_t> g_ImportedCommonFiles;

void RebuildCommonEventNameIndex() {
  g_CommonEventNameIndex.clear();
  for (size_t i = 0; i < g_CommonEvents.size(); ++i) {
    if (!g_CommonEvents[i].name.empty()) g_CommonEventNameIndex[g_CommonEvents[i].name] = static_cast<int>(i);
  }
}

}  // namespace narv

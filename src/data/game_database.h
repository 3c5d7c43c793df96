// The three databases, the common events and the tile sets, as far as the
// shell loads them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/database.h"

namespace narv {

// One event command: int argument 0 is the code; texts count from 0.
struct EventCommand {
  std::vector<int32_t> ints;
  std::vector<std::string> texts;
};
using CommandList = std::vector<EventCommand>;

struct CommonEvent {
  std::string name;
  CommandList commands;
};

struct TileSetList {
  void Load();
};

extern std::vector<CommonEvent> g_CommonEvents;
extern std::map<std::string, int> g_CommonEventNameIndex;
extern TileSetList g_TileSets;

// 1 on success; 0 when the file is missing or damaged (after its report).
int LoadCommonEvents(const std::string& path);

}  // namespace narv

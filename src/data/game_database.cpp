#include "data/game_database.h"

namespace narv {

std::map<std::string, int> g_CommonEventNameIndex;

}  // namespace narv

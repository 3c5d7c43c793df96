#include "map/map_state.h"

namespace narv {

MapState g_MapState;
Game_Player g_Player;

}  // namespace narv

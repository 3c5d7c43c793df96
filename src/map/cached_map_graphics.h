// The map's tile and chip images from the graphic cache: what the player
// installs, and what tests that draw from real image files install too.
#pragma once

#include "map/map_host.h"

namespace narv {

MapGraphics& CachedMapImages();

}  // namespace narv

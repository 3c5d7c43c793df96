// The map's tile and chip images, from the graphic cache.
#pragma once

#include "map/map_host.h"

namespace narv {

MapGraphics& CachedMapImages();

}  // namespace narv

#include "map/map_host.h"

namespace narv {

MapHost g_MapHost;

namespace {
MapGraphics g_defaultGraphics;
MapGraphics* g_graphics = &g_defaultGraphics;
}  // namespace

int MapFirstVisibleTileRow() { return g_MapHost.firstVisibleTileRow ? g_MapHost.firstVisibleTileRow() : -1; }

int MapGraphics::Load(int, int, int, const std::string&) { return -1; }
const std::vector<int>* MapGraphics::Elements(int) { return nullptr; }
bool MapGraphics::MaskLayerExists() { return false; }

MapGraphics& CurrentMapGraphics() { return *g_graphics; }
void SetMapGraphics(MapGraphics* graphics) { g_graphics = graphics ? graphics : &g_defaultGraphics; }

}  // namespace narv

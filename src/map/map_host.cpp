#include "map/map_host.h"

#include <algorithm>

namespace narv {

MapHost g_MapHost;

namespace {
int Read(const int* p, int unbound) { return p ? *p : unbound; }
MapGraphics g_defaultGraphics;
MapGraphics* g_graphics = &g_defaultGraphics;
}  // namespace

int MapScreenWidth() { return Read(g_MapHost.screenWidth, 640); }
int MapScreenHeight() { return Read(g_MapHost.screenHeight, 480); }
int MapScreenScale() { return std::max(1, Read(g_MapHost.screenScale, 1)); }
int MapTileSize() { return std::max(1, Read(g_MapHost.tileSize, 16)); }
int MapSoftMode() { return Read(g_MapHost.softMode, 0); }
int MapFrameStep() { return std::max(1, Read(g_MapHost.frameStep, 1)); }
int MapFirstVisibleTileRow() { return g_MapHost.firstVisibleTileRow ? g_MapHost.firstVisibleTileRow() : -1; }

int MapGraphics::Load(int, int, int, const std::string&) { return -1; }
const std::vector<int>* MapGraphics::Elements(int) { return nullptr; }
bool MapGraphics::MaskLayerExists() { return false; }

MapGraphics& GetMapGraphics() { return *g_graphics; }
void SetMapGraphics(MapGraphics* graphics) { g_graphics = graphics ? graphics : &g_defaultGraphics; }

}  // namespace narv

/*
 * Keeps one pointer to the host and one to the graphics, both aimed at built-in defaults until
 * others are installed. Setting null selects the default again, so the pointers are never null and
 * the Current functions dereference them unchecked.
 */
#include "map/map_host.h"

namespace narv {

namespace {
MapHost g_defaultHost;
MapHost* g_host = &g_defaultHost;
MapGraphics g_defaultGraphics;
MapGraphics* g_graphics = &g_defaultGraphics;
}  // namespace

int MapHost::FirstVisibleTileRow() { return -1; }
std::string MapHost::EscapesToSource(std::string_view text) { return std::string(text); }

MapHost& CurrentMapHost() { return *g_host; }
void SetMapHost(MapHost* host) { g_host = host ? host : &g_defaultHost; }

int MapGraphics::Load(int, int, int, const std::string&) { return -1; }
const std::vector<int>* MapGraphics::Elements(int) { return nullptr; }
bool MapGraphics::MaskLayerExists() { return false; }

MapGraphics& CurrentMapGraphics() { return *g_graphics; }
void SetMapGraphics(MapGraphics* graphics) { g_graphics = graphics ? graphics : &g_defaultGraphics; }

}  // namespace narv

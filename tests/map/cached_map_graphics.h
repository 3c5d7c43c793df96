// The map's images from the graphic cache, as the player installs them, for
// tests that draw characters from real image files.
#pragma once

#include <string>
#include <vector>

#include "map/map_host.h"
#include "picture/graphic_cache.h"
#include "picture/pictures.h"

namespace narv::test {

class CachedMapGraphics : public MapGraphics {
 public:
  int Load(int divX, int divY, int mode, const std::string& name) override {
    if (!LoadGraphic(divX, divY, mode, name)) return -1;
    return g_GraphicCache.Find(name);
  }
  const std::vector<int>* Elements(int entry) override {
    if (entry < 0 || static_cast<size_t>(entry) >= g_GraphicCache.Handles.size()) return nullptr;
    return &g_GraphicCache.Handles[static_cast<size_t>(entry)];
  }
  bool MaskLayerExists() override { return g_MaskLayer.created; }
};

}  // namespace narv::test

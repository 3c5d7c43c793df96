/*
 * Serves the map code's image requests from the shared graphic cache, through one object that
 * holds no state of its own.
 */
#include "map/cached_map_graphics.h"

#include "screen/graphic_cache.h"
#include "screen/mask_layer.h"

namespace narv {
namespace {

class CachedMapGraphics : public MapGraphics {
 public:
  int Load(int divX, int divY, int mode, const std::string& name) override {
    // The name is looked up only after a successful load.
    if (!LoadGraphic(divX, divY, mode, name)) return -1;
    return g_GraphicCache.Find(name);
  }
  const std::vector<int>* Elements(int entry) override {
    if (entry < 0 || static_cast<size_t>(entry) >= g_GraphicCache.Handles.size()) return nullptr;
    // Points into the cache itself, not at a copy.
    return &g_GraphicCache.Handles[static_cast<size_t>(entry)];
  }
  bool MaskLayerExists() override { return g_MaskLayer.created; }
};

}  // namespace

MapGraphics& CachedMapImages() {
  static CachedMapGraphics graphics;
  return graphics;
}

}  // namespace narv

// What the map's drawing pieces read of the layers above them: the screen
// and tile settings the shell owns, and the images of the graphic cache.
// The shell binds both at start-up; until then every setting answers its
// start value and no image loads.
#pragma once

#include <string>
#include <vector>

namespace narv {

struct MapHost {
  const int* screenScale = nullptr;   // 2 for a 320 x 240 game, else 1
  const int* screenWidth = nullptr;   // drawing-screen size, already scaled
  const int* screenHeight = nullptr;
  const int* tileSize = nullptr;
};
extern MapHost g_MapHost;

int MapScreenScale();   // at least 1
int MapScreenWidth();   // 640 unbound
int MapScreenHeight();  // 480 unbound
int MapTileSize();      // 32 unbound, at least 2

// The images tiles and character chips are drawn from. The default loads
// nothing.
class MapGraphics {
 public:
  virtual ~MapGraphics() = default;
  // Loads an image through the graphic cache (mode 0: divX x divY cells;
  // mode 1: cells of divX x divY pixels). Its entry, or -1 after the load
  // failed (the cache reports why).
  virtual int Load(int divX, int divY, int mode, const std::string& name);
  // The handles of an entry: element 0 the whole image, then its cells row
  // by row; null for no entry. Valid until the next load or clear.
  virtual const std::vector<int>* Elements(int entry);
  // Whether the screen's mask layer exists now.
  virtual bool MaskLayerExists();
};
MapGraphics& GetMapGraphics();
// Installs the graphics (null puts the empty default back); the caller
// keeps it alive while it is installed.
void SetMapGraphics(MapGraphics* graphics);

}  // namespace narv

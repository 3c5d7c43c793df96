// What the map and its characters read of the layers above: the first tile
// row of the tile drawer, the source form of display escapes and the images
// of the graphic cache (the run settings sit below the map and are read
// directly). The shell installs them at start-up; until then no image loads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace narv {

class MapHost {
 public:
  virtual ~MapHost() = default;
  // The first tile row the tile drawer draws in its image-list mode; by
  // default characters are placed as if it drew from row -1.
  virtual int FirstVisibleTileRow();
  // A text's display escapes back in their source form (the backdrops'
  // file names come from system strings); by default names are used as
  // stored.
  virtual std::string EscapesToSource(std::string_view text);
};
MapHost& CurrentMapHost();
// Installs the host (null puts the default back); the caller keeps it
// alive while it is installed.
void SetMapHost(MapHost* host);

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
MapGraphics& CurrentMapGraphics();
// Installs the graphics (null puts the empty default back); the caller
// keeps it alive while it is installed.
void SetMapGraphics(MapGraphics* graphics);

}  // namespace narv

// How the map is shown, a slice of SystemState saved with the game: the
// panorama and the fog, the view's offset and scroll lock, and the tile
// drawing modes with their image list. The map library (narv_map) owns it:
// its scene, tile drawer and scroll read and keep it; commands and system
// values set it through its calls (map/map_settings.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace narv {

struct MapView {
  int32_t panoramaNumber = -1, panoramaScrollX = 0, panoramaScrollY = 0, panoramaParallax = 0;
  std::string panoramaFileName;
  int32_t fogNumber = -1, fogScrollX = 0, fogScrollY = 0, fogBlendMode = 0, fogOpacity = 255, fogParallax = 0;
  std::string fogFileName;

  int32_t scrollLocked = 0;
  int32_t cameraOffsetX = 0, cameraOffsetY = 0;

  uint8_t tileSampling = 0;  // 1 draws the map's tiles with bilinear sampling
  int32_t tileImageMode = 0;
  int32_t mapMaskSwitch = 0;
  // The map-setting list: while tileImageMode is 1 the tile drawer draws
  // slot k + 1's image over the cells whose attribute index is k. Five
  // parallel columns of one length; an empty image is a free slot. Save
  // files do not store it.
  struct MapSettingList {
    std::vector<std::string> images;
    std::vector<int32_t> offsetsX, offsetsY;  // pixels added to the drawing position
    std::vector<int32_t> frameCounts;        // frames the image is cut into, at least 1
    std::vector<int32_t> frameWaits;         // frames each image frame is shown, at least 1
    size_t Size() const { return images.size(); }
    void Clear() {
      images.clear();
      offsetsX.clear();
      offsetsY.clear();
      frameCounts.clear();
      frameWaits.clear();
    }
  } mapSettingList;
};

}  // namespace narv

// The numbered pictures, the graphic caches and the mask layer, as far as
// the shell drives them at a reload and after a graphics reset.
#pragma once

#include <cstdint>

namespace narv {

struct PictureList {
  void Clear(bool alsoImages);
};

extern PictureList g_PictureList;

struct MaskLayer {
  uint8_t created = 0;  // 1 once the mask screen exists
};
extern MaskLayer g_MaskLayer;

void ClearGraphicCache();
void ReLoadGraphic(int flag);
void ReloadPictureImages(int flag);
void ClearMasks();

}  // namespace narv

// The numbered pictures, the graphic caches and the mask layer, as far as
// the shell drives them at a reload and after a graphics reset.
#pragma once

#include <cstdint>

#include "picture/graphic_cache.h"

namespace narv {

struct PictureList {
  void Clear(bool alsoImages);
};

extern PictureList g_PictureList;

struct MaskLayer {
  uint8_t created = 0;  // 1 once the mask screen exists
};
extern MaskLayer g_MaskLayer;

// The pictures' one reset: the picture list and the mask layer back to
// their start values.
void ResetPictureGlobals();
// What a title and data reload renews: the picture list. The reload empties
// the graphic cache and the mask layer through their own calls first, so
// the cache keeps its connections.
void ResetPicturesForReload();
// What a title and data reload renews of the game's state block: all of it
// but a pending restart, with its transition screens made again (the block's
// images belong to this floor). The screen settings the system state's
// defaults come from stay.
void ResetGameStateBlockForReload();

// Per-frame update of every picture.
void UpdatePictures();
// Draws the pictures of a layer: -1 numbers -99,999 to -1, 0 numbers 0 to
// 99,999, 1 numbers above 99,999.
void DrawPictureLayer(int layer);
// Loads a picture image by name through the picture image cache.
void AcquirePictureImage(const char* name);

void ReloadPictureImages(int flag);
void ClearMasks();

}  // namespace narv

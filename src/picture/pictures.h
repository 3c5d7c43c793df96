// The mask layer and the state block's reload, as far as the shell drives
// them at a reload and after a graphics reset. The numbered pictures live
// above the map and the windows (pictures/picture_list.h).
#pragma once

#include <cstdint>

#include "picture/graphic_cache.h"

namespace narv {

struct MaskLayer {
  uint8_t created = 0;  // 1 once the mask screen exists
};
extern MaskLayer g_MaskLayer;

// The screen images' one reset: the graphic cache and the mask layer back
// to their start values.
void ResetPictureGlobals();
// What a title and data reload renews of the game's state block: all of it
// but a pending restart, with its transition screens made again (the block's
// images belong to this floor). The screen settings the system state's
// defaults come from stay.
void ResetGameStateBlockForReload();

void ClearMasks();

}  // namespace narv

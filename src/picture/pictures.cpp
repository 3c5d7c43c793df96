#include "picture/pictures.h"

#include "state/game_state.h"

namespace narv {

MaskLayer g_MaskLayer;

void ResetPictureGlobals() {
  g_MaskLayer = MaskLayer();
  g_GraphicCache = GraphicCache();
}

void ClearMasks() {}

}  // namespace narv

#include "picture/pictures.h"

#include "platform/dx.h"
#include "state/game_state.h"

namespace narv {

MaskLayer g_MaskLayer;

void ResetPictureGlobals() {
  g_MaskLayer = MaskLayer();
  // A fresh record knows of no layer and no mask image, so the platform
  // keeps none either.
  DxDeleteMaskScreen();
  DxDeleteAllMasks();
  g_GraphicCache = GraphicCache();
}

}  // namespace narv

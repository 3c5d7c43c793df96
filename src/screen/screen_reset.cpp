#include "screen/mask_layer.h"

#include "platform/dx.h"
#include "state/game_state.h"

namespace narv {

MaskLayer g_MaskLayer;

void ResetScreenGlobals() {
  g_MaskLayer = MaskLayer();
  // A fresh record knows of no layer and no mask image, so the platform
  // keeps none either.
  DxDeleteMaskScreen();
  DxDeleteAllMasks();
  g_GraphicCache = GraphicCache();
}

}  // namespace narv

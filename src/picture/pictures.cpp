#include "picture/pictures.h"

#include "state/game_state.h"

namespace narv {

PictureList g_PictureList;
MaskLayer g_MaskLayer;

void ResetPicturesForReload() { g_PictureList = PictureList(); }

void ResetPictureGlobals() {
  g_PictureList = PictureList();
  g_MaskLayer = MaskLayer();
  g_GraphicCache = GraphicCache();
}

void PictureList::Clear(bool) {}
void UpdatePictures() {}

void DrawPictureLayer(int) {}

void AcquirePictureImage(const char*) {}
// The pictures themselves are not kept yet; the map and screen captures
// they show are made again from their soft copies, which a device reset
// leaves intact.
void ReloadPictureImages(int) { g_SystemState.CaptureScreen(99); }
void ClearMasks() {}

}  // namespace narv

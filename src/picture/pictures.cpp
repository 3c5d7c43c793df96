#include "picture/pictures.h"

#include "data/call_trace.h"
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
void UpdatePictures() { g_CallTrace.Note("UpdatePictures"); }

void DrawPictureLayer(int layer) {
  static constexpr const char* kNames[] = {"DrawPictureLayer(-1)", "DrawPictureLayer(0)", "DrawPictureLayer(1)"};
  if (layer >= -1 && layer <= 1) g_CallTrace.Note(kNames[layer + 1]);
}

void AcquirePictureImage(const char*) { g_CallTrace.Note("AcquirePictureImage"); }
// The pictures themselves are not kept yet; the map and screen captures
// they show are made again from their soft copies, which a device reset
// leaves intact.
void ReloadPictureImages(int) { g_SystemState.CaptureScreen(99); }
void ClearMasks() {}

}  // namespace narv

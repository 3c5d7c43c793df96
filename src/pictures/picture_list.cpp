#include "pictures/picture_list.h"

#include "data/call_trace.h"
#include "pictures/picture_images.h"
#include "state/game_state.h"

namespace narv {

PictureList g_PictureList;
PictureImageCache g_PictureImageCache;

void ResetPictureListGlobals() {
  g_PictureList = PictureList();
  g_PictureImageCache = PictureImageCache();
}

void ResetPicturesForReload() { g_PictureList = PictureList(); }

void PictureList::Clear(bool) { Records.clear(); }
void UpdatePictures() { g_CallTrace.Note("UpdatePictures"); }

void DrawPictureLayer(int layer) {
  static constexpr const char* kNames[] = {"DrawPictureLayer(-1)", "DrawPictureLayer(0)", "DrawPictureLayer(1)"};
  if (layer >= -1 && layer <= 1) g_CallTrace.Note(kNames[layer + 1]);
}

void ReloadPictureImagesByName(const std::string&) { g_CallTrace.Note("AcquirePictureImage"); }

// The pictures themselves are not kept yet; the map and screen captures
// they show are made again from their soft copies, which a device reset
// leaves intact.
void ReloadPictureImages(int) { g_SystemState.CaptureScreen(99); }

}  // namespace narv

#include "picture/pictures.h"

namespace narv {

PictureList g_PictureList;
MaskLayer g_MaskLayer;

void PictureList::Clear(bool) {}
void ClearGraphicCache() {}
void ReLoadGraphic(int) {}
void ReloadPictureImages(int) {}
void ClearMasks() {}

}  // namespace narv

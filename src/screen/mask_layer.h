// The mask layer that masked pictures are drawn through, and the screen
// library's one reset.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "screen/graphic_cache.h"

namespace narv {

// One change to the mask layer, as the replay list keeps it.
struct MaskOperation {
  static constexpr int32_t kFill = -1, kImage = 1;
  int32_t kind = kFill;
  int32_t x = 0, y = 0;
  int32_t mode = 0;  // a fill's value, or a mask image's draw mode
  std::string fileName;
};

// The platform's one mask layer with the mask images drawn into it, and
// what was done to it since the last fill, so it can be drawn again when a
// graphics reset loses it.
struct MaskLayer {
  // The x of a replayed fill; no mask image is drawn this far left.
  static constexpr int32_t kFillMark = -9999;

  int32_t created = 0;  // 1 once the mask screen exists
  // Mask image handles by file name (relative to the data folder); -1 for a
  // file that could not be loaded, so it is reported once.
  std::map<std::string, int32_t> images;
  // [x, y, mode] of a mask image drawn at (x, y) in drawn pixels, or
  // [kFillMark, -1, value] of a fill, each with its file name ("" for a fill).
  std::vector<std::array<int32_t, 3>> operations;
  std::vector<std::string> operationNames;
  int32_t recording = 1;  // 0 while the list is replayed

  void RecordOperation(const MaskOperation& op);
  // Draws a mask image at (x, y) in game pixels, its centre there when
  // centred is 1, with the draw mode 0 or 1; the layer is made first when
  // it does not exist yet.
  void DrawMaskImage(int32_t x, int32_t y, int32_t mode, int32_t centred, const std::string& fileName);
};
extern MaskLayer g_MaskLayer;

// The screen images' one reset: the graphic cache and the mask layer back
// to their start values; the platform's mask layer and mask images go.
void ResetScreenGlobals();

// Deletes every mask image and, when the layer exists, fills it with 0.
void ClearMasks();
// Fills the layer with 0 or 1, making it first when it does not exist.
void FillMaskLayer(int32_t value);
// Makes the layer again after a graphics reset lost it, with its mask
// images, and replays what was drawn into it since the last fill.
void RebuildMaskLayer();

}  // namespace narv

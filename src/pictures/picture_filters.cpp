// Private images and image filters. Pictures of one file share one image;
// a filter changes pixels, so before the first one the picture draws a copy
// of its own, cut into cells of its own, and the filters work on that copy.
// The shared image and cells stay in the record for when the filters are
// dropped.
#include "pictures/picture_filters.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "pictures/picture_images.h"
#include "pictures/picture_record.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// The platform's filters by number.
constexpr int kFilterGaussian = 1;
constexpr int kFilterHsb = 5;
constexpr int kFilterInvert = 6;
constexpr int kFilterLevels = 7;

// Element k of a filter entry; an entry read from a save may be short.
int32_t Arg(const std::vector<int32_t>& entry, size_t k) { return k < entry.size() ? entry[k] : 0; }

// A hue shift as the equivalent angle in -180..179.
int32_t WrapHueShift(int32_t hue) {
  const int64_t h = (static_cast<int64_t>(hue) + 180) % 360;
  return static_cast<int32_t>((h < 0 ? h + 360 : h) - 180);
}

// The blur's kernel width grows with its strength argument.
int BlurKernelWidth(int32_t a) { return a <= 7 ? 8 : a <= 11 ? 16 : 32; }

// The blur strength in 1/100 pixel for the strength argument; the platform
// limits it further.
int32_t BlurStrength(int32_t a) {
  const int64_t s = static_cast<int64_t>(std::clamp(a, 0, 16)) * (static_cast<int64_t>(a) + 1) * 10;
  return static_cast<int32_t>(std::min<int64_t>(s, std::numeric_limits<int32_t>::max()));
}

int32_t Level(int32_t v) { return std::clamp(v, 0, 255); }

// rows x columns cells of the image, row by row.
std::vector<int32_t> CutGrid(int image, int columns, int rows, int cellW, int cellH) {
  std::vector<int32_t> cells;
  cells.reserve(static_cast<size_t>(std::max(0, columns)) * static_cast<size_t>(std::max(0, rows)));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) cells.push_back(DxCreateSubImage(c * cellW, r * cellH, cellW, cellH, image));
  }
  return cells;
}

}  // namespace

void MakePictureImagePrivate(PictureRecord& r) {
  const int columns = r.IsWindow ? 3 : r.SplitX;
  const int rows = r.IsWindow ? 3 : r.SplitY;
  if (r.PrivateImage != -1) return;

  if (g_RunSettings.softMode == 1 && r.CaptureKind < 1 && r.FigureKind < 0) {
    // A copy drawn under the software renderer has no alpha channel, so a
    // picture of a file loads its copy from the file again.
    r.SharedImage = r.Image;
    r.SharedPatterns = r.Patterns;
    // A window picture keeps its size in its split and a cut-out its cut
    // size in its cell size; the load would put the whole file's there.
    const int32_t keptSplitX = r.SplitX, keptSplitY = r.SplitY;
    const int32_t keptCellW = r.CellWidth, keptCellH = r.CellHeight;
    const int32_t keptPreviousW = r.PreviousCellWidth, keptPreviousH = r.PreviousCellHeight;
    if (!LoadPrivatePictureImage(r, r.Name, columns, rows)) {
      // No shared handle may ever pass for the picture's own.
      r.Image = r.SharedImage;
      r.Patterns = std::move(r.SharedPatterns);
      r.SharedImage = -1;
      r.SharedPatterns.clear();
      return;
    }
    if (r.IsWindow) {
      r.SplitX = keptSplitX;
      r.SplitY = keptSplitY;
    }
    if (r.CutOut == 1) {
      r.CellWidth = keptCellW;
      r.CellHeight = keptCellH;
      r.PreviousCellWidth = keptPreviousW;
      r.PreviousCellHeight = keptPreviousH;
    }
    r.PrivateImage = r.Image;
    return;
  }

  r.PrivateImage = DxCreateScreenImage(r.ImageWidth, r.ImageHeight, g_RunSettings.softMode == 1 ? 0 : 1);
  if (r.PrivateImage != -1) {
    const int target = DxGetDrawScreen();
    DxSetDrawScreen(r.PrivateImage);
    DxSetDrawBlendMode(0, 255);
    DxSetDrawBright(255, 255, 255);
    DxDrawImage(0, 0, r.Image, 1);
    DxSetDrawScreen(target);
  }

  r.SharedImage = r.Image;
  r.SharedPatterns = std::move(r.Patterns);
  r.Patterns.clear();
  r.Image = r.PrivateImage;
  if (r.PrivateImage == -1) return;  // nothing to cut: the picture draws nothing
  r.Patterns = r.CutOut == 1 ? std::vector<int32_t>{DxCreateSubImage(0, 0, r.ImageWidth, r.ImageHeight, r.PrivateImage)}
                             : CutGrid(r.PrivateImage, columns, rows, r.CellWidth, r.CellHeight);
}

void ApplyPictureImageFilter(PictureRecord& r, const std::vector<int32_t>& filter) {
  if (r.FigureKind >= 0 || r.IsText) return;
  MakePictureImagePrivate(r);
  if (r.PrivateImage == -1 || filter.empty()) return;
  const int32_t a1 = Arg(filter, 1), a2 = Arg(filter, 2), a3 = Arg(filter, 3), n = Arg(filter, 4);
  switch (filter[0]) {
    case 0: DxFilterImage(r.Image, kFilterHsb, 0, WrapHueShift(a1), a2, a3); break;
    case 1: DxFilterImage(r.Image, kFilterHsb, 1, a1, a2, a3); break;
    case 2: DxFilterImage(r.Image, kFilterGaussian, BlurKernelWidth(a1), BlurStrength(a1)); break;
    case 3: DxFilterImage(r.Image, kFilterInvert); break;
    case 5: DxFilterImage(r.Image, kFilterLevels, Level(a1), Level(a2), 100, Level(a3), Level(n)); break;
    default: break;  // kind 4 and unknown kinds change nothing
  }
}

}  // namespace narv

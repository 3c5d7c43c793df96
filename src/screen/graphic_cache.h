// The store of images loaded by file name and kept for the whole run (tile
// sets, character chips, panorama, fog, inline message images), each with
// the whole image and, when asked, the image cut into a grid of cells.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace narv {

struct GraphicCache {
  // File name exactly as passed to entry number, in byte-wise order.
  std::map<std::string, int> Index;
  // Per entry: element 0 the whole image, then Columns x Rows cells row by row.
  std::vector<std::vector<int>> Handles;
  std::vector<int> Columns;
  std::vector<int> Rows;

  // The entry of a name, or -1; adds nothing.
  int Find(const std::string& name) const;
  // The handle of cell (column, row) of an entry, or -1.
  int Cell(int entry, int column, int row) const;
};

extern GraphicCache g_GraphicCache;

// mode 0: divX, divY are counts of columns and rows; mode 1: cell width and
// height in pixels. True when the image is cached afterwards (or the name is
// empty); false after a report. The first division of a name stays.
bool LoadGraphic(int divX, int divY, int mode, const std::string& name);
// mode 0: new pixels into every existing handle; mode 1: new handles for
// every entry, numbers and divisions kept. False at the first missing file.
bool ReLoadGraphic(int mode);
// Deletes every handle and empties the cache.
bool ClearGraphicCache();
// Every image goes, the cached ones with their cache, and the transition
// screens are made again at once. Whether the soft images and the masks go
// too is the caller's choice.
enum class ImagesDropped {
  kImages,                    // a live load: the masks and soft images stay
  kImagesSoftImagesAndMasks,  // a title reload: nothing of the last game stays
};
void DropAllImages(ImagesDropped which);
// An uncached load whose handles the caller owns: the whole image's handle,
// or -1. With cells given and divX or divY above 1, cells receives the whole
// handle followed by divX x divY cells.
int LoadDividedGraphic(int divX, int divY, std::vector<int>* cells, bool quiet, const std::string& name);
bool IsMovieFileName(const std::string& name);

}  // namespace narv

/*
 * Loads images by file name and cuts them into grids of cells. A cached load goes from the file
 * layer to bytes, to one whole image, to sub-images, and is stored under an entry number that
 * indexes handles, columns and rows alike. Reloading walks the same entries and keeps their
 * numbers. LoadDividedGraphic works beside the cache, so neither reloading nor clearing the cache
 * reaches its handles.
 */
#include "screen/graphic_cache.h"

#include <cctype>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/file_layer.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "screen/mask_layer.h"
#include "screen/transitions.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {

GraphicCache g_GraphicCache;

namespace {

// The whole file through the file layer, so archives apply; false when it
// cannot be opened.
bool ReadWhole(const std::string& path, std::string& bytes) {
  const int file = FileLayer::OpenFile(path.c_str(), 0);
  if (file <= 0) return false;
  const int64_t size = FileLayer::SizeOfOpenFile(file);
  bytes.assign(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  if (size > 0) {
    const int64_t got = FileLayer::ReadFile(bytes.data(), size, file);
    // A short read shrinks the buffer to the bytes that arrived, so no zero padding reaches the
    // image decoder. An empty file still counts as read.
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  DxDeleteHandle(file);
  return true;
}

int ImageFromBytes(const std::string& bytes) {
  return DxCreateImageFromMemory(bytes.data(), static_cast<int>(bytes.size()), 0, 0, 1, 0);
}

// Appends columns x rows cells of the whole image, row by row; pixels left
// over at the right and bottom belong to no cell.
void CutCells(int whole, int columns, int rows, std::vector<int>& out) {
  // A grid without columns or rows cuts nothing, which also keeps the divisions below from
  // dividing by zero.
  if (columns <= 0 || rows <= 0) return;
  int w = 0, h = 0;
  DxGetImageSize(whole, &w, &h);
  const int cw = w / columns, ch = h / rows;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) out.push_back(DxCreateSubImage(c * cw, r * ch, cw, ch, whole));
  }
}

bool EndsWithUpper(const std::string& upper, const char* ext) {
  const std::string e(ext);
  return upper.size() >= e.size() && upper.compare(upper.size() - e.size(), e.size(), e) == 0;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int GraphicCache::Find(const std::string& name) const {
  const auto it = Index.find(name);
  return it == Index.end() ? -1 : it->second;
}

int GraphicCache::Cell(int entry, int column, int row) const {
  if (entry < 0 || entry >= static_cast<int>(Handles.size())) return -1;
  if (column < 0 || row < 0 || column >= Columns[entry] || row >= Rows[entry]) return -1;
  // Element 0 is the whole image, so cells start at 1: with 4 columns, column 2 of row 1 is
  // element 1 + 4 + 2 = 7.
  const size_t i = 1 + static_cast<size_t>(row) * Columns[entry] + column;
  return i < Handles[entry].size() ? Handles[entry][i] : -1;
}

bool LoadGraphic(int divX, int divY, int mode, const std::string& name) {
  GraphicCache& cache = g_GraphicCache;
  if (cache.Index.count(name)) return true;
  if (name.empty()) return true;
  const std::string path = g_RunSettings.dataFolderPath + name;
  std::string bytes;
  if (!ReadWhole(path, bytes)) {
    ReportError(true, LocalizeMessage("■LoadGraphic error:以下のファイルが見つかりません"),
                FormatMessageText(LocalizeMessage("■エラー:「%s」が見つかりません\n"), path.c_str()),
                LocalizeMessage("ファイル読み込みエラー　※このままプレイを続行すると強制終了の恐れがあります"));
    return false;
  }
  const int handle = ImageFromBytes(bytes);
  if (handle == -1) {
    const std::string upper = Upper(name);
    if (EndsWithUpper(upper, ".MP4") || EndsWithUpper(upper, ".OGV") || EndsWithUpper(upper, ".MPG") ||
        EndsWithUpper(upper, ".AVI")) {
      ReportError(true, LocalizeMessage("■LoadGraphic error:動画ファイルは読み込めません"), name, "");
    } else {
      ReportError(true, LocalizeMessage("【アクセスエラー】ファイルにアクセスできませんでした。 "),
                  LocalizeMessage("WindowsVistaの場合「管理者として実行」でゲームを起動することで問題が解消されます。"),
                  name);
    }
    return false;
  }
  // Cell sizes become counts, the only form the cache stores: a 128-pixel-wide image with divX 32
  // gets 4 columns. A size of 0 stays 0, and a cell larger than the image gives 0 too, so only the
  // whole image is kept.
  if (mode == 1) {
    int w = 0, h = 0;
    DxGetImageSize(handle, &w, &h);
    divX = divX != 0 ? w / divX : 0;
    divY = divY != 0 ? h / divY : 0;
  }
  // The entry number is the size of Handles before the push. All three vectors must grow together,
  // or later entries would pair with the wrong grid.
  cache.Index[name] = static_cast<int>(cache.Handles.size());
  cache.Columns.push_back(divX);
  cache.Rows.push_back(divY);
  std::vector<int> handles{handle};
  CutCells(handle, divX, divY, handles);
  cache.Handles.push_back(std::move(handles));
  return true;
}

bool ReLoadGraphic(int mode) {
  GraphicCache& cache = g_GraphicCache;
  for (const auto& [name, entry] : cache.Index) {
    const std::string path = g_RunSettings.dataFolderPath + name;
    std::string bytes;
    // The file is read before its entry's handles are deleted, so a missing file leaves that entry
    // as it was; entries earlier in name order are already renewed.
    if (!ReadWhole(path, bytes)) {
      ReportError(true,
                  FormatMessageText(LocalizeMessage("■ReLoadGraphic error:ファイル %s が見つかりません\n%s"),
                                    path.c_str(), name.c_str()),
                  LocalizeMessage("ファイル読み込みエラー"), "");
      return false;
    }
    std::vector<int>& handles = cache.Handles[entry];
    if (mode == 1) {
      // Handles taken from the cache earlier are dead after this; entry numbers still work through
      // Cell, since the stored counts cut the grid again.
      for (int h : handles) DxDeleteHandle(h);
      handles.clear();
      const int whole = ImageFromBytes(bytes);
      handles.push_back(whole);
      CutCells(whole, cache.Columns[entry], cache.Rows[entry], handles);
    } else if (!handles.empty()) {
      DxReloadImageFromMemory(bytes.data(), static_cast<int>(bytes.size()), handles[0], 0, 0, 1, 0);
    }
  }
  return true;
}

bool ClearGraphicCache() {
  GraphicCache& cache = g_GraphicCache;
  for (const auto& handles : cache.Handles) {
    for (int h : handles) DxDeleteHandle(h);
  }
  // Numbering restarts at 0, so an entry number kept from before may come to name another image.
  cache = GraphicCache();
  return true;
}

int LoadDividedGraphic(int divX, int divY, std::vector<int>* cells, bool quiet, const std::string& name) {
  if (name.empty()) return -1;
  const std::string path = g_RunSettings.dataFolderPath + name;
  const int file = FileLayer::OpenFile(path.c_str(), 0);
  if (file <= 0) {
    // quiet silences only this report; a file that opens but gives no image is reported below
    // either way.
    if (!quiet) {
      ReportError(true,
                  FormatMessageText(LocalizeMessage("■ファイル %s (分割 %d,%d)が見つかりません\n"), path.c_str(),
                                    divX, divY),
                  LocalizeMessage("ファイル読み込みエラー"), "");
    }
    return -1;
  }
  int handle = -1;
  if (g_RunSettings.testPlay == 1) {
    DxDeleteHandle(file);
    std::string bytes;
    if (ReadWhole(path, bytes)) handle = ImageFromBytes(bytes);
  } else {
    handle = DxLoadImageFile(path.c_str(), 0);
    DxDeleteHandle(file);
  }
  if (handle == -1) {
    ReportError(true,
                FormatMessageText(LocalizeMessage("【ERROR】 ファイル[ %s ]が正常に読み込めませんでした。"),
                                  name.c_str()),
                "", CurrentEventLocation());
  }
  // cells is left untouched for a failed load or a 1 x 1 grid, so the returned handle is what
  // counts there.
  if (cells && handle != -1 && (divX > 1 || divY > 1)) {
    cells->clear();
    cells->push_back(handle);
    CutCells(handle, divX, divY, *cells);
  }
  return handle;
}

bool IsMovieFileName(const std::string& name) {
  if (name.size() < 4 || name[name.size() - 4] != '.') return false;
  const std::string ext = Upper(name.substr(name.size() - 3));
  return ext == "AVI" || ext == "MP4" || ext == "MPG" || ext == "OGV";
}

void DropAllImages(ImagesDropped which) {
  // The cache goes first, while its handles still exist; left alone, it would keep names for
  // deleted images. The transition screens come last, because screens made before the deletion
  // would be lost to it.
  ClearGraphicCache();
  DxDeleteAllImages(0);
  if (which == ImagesDropped::kImagesSoftImagesAndMasks) {
    DxDeleteAllSoftImages();
    ClearMasks();
  }
  CreateTransitionScreens(g_GameStateBlock.transition);
}

}  // namespace narv

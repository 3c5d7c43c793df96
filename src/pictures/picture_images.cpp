#include "pictures/picture_images.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/file_layer.h"
#include "interpreter/event_location.h"
#include "pictures/picture_filters.h"
#include "screen/screen_effects.h"
#include "pictures/picture_list.h"
#include "pictures/picture_record.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/dx_movies.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr const char* kScreenCaptureName = "<SCREENSHOT>";
constexpr const char* kMapCaptureName = "<MAP_SCREENSHOT>";

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The capture images belong to the system state, which frees the old one
// when it takes a new capture; the cache only borrows them.
bool IsCaptureName(const std::string& name) { return name == kScreenCaptureName || name == kMapCaptureName; }

void ReportLoadFailure(const char* messageKey, const std::string& path) {
  ReportError(true, LocalizeMessage("【ピクチャ表示】ファイル読み込みエラー"),
              FormatMessageText(LocalizeMessage(messageKey), path.c_str()), FormatEventLocation());
}

// The platform's movie volume for a percentage: a cubic curve that reaches
// full volume at 100.
int MovieVolumeFor(int percent) {
  // Beyond 0..101 the level is at one of its bounds already; held there,
  // the cube cannot overflow.
  const int64_t d = std::clamp<int64_t>(int64_t{100} - percent, 0, 101);
  const int64_t t = d * d * d;
  return static_cast<int>(std::clamp<int64_t>(10000 - t / 100, 0, 10000));
}

// Steps 3 to 5 of a load: a new base image of the file, or -1 after a
// report (nothing is reported for an empty name or "<<ERROR>>").
int LoadBaseImage(const std::string& name, const std::string& path) {
  const int file = FileLayer::OpenFile(path.c_str(), 0);
  if (file <= 0) {
    if (!name.empty() && name != "<<ERROR>>") ReportLoadFailure("%s が見つかりません", path);
    return -1;
  }
  int image = -1;
  if (g_RunSettings.testPlay == 0 || IsMovieFileName(path)) {
    image = DxLoadImageFile(path.c_str(), 0);
  } else {
    // In test play the file is read whole first, so an edited file is read
    // as it stands now.
    const int64_t size = FileLayer::GetFileSize(path.c_str());
    std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) {
      const int64_t got = FileLayer::ReadFile(bytes.data(), size, file);
      bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    if (!bytes.empty()) image = DxCreateImageFromMemory(bytes.data(), static_cast<int>(bytes.size()), 0, 0, 1, 0);
  }
  DxDeleteHandle(file);
  if (image <= 0) {
    ReportLoadFailure("%s を読み込みましたが画像データにできませんでした。メモリ不足の疑いがあります。", path);
    return -1;
  }
  return image;
}

// Step 7: whether the split fits the image; reported when it does not.
bool SplitFits(int splitX, int splitY, int width, int height) {
  if (splitX <= width && splitY <= height) return true;
  ReportError(true,
              FormatMessageText(LocalizeMessage("分割数が画像サイズより大きすぎます！ 横%d分割 縦%d分割  サイズX=%d Y=%d"),
                                splitX, splitY, width, height),
              FormatEventLocation(), "");
  return false;
}

// Step 8: columns x rows cells of cellW x cellH pixels, row by row.
std::vector<int32_t> CutCells(int image, int columns, int rows, int cellW, int cellH) {
  std::vector<int32_t> cells;
  if (image <= 0) return cells;
  cells.reserve(static_cast<size_t>(std::max(0, columns)) * static_cast<size_t>(std::max(0, rows)));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) cells.push_back(DxCreateSubImage(c * cellW, r * cellH, cellW, cellH, image));
  }
  return cells;
}

// Entry i takes `base` as its whole image, cut as the entry asks (one cell
// when the split does not fit, as at its first load, but without a report).
void RecutEntry(PictureImageCache& cache, size_t i, int base) {
  int width = 0, height = 0;
  if (base > 0) DxGetImageSize(base, &width, &height);
  const bool fits = cache.SplitXs[i] <= width && cache.SplitYs[i] <= height;
  const int columns = fits ? std::max(1, cache.SplitXs[i]) : 1;
  const int rows = fits ? std::max(1, cache.SplitYs[i]) : 1;
  cache.BaseImages[i] = base;
  cache.ImageWidths[i] = width;
  cache.ImageHeights[i] = height;
  cache.CellWidths[i] = width / columns;
  cache.CellHeights[i] = height / rows;
  cache.CellImages[i] = CutCells(base, columns, rows, width / columns, height / rows);
}

void DeleteEntryImages(PictureImageCache& cache, size_t i) {
  for (int32_t cell : cache.CellImages[i]) DxDeleteHandle(cell);
  if (!IsCaptureName(cache.Names[i]) && cache.BaseImages[i] > 0) DxDeleteHandle(cache.BaseImages[i]);
}

void RemoveEntry(PictureImageCache& cache, size_t i) {
  DeleteEntryImages(cache, i);
  const auto at = [i](auto& list) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(i)); };
  at(cache.Names);
  at(cache.SplitXs);
  at(cache.SplitYs);
  at(cache.BaseImages);
  at(cache.CellImages);
  at(cache.ImageWidths);
  at(cache.ImageHeights);
  at(cache.CellWidths);
  at(cache.CellHeights);
  at(cache.Flags);
}

int FindEntry(const PictureImageCache& cache, const std::string& name, int splitX, int splitY) {
  for (size_t i = 0; i < cache.Names.size(); ++i) {
    if (cache.SplitXs[i] == splitX && cache.SplitYs[i] == splitY && cache.Names[i] == name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Step 9: the record shows entry i.
void FillFromEntry(PictureRecord& record, const PictureImageCache& cache, size_t i, int splitX, int splitY) {
  record.Image = cache.BaseImages[i];
  record.Patterns = cache.CellImages[i];
  record.PreviousCellWidth = record.CellWidth;
  record.PreviousCellHeight = record.CellHeight;
  record.ImageWidth = cache.ImageWidths[i];
  record.ImageHeight = cache.ImageHeights[i];
  record.CellWidth = cache.CellWidths[i];
  record.CellHeight = cache.CellHeights[i];
  record.IsMovie = cache.Flags[i] & 1;
  record.MovieLoop = (cache.Flags[i] >> 1) & 1;
  record.FigureKind = -1;
  record.FigureFilled = 1;
  record.SplitX = splitX;
  record.SplitY = splitY;
}

// Loads the record's image again after its cached entry went away, with its
// filters applied once more to a new private copy.
void ReloadRecordImage(PictureRecord& record) {
  const bool wasPrivate = record.PrivateImage != -1;
  if (wasPrivate) {
    for (int32_t cell : record.Patterns) DxDeleteHandle(cell);
    DxDeleteHandle(record.PrivateImage);
    record.Patterns.clear();
    record.SharedImage = -1;
    record.SharedPatterns.clear();
  }
  if (record.IsWindow) {
    const int32_t width = record.SplitX, height = record.SplitY;
    LoadPictureImage(record, record.Name, 3, 3);
    record.SplitX = width;
    record.SplitY = height;
  } else {
    LoadPictureImage(record, record.Name, record.SplitX, record.SplitY);
  }
  if (wasPrivate) {
    record.PrivateImage = -1;
    const std::vector<std::vector<int32_t>> filters = record.Filters;
    for (const std::vector<int32_t>& f : filters) ApplyPictureImageFilter(record, f);
  }
}

}  // namespace

void ReleasePictureImage(PictureRecord& r) {
  if (!r.Name.empty()) {
    g_PictureImageCache.PendingRelease[r.Name] = 1;
    g_PictureImageCache.LastUser[r.Name] = r.Number;
  }
  RestorePictureSharedImage(r);
  r.Erased = 1;
  r.NoImage = 1;
  r.PreviousImage = 0;
  r.Image = 0;
}

void RestorePictureSharedImage(PictureRecord& r) {
  if (r.PrivateImage == -1) return;
  // The cells and the copy are the picture's own; the shared ones it held
  // back belong to the cache.
  for (int32_t cell : r.Patterns) DxDeleteHandle(cell);
  DxDeleteHandle(r.PrivateImage);
  r.Image = r.SharedImage;
  r.Patterns = std::move(r.SharedPatterns);
  r.SharedPatterns.clear();
  r.PrivateImage = -1;
  r.SharedImage = -1;
  r.Filters.clear();
}

bool LoadPictureImage(PictureRecord& record, const std::string& name, int splitX, int splitY) {
  PictureImageCache& cache = g_PictureImageCache;
  if (const int found = FindEntry(cache, name, splitX, splitY); found >= 0) {
    FillFromEntry(record, cache, static_cast<size_t>(found), splitX, splitY);
    return true;
  }

  const std::string path = g_RunSettings.dataFolderPath + name;
  int base = 0;  // a name in angle brackets that names no capture shows nothing
  if (!name.empty() && name[0] == '<') {
    if (name == kScreenCaptureName) base = CaptureImage(g_SystemState.effects, 2);
    if (name == kMapCaptureName) base = CaptureImage(g_SystemState.effects, 1);
  } else {
    base = LoadBaseImage(name, path);
    if (base <= 0) return false;
  }

  record.IsMovie = IsMovieFileName(path) ? 1 : 0;
  int flags = 0;
  if (base > 0 && DxPlayMovie(base, 1, 0) != -1) {
    DxSetMovieVolume(MovieVolumeFor(g_SystemState.sound.BgmVolumeSetting), base);
    record.MovieLoop = path.find("_loop.") != std::string::npos || path.find("_LOOP.") != std::string::npos ? 1 : 0;
    record.MovieTimeMs = 0;
    record.MovieState = 1;
    record.MovieVolume = 100;
    record.MovieSpeed = 100;
  }
  if (record.IsMovie) flags |= 1;
  if (record.MovieLoop) flags |= 2;

  int width = 0, height = 0;
  if (base > 0) DxGetImageSize(base, &width, &height);
  // A refused split is cut as one cell; the entry keeps the split it was
  // asked for, so the same request finds it again without a report.
  const bool fits = base <= 0 || SplitFits(splitX, splitY, width, height);
  const int columns = fits ? std::max(1, splitX) : 1;
  const int rows = fits ? std::max(1, splitY) : 1;
  const int cellW = width / columns, cellH = height / rows;

  cache.Names.push_back(name);
  cache.SplitXs.push_back(splitX);
  cache.SplitYs.push_back(splitY);
  cache.BaseImages.push_back(base);
  cache.CellImages.push_back(CutCells(base, columns, rows, cellW, cellH));
  cache.ImageWidths.push_back(width);
  cache.ImageHeights.push_back(height);
  cache.CellWidths.push_back(cellW);
  cache.CellHeights.push_back(cellH);
  cache.Flags.push_back(flags);

  FillFromEntry(record, cache, cache.Names.size() - 1, fits ? splitX : 1, fits ? splitY : 1);
  return true;
}

bool LoadPrivatePictureImage(PictureRecord& record, const std::string& name, int splitX, int splitY) {
  const std::string path = g_RunSettings.dataFolderPath + name;
  const int base = LoadBaseImage(name, path);
  if (base <= 0) return false;
  int width = 0, height = 0;
  DxGetImageSize(base, &width, &height);
  if (!SplitFits(splitX, splitY, width, height)) splitX = splitY = 1;
  const int columns = std::max(1, splitX), rows = std::max(1, splitY);
  const int cellW = width / columns, cellH = height / rows;
  record.Image = base;
  record.Patterns = CutCells(base, columns, rows, cellW, cellH);
  record.PreviousCellWidth = record.CellWidth;
  record.PreviousCellHeight = record.CellHeight;
  record.ImageWidth = width;
  record.ImageHeight = height;
  record.CellWidth = cellW;
  record.CellHeight = cellH;
  record.IsMovie = IsMovieFileName(path) ? 1 : 0;
  record.FigureKind = -1;
  record.FigureFilled = 1;
  record.SplitX = splitX;
  record.SplitY = splitY;
  return true;
}

void ReloadPictureImagesByName(const std::string& name) {
  const std::string wanted = Upper(name);
  PictureImageCache& cache = g_PictureImageCache;
  for (size_t i = cache.Names.size(); i-- > 0;) {
    if (Upper(cache.Names[i]) == wanted) RemoveEntry(cache, i);
  }
  for (PictureRecord& record : g_PictureList.Records) {
    // An erased picture keeps no image: it is about to leave the list, and
    // a delayed show that brings it back loads its own.
    if (record.Erased || Upper(record.Name) != wanted) continue;
    ReloadRecordImage(record);
  }
}

void ReleaseUnusedPictureImages() {
  PictureImageCache& cache = g_PictureImageCache;
  for (const auto& [name, pending] : cache.PendingRelease) {
    const auto last = cache.LastUser.find(name);
    bool used = false;
    for (const PictureRecord& record : g_PictureList.Records) {
      if (record.Name != name) continue;
      if (last != cache.LastUser.end() && record.Number == last->second && record.Erased) continue;
      used = true;
      break;
    }
    if (used) continue;
    for (size_t i = cache.Names.size(); i-- > 0;) {
      if (cache.Names[i] == name) RemoveEntry(cache, i);
    }
  }
  cache.PendingRelease.clear();
  cache.LastUser.clear();
}

void ClearPictureImageCache() {
  PictureImageCache& cache = g_PictureImageCache;
  for (size_t i = 0; i < cache.Names.size(); ++i) DeleteEntryImages(cache, i);
  cache.Names.clear();
  cache.SplitXs.clear();
  cache.SplitYs.clear();
  cache.BaseImages.clear();
  cache.CellImages.clear();
  cache.ImageWidths.clear();
  cache.ImageHeights.clear();
  cache.CellWidths.clear();
  cache.CellHeights.clear();
  cache.Flags.clear();
}

void ReloadPictureCacheEntries(int mode) {
  PictureImageCache& cache = g_PictureImageCache;
  for (size_t i = 0; i < cache.Names.size(); ++i) {
    if (IsCaptureName(cache.Names[i]) || cache.BaseImages[i] <= 0) continue;
    const std::string path = g_RunSettings.dataFolderPath + cache.Names[i];
    if (mode == 0) {
      DxReloadImageFile(path.c_str(), cache.BaseImages[i], 0);
      continue;
    }
    DeleteEntryImages(cache, i);
    RecutEntry(cache, i, DxLoadImageFile(path.c_str(), 0));
  }
}

void RefreshPictureCaptureEntries() {
  PictureImageCache& cache = g_PictureImageCache;
  for (size_t i = 0; i < cache.Names.size(); ++i) {
    if (!IsCaptureName(cache.Names[i])) continue;
    DeleteEntryImages(cache, i);
    RecutEntry(cache, i,
               CaptureImage(g_SystemState.effects, cache.Names[i] == kScreenCaptureName ? 2 : 1));
  }
}

std::string GetPictureText(int32_t number) {
  const int at = FindPictureIndex(number);
  const std::vector<PictureRecord>& records = g_PictureList.Records;
  if (at < 0 || at >= static_cast<int>(records.size()) || records[static_cast<size_t>(at)].Number != number) {
    return "<<NotFound>>";
  }
  const PictureRecord& record = records[static_cast<size_t>(at)];
  return record.IsText ? record.Text.SourceText : record.Name;
}

int PictureMovieVolumeLevel(int32_t percent, int32_t musicPercent) {
  // Below 0 the level is already full and above 100 already silent, so a
  // volume from a save or a variable is held there before it is cubed.
  const int64_t d = std::clamp<int64_t>(100 - int64_t{percent} * musicPercent / 100, 0, 101);
  return static_cast<int>(std::clamp<int64_t>(10000 - d * d * d / 100, 0, 10000));
}

}  // namespace narv

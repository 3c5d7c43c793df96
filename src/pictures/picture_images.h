// The picture images: one platform image per file and split, cut into its
// cells and shared by every picture that shows it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace narv {

struct PictureRecord;

// Parallel lists, one entry per loaded name and split. The cache owns every
// base and cell image; picture records borrow the handles.
struct PictureImageCache {
  std::vector<std::string> Names;
  std::vector<int32_t> SplitXs, SplitYs;
  std::vector<int32_t> BaseImages;
  std::vector<std::vector<int32_t>> CellImages;
  std::vector<int32_t> ImageWidths, ImageHeights;
  std::vector<int32_t> CellWidths, CellHeights;
  std::vector<int32_t> Flags;  // bit 0 a movie, bit 1 a movie that loops
  // Names a picture stopped using since the last sweep, and for each the
  // number of the picture that let it go last.
  std::map<std::string, int32_t> PendingRelease;
  std::map<std::string, int32_t> LastUser;
};

extern PictureImageCache g_PictureImageCache;

// Whether a full path names a movie file (.MP4, .OGV, .MPG, .AVI in any case);
// the graphic cache below defines it, since it refuses movies.
bool IsMovieFileName(const std::string& path);

// The platform's movie volume for a percentage of the music volume: the
// loudness falls with the cube of the distance from full volume.
int PictureMovieVolumeLevel(int32_t percent, int32_t musicPercent);

// Hands the image to the cache's release bookkeeping and marks the
// picture erased.
void ReleasePictureImage(PictureRecord& record);
// Drops a private filtered copy and shows the shared image again.
void RestorePictureSharedImage(PictureRecord& record);

// Makes the record show the named image cut into splitX x splitY cells.
bool LoadPictureImage(PictureRecord& record, const std::string& name, int splitX, int splitY);
// An unshared image of the file for a picture about to be filtered.
bool LoadPrivatePictureImage(PictureRecord& record, const std::string& name, int splitX, int splitY);
// Drops the cached entries of a name (any letter case) and reloads every
// picture that shows it; after a new screen or map capture.
void ReloadPictureImagesByName(const std::string& name);
// Frees the cached images that no picture uses any more.
void ReleaseUnusedPictureImages();
// Deletes every image of the cache and empties its lists; the release
// maps stay. The capture images are the system state's and stay too.
void ClearPictureImageCache();
// After a graphics device reset: mode 0 reloads every file's image into its
// handle, 1 loads it anew and cuts its cells again.
void ReloadPictureCacheEntries(int mode);
// The entries of the two screen captures take the capture images the system
// state holds now, cut again.
void RefreshPictureCaptureEntries();
// The text of a string picture or the name of any other; "<<NotFound>>"
// when no picture has the number.
std::string GetPictureText(int32_t number);

}  // namespace narv

// Every live picture, sorted by number, with a small index of pivots that
// keeps range operations cheap with thousands of pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/save_stream.h"
#include "pictures/picture_command.h"
#include "pictures/picture_record.h"

namespace narv {

// The numbers of the draw layers: -2 for -100,000 and below (drawn under
// the map), -1 for -99,999 to -1, 0 for 0 to 99,999, 1 for 100,000 and up.
inline constexpr int32_t PICTURE_LAYER_BOUND = 100'000;

class SaveFieldReader;

struct PictureList {
  // Ascending Number; apart from a copy onto a picture whose delayed
  // commands still wait, no two records share a number.
  std::vector<PictureRecord> Records;
  int32_t IndexCount = 0;
  std::array<int32_t, 32> Pivots{};  // 31 pivots and a spare slot
  int32_t LastFound = 0;

  // Destroys every record; with `alsoImages` it empties the picture image
  // cache too, deleting its images.
  void Clear(bool alsoImages);
  void RebuildIndex();
  // The list part of a save: an int16 count, then the records.
  bool ReadSave(SaveReader& in, bool live);
  bool ReadSave(SaveFieldReader& s, bool live);
  void WriteSave(SaveWriter& out) const;
};

extern PictureList g_PictureList;

// The position of the first record of g_PictureList whose Number is at least
// `number` (the list size when there is none).
int FindPictureIndex(int32_t number);

// The picture command's show over first..last (first at most last): each
// number's record, made where none exists, gets ShowPictureImage of
// the show and the location of the running command. A range of 10,000
// numbers or more is reported and shown all the same.
void ShowPictures(int32_t first, int32_t last, const PictureShow& show);
// The same over first..last with ShowPictureImageFree: image
// pictures placed by four corner points.
void ShowFreePictures(int32_t first, int32_t last, const PictureFreeShow& show);
// The same over first..last with ShowPictureText: string pictures
// of a prepared text (the show's name).
void ShowTextPictures(int32_t first, int32_t last, const PictureShow& show);
// The effect command on the pictures of first..last: codes 15 and 16 copy
// and move picture `arg1` onto the range, 1001 and 1002 draw the range
// through the mask layer or not, any other code is the picture's effect.
void ApplyPictureEffect(int32_t first, int32_t last, const PictureEffect& effect);
// Copies picture `source` onto first..last; with `move` the source is erased.
// A picture already on a target number is erased and stays behind its copy
// until the update drops it.
void CopyPictures(int32_t first, int32_t last, int32_t source, bool move);

// Per-frame update of every picture; erased pictures with no waiting
// commands leave the list, then unused images are released.
void UpdatePictures();
// Draws the pictures of a layer (-2, -1, 0 or 1).
void DrawPictureLayer(int layer);
// Rebuilds the picture images after the graphics device was reset: mode 0
// reloads in place, 1 makes them anew (after a window-mode switch).
void ReloadPictureImages(int mode);

// The numbered pictures' one reset: an empty list and an empty image cache.
void ResetPictureListGlobals();
// What a title and data reload renews: the list, emptied with its images.
void ResetPicturesForReload();

}  // namespace narv

#include "pictures/picture_list.h"

#include "data/save_fields.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/save_fields.h"
#include "interpreter/event_location.h"
#include "map/map_state.h"
#include "pictures/picture_draw.h"
#include "pictures/picture_effects.h"
#include "pictures/picture_filters.h"
#include "pictures/picture_free.h"
#include "pictures/picture_save.h"
#include "pictures/picture_show.h"
#include "pictures/picture_steps.h"
#include "pictures/picture_text.h"
#include "screen/mask_layer.h"
#include "pictures/picture_images.h"
#include "platform/dx.h"
#include "screen/screen_effects.h"
#include "state/game_state.h"

namespace narv {

PictureList g_PictureList;
PictureImageCache g_PictureImageCache;

namespace {

// The most records a save's signed 16-bit count can announce.
constexpr size_t kMaxSavedPictures = std::numeric_limits<int16_t>::max();

// A range of this many numbers or more is reported before it is shown.
constexpr int64_t kLargeShowRange = 10'000;

void SetShownLocation(PictureRecord& record) {
  record.ShownMapId = g_MapState.currentMapId;
  record.ShownMapEventId = g_RunningMapEventId;
  record.ShownCommonEventId = g_RunningCommonEventId;
  record.ShownLine = g_RunningLine;
}

bool InLayer(int layer, int32_t number) {
  switch (layer) {
    case -2: return number <= -PICTURE_LAYER_BOUND;
    case -1: return number > -PICTURE_LAYER_BOUND && number < 0;
    case 0: return number >= 0 && number < PICTURE_LAYER_BOUND;
    case 1: return number >= PICTURE_LAYER_BOUND;
    default: return false;
  }
}

// The lowest number of a layer: the walk starts at its first record.
int32_t LayerStart(int layer) {
  switch (layer) {
    case -1: return -PICTURE_LAYER_BOUND + 1;
    case 0: return 0;
    case 1: return PICTURE_LAYER_BOUND;
    default: return std::numeric_limits<int32_t>::min();
  }
}

// A copy placed on a target: a private filtered image stays with the
// source, and the copy makes its own from the shared one.
void AdoptCopy(PictureRecord& copy) {
  if (copy.PrivateImage != -1) {
    copy.Image = copy.SharedImage;
    copy.Patterns = copy.SharedPatterns;
    copy.PrivateImage = -1;
    copy.SharedImage = -1;
    copy.SharedPatterns.clear();
    const std::vector<std::vector<int32_t>> filters = copy.Filters;
    for (const std::vector<int32_t>& f : filters) ApplyPictureImageFilter(copy, f);
  }
  SetShownLocation(copy);
}

}  // namespace

void ResetPictureListGlobals() {
  g_PictureList = PictureList();
  g_PictureImageCache = PictureImageCache();
}

void ResetPicturesForReload() { g_PictureList = PictureList(); }

void PictureList::Clear(bool alsoImages) {
  Records.clear();
  IndexCount = 0;
  Pivots.fill(0);
  LastFound = 0;
  if (alsoImages) ClearPictureImageCache();
}

void PictureList::RebuildIndex() {
  IndexCount = static_cast<int32_t>(Records.size());
  if (IndexCount <= 0) return;
  for (int i = 0; i < 31; ++i) {
    Pivots[static_cast<size_t>(i)] = Records[static_cast<size_t>(int64_t{IndexCount} * (i + 1) / 32)].Number;
  }
}

int FindPictureIndex(int32_t number) {
  const PictureList& list = g_PictureList;
  const int size = static_cast<int>(list.Records.size());
  int position = 0;
  for (int i = 0; i < 31; ++i) {
    if (list.Pivots[static_cast<size_t>(i)] >= number) break;
    position = static_cast<int>(int64_t{list.IndexCount} * (i + 1) / 32);
  }
  // The index may be older than the list; records were only inserted since,
  // so the position is at or before the answer (a removal rebuilds it).
  position = std::min(position, size);
  while (position < size && list.Records[static_cast<size_t>(position)].Number < number) ++position;
  return position;
}

namespace {

// The walk every show over a range shares: each number's record, made in
// sorted place where none exists, gets `show`, then the show's location.
template <typename Show>
void ShowOverRange(int32_t first, int32_t last, Show&& show) {
  PictureList& list = g_PictureList;
  if (std::llabs(int64_t{last} - first) >= kLargeShowRange) {
    ReportError(true,
                LocalizeMessage("[ピクチャ表示] 10000枚以上のピクチャを同時表示しようとしています！　クラッシュの危険性があります！"),
                std::to_string(first) + " - " + std::to_string(last), FormatEventLocation());
  }
  const size_t position = static_cast<size_t>(FindPictureIndex(first));
  for (int64_t k = 0; k <= int64_t{last} - first; ++k) {
    const size_t p = position + static_cast<size_t>(k);
    const int32_t number = static_cast<int32_t>(first + k);
    if (p >= list.Records.size() || list.Records[p].Number != number) {
      list.Records.insert(list.Records.begin() + static_cast<std::ptrdiff_t>(p), PictureRecord());
      list.Records[p].Number = number;
    }
    PictureRecord& record = list.Records[p];
    show(record);
    SetShownLocation(record);
  }
  list.RebuildIndex();
}

}  // namespace

void ShowPictures(int32_t first, int32_t last, const PictureShow& show) {
  ShowOverRange(first, last, [&](PictureRecord& record) { ShowPictureImage(record, show); });
}

void ShowFreePictures(int32_t first, int32_t last, const PictureFreeShow& show) {
  ShowOverRange(first, last, [&](PictureRecord& record) { ShowPictureImageFree(record, show); });
}

void ShowTextPictures(int32_t first, int32_t last, const PictureShow& show) {
  ShowOverRange(first, last, [&](PictureRecord& record) { ShowPictureText(record, show); });
}

void ApplyPictureEffect(int32_t first, int32_t last, const PictureEffect& effect) {
  PictureList& list = g_PictureList;
  const int32_t code = effect.code;
  switch (code) {
    case 15:
      CopyPictures(first, last, effect.arg1, false);
      return;
    case 16:
      CopyPictures(first, last, effect.arg1, true);
      return;
    case 1001:
    case 1002:
      for (PictureRecord& record : list.Records) {
        if (record.Number >= first && record.Number <= last) record.MaskMode = code == 1001 ? 1 : 0;
      }
      return;
    default:
      break;
  }
  list.LastFound = FindPictureIndex(first);
  for (size_t p = static_cast<size_t>(list.LastFound); p < list.Records.size() && list.Records[p].Number <= last; ++p) {
    StartPictureEffect(list.Records[p], effect.code, effect.arg1, effect.arg2, effect.arg3, effect.frames);
  }
}

void CopyPictures(int32_t first, int32_t last, int32_t source, bool move) {
  PictureList& list = g_PictureList;
  std::vector<PictureRecord>& records = list.Records;
  if (records.empty()) return;
  list.LastFound = std::min(FindPictureIndex(source), static_cast<int>(records.size()) - 1);
  PictureRecord& from = records[static_cast<size_t>(list.LastFound)];
  if (from.Number != source) return;
  if (source == first && source == last) return;
  const PictureRecord copy = from;
  if (move) ErasePicture(from, 0, 0, 0);

  int64_t left = std::llabs(int64_t{last} - first) + 1;
  int64_t k = 0;
  size_t i = static_cast<size_t>(std::max(0, FindPictureIndex(first) - 1));
  const auto insertCopy = [&](size_t at) {
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(at), copy);
    records[at].Number = static_cast<int32_t>(first + k);
    AdoptCopy(records[at]);
    ++k;
    --left;
  };
  while (i <= records.size() && left > 0) {
    const int64_t target = first + k;
    if (i < records.size() && records[i].Number == target) {
      // The picture on the target goes at once and waits behind its copy
      // until the update drops it.
      ErasePicture(records[i], 0, 0, 0);
      insertCopy(i);
      i += 2;
    } else if (i == records.size() || records[i].Number > last || records[i].Number >= first) {
      insertCopy(i);
      i += 1;
    } else {
      i += 1;
    }
  }
}

void UpdatePictures() {
  std::vector<PictureRecord>& records = g_PictureList.Records;
  size_t kept = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    UpdatePicture(records[i]);
    if (records[i].Erased && records[i].DelayedCommands.empty()) continue;
    if (kept != i) records[kept] = std::move(records[i]);
    ++kept;
  }
  records.resize(kept);
  g_PictureList.RebuildIndex();
  ReleaseUnusedPictureImages();
}

void DrawPictureLayer(int layer) {
  if (layer >= -2 && layer <= 1) {
    std::vector<PictureRecord>& records = g_PictureList.Records;
    const int32_t start = LayerStart(layer);
    auto it = std::partition_point(records.begin(), records.end(),
                                   [start](const PictureRecord& r) { return r.Number < start; });
    for (; it != records.end() && InLayer(layer, it->Number); ++it) DrawPicture(*it, 1);
  }
  if (g_MaskLayer.created == 1) DxSetUseMaskScreen(0);
}

bool PictureList::ReadSave(SaveReader& in, bool live) {
  SaveFieldReader s(in);
  return ReadSave(s, live);
}

bool PictureList::ReadSave(SaveFieldReader& s, bool live) {
  int16_t count = 0;
  if (!s.I16(count)) return false;
  if (count < 0) {
    // Only a list too long for its count leaves a negative one; the records
    // that follow cannot be found, so the rest of the save cannot be read.
    s.Fail();
    return false;
  }
  Records.resize(static_cast<size_t>(count));
  for (PictureRecord& record : Records) {
    record = PictureRecord();
    ReadPictureSave(record, s, live);
  }
  std::erase_if(Records, [](const PictureRecord& r) { return r.Erased != 0; });
  RebuildIndex();
  return true;
}

void PictureList::WriteSave(SaveWriter& out) const {
  // A count the reader would take as negative would lose every record and
  // the parts behind them: a list too long for it keeps its first records.
  const size_t n = std::min(Records.size(), kMaxSavedPictures);
  out.WriteInt16(static_cast<int16_t>(n));
  for (size_t i = 0; i < n; ++i) WritePictureSave(Records[i], out);
}

void ReloadPictureImages(int mode) {
  ReloadPictureCacheEntries(mode);
  for (PictureRecord& record : g_PictureList.Records) {
    if (record.MovieTimeMs >= 0) record.MovieRestorePending = 1;
  }
  // The captures are made again from their soft copies; the images they
  // replace are freed, so every picture that shows one takes the new one.
  CaptureScreen(g_SystemState.effects, 99);
  RefreshPictureCaptureEntries();
  for (PictureRecord& record : g_PictureList.Records) {
    if (record.Erased || record.IsText || record.Name.empty()) continue;
    const bool capture = record.Name == "<SCREENSHOT>" || record.Name == "<MAP_SCREENSHOT>";
    if (mode != 1 && !capture) continue;
    if (record.Name[0] == '<' && !capture) continue;
    const int32_t splitX = record.SplitX, splitY = record.SplitY;
    const bool wasPrivate = record.PrivateImage != -1;
    if (wasPrivate) {
      // The private copy is made again from the reloaded image.
      for (int32_t cell : record.Patterns) DxDeleteHandle(cell);
      DxDeleteHandle(record.PrivateImage);
      record.Patterns.clear();
      record.PrivateImage = -1;
      record.SharedImage = -1;
      record.SharedPatterns.clear();
    }
    LoadPictureImage(record, record.Name, record.IsWindow ? 3 : splitX, record.IsWindow ? 3 : splitY);
    if (record.IsWindow) {
      record.SplitX = splitX;
      record.SplitY = splitY;
    }
    if (!record.Filters.empty()) {
      const std::vector<std::vector<int32_t>> filters = record.Filters;
      for (const std::vector<int32_t>& f : filters) ApplyPictureImageFilter(record, f);
    }
  }
  RebuildMaskLayer();
}

}  // namespace narv

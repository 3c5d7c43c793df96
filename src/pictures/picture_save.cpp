// The picture record's part of a save: the fields in the order of the
// format, each group from the version that brought it in.
#include "pictures/picture_save.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "data/data_file.h"
#include "data/save_fields.h"
#include "data/text_helpers.h"
#include "message/control_escape.h"
#include "pictures/picture_filters.h"
#include "pictures/picture_images.h"
#include "pictures/picture_record.h"
#include "platform/dx.h"
#include "state/game_state.h"

namespace narv {
namespace {

// The save format versions from which each group of fields is stored.
constexpr int kSinceEffects = 105;     // tone, shift and zoom about a point
constexpr int kSinceMapLink = 107;     // ScrollsWithMap
constexpr int kSinceCorners = 114;     // tiled edges and free corners
constexpr int kSinceBlink = 115;       // blink, and the show and move locations
constexpr int kSinceSwell = 116;
constexpr int kSinceAnimation = 117;
constexpr int kSinceFigures = 118;
constexpr int kSinceTransformEffects = 129;  // pivot, scale, turn, sampling, fade
constexpr int kSinceMovies = 135;
constexpr int kSinceFilters = 137;  // filters, mask, capture kind, cut-out
constexpr int kSinceCurrentEscapes = 125;

// A stored length is a signed 16-bit count that includes the closing zero.
constexpr size_t kMaxStoredText = 32'766;

// Doubles are stored as whole numbers, truncated toward zero; values beyond
// the range of an i32 keep its nearest end instead of wrapping.
int32_t Truncated(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// A text cut to what the 16-bit length can say, at a character boundary so
// the stored bytes stay valid UTF-8.
std::string StoredText(const std::string& text) {
  if (text.size() <= kMaxStoredText) return text;
  size_t n = kMaxStoredText;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// The image, window image or text a record read from a save shows,
// loaded as the show loaded it; a figure needs none.
void LoadReadSource(PictureRecord& r) {
  if (r.IsText) {
    r.NoImage = 0;
    r.Text.TypingSpeed = g_SystemState.message.PictureTextSpeed;
    int w = 0, h = 0;
    r.Text.Measure(&w, &h);
    r.CellWidth = r.PreviousCellWidth = w;
    r.CellHeight = r.PreviousCellHeight = h;
  } else if (r.Name.empty()) {
    // Nothing to show; the picture is released once read.
  } else if (r.IsWindow) {
    // SplitX and SplitY of a window picture or figure are its size.
    const int32_t width = r.SplitX, height = r.SplitY;
    if (r.Name[0] == '<') {
      r.NoImage = 0;
    } else {
      LoadPictureImage(r, r.Name, 3, 3);
      if (r.Image != 0) r.NoImage = 0;
    }
    r.SplitX = width;
    r.SplitY = height;
  } else {
    LoadPictureImage(r, r.Name, r.SplitX, r.SplitY);
    if (r.Image != 0) {
      r.NoImage = 0;
      int w = 0, h = 0;
      DxGetImageSize(r.Image, &w, &h);
      r.PreviousCellWidth = w / std::max(1, r.SplitX);
      r.PreviousCellHeight = h / std::max(1, r.SplitY);
    }
  }
}

// Every field of the record in the order of the file, each group from the
// format that brought it in. Read into the running game (`live`), the
// record also loads what it shows and applies its filters as it is read.
template <typename S, typename Record>
bool PictureFields(S& s, Record& r, bool live) {
  const auto all = [&s](std::initializer_list<decltype(&r.Number)> fields) {
    for (auto* v : fields) {
      if (!s.I32(*v)) return false;
    }
    return true;
  };
  const auto whole = [&s](auto& v) {
    if constexpr (S::kReading) {
      int32_t stored = 0;
      if (!s.I32(stored)) return false;
      v = stored;
      return true;
    } else {
      return s.I32(Truncated(v));
    }
  };
  if (!s.I32(r.Number) || !s.U8(r.EraseAfterMove) || !s.U8(r.Erased) || !s.I16(r.Anchor) || !s.U8(r.IsText) ||
      !s.U8(r.IsWindow)) {
    return false;
  }
  // A text picture stores its text where another stores its name.
  if constexpr (S::kReading) {
    std::string text;
    if (!s.Text(text, 2)) return false;
    if (r.IsText) {
      r.Text.SourceText = s.From(kSinceCurrentEscapes) ? std::move(text) : UpgradeLegacyEscapes(text);
    } else {
      r.Name = std::move(text);
    }
  } else {
    s.Text(StoredText(r.IsText ? r.Text.SourceText : r.Name), 2);
  }
  if (!whole(r.X) || !whole(r.Y) || !all({&r.SplitX, &r.SplitY})) return false;

  if constexpr (S::kReading) {
    // An erased picture leaves the list once read: it loads no image.
    if (live && !r.Erased) LoadReadSource(r);
  }

  if (!all({&r.Pattern, &r.Opacity, &r.Blend, &r.MoveFramesLeft, &r.MoveFrames}) || !whole(r.ZoomX) ||
      !whole(r.ZoomY) || !all({&r.Angle, &r.ColorR, &r.ColorG, &r.ColorB, &r.ColorRStart, &r.ColorGStart, &r.ColorBStart})) {
    return false;
  }
  if (s.From(kSinceEffects) &&
      !all({&r.ToneColor, &r.ToneColorStart, &r.ToneLeft, &r.ToneFrames, &r.ShiftX, &r.ShiftY, &r.ShiftXStart,
            &r.ShiftYStart, &r.ShiftLeft, &r.ShiftFrames, &r.FocusX, &r.FocusXStart, &r.FocusY, &r.FocusYStart,
            &r.FocusLeft, &r.FocusFrames, &r.FocusZoom, &r.FocusZoomStart})) {
    return false;
  }
  if (s.From(kSinceMapLink) && !s.U8(r.ScrollsWithMap)) return false;
  if (s.From(kSinceCorners)) {
    if (!s.U8(r.WindowTiledEdges) || !s.U8(r.FreeCorners)) return false;
    for (auto& v : r.CornerX) {
      if (!whole(v)) return false;
    }
    for (auto& v : r.CornerY) {
      if (!whole(v)) return false;
    }
    if constexpr (S::kReading) {
      // The save holds no corner starts: a free-corner picture read while
      // it moves stands at its corners rather than gliding from nowhere.
      r.CornerXStart = r.CornerX;
      r.CornerYStart = r.CornerY;
    }
  }
  if (s.From(kSinceBlink)) {
    if (!all({&r.BlinkColor, &r.BlinkPeriod, &r.BlinkCounter, &r.BlinkMode})) return false;
    if (s.From(kSinceSwell) && !all({&r.SwellZoomX, &r.SwellZoomY, &r.SwellCounter, &r.SwellPeriod, &r.SwellPause})) {
      return false;
    }
    if (s.From(kSinceAnimation) &&
        !all({&r.AnimFirst, &r.AnimLast, &r.AnimCounter, &r.AnimInterval, &r.AnimMode, &r.AnimPattern})) {
      return false;
    }
    if (!all({&r.ShownMapEventId, &r.ShownCommonEventId, &r.ShownLine, &r.MovedMapEventId, &r.MovedCommonEventId,
              &r.MovedLine})) {
      return false;
    }
  }
  if (s.From(kSinceFigures) && !all({&r.FigureKind, &r.FigureParam, &r.FigureFilled})) return false;
  if (s.From(kSinceTransformEffects) &&
      !all({&r.PivotX, &r.PivotXStart, &r.PivotY, &r.PivotYStart, &r.PivotFrames, &r.PivotLeft, &r.ScaleX,
            &r.ScaleXStart, &r.ScaleY, &r.ScaleYStart, &r.ScaleFrames, &r.ScaleLeft, &r.TurnAngle, &r.TurnAngleStart,
            &r.TurnFrames, &r.TurnLeft, &r.SamplingOption, &r.FadeOffset, &r.FadeOffsetStart, &r.FadeFrames,
            &r.FadeLeft})) {
    return false;
  }
  if (s.From(kSinceMovies)) {
    if (!all({&r.MovieTimeMs, &r.MovieState, &r.MovieLoop, &r.MovieVolume, &r.MovieSpeed})) return false;
    if constexpr (S::kReading) r.MovieRestorePending = 1;
  }
  if (!s.From(kSinceFilters)) return true;
  int32_t count = static_cast<int32_t>(r.Filters.size());
  if (!s.Count(count, 4)) return false;
  if constexpr (S::kReading) {
    r.Filters.reserve(static_cast<size_t>(count));
    for (int32_t f = 0; f < count; ++f) {
      int32_t n = 0;
      if (!s.Count(n, 4)) return false;
      std::vector<int32_t> entry(static_cast<size_t>(n));
      for (int32_t& v : entry) {
        if (!s.I32(v)) return false;
      }
      r.Filters.push_back(entry);
      // The filter gets its own copy: applying one may change the list.
      if (r.Image != 0 && r.Image != -1) ApplyPictureImageFilter(r, entry);
    }
  } else {
    for (const std::vector<int32_t>& entry : r.Filters) {
      s.Count(static_cast<int32_t>(entry.size()), 4);
      for (int32_t v : entry) s.I32(v);
    }
  }
  if (!all({&r.MaskMode, &r.CaptureKind, &r.CutOut, &r.CutX, &r.CutWidth, &r.CutY, &r.CutHeight})) return false;
  if constexpr (S::kReading) {
    if (r.CutOut != 0) {
      r.CellWidth = r.PreviousCellWidth = std::min(r.CutWidth, r.CellWidth);
      r.CellHeight = r.PreviousCellHeight = std::min(r.CutHeight, r.CellHeight);
    }
    r.AnchorStart = static_cast<int16_t>(r.Anchor);
  }
  return true;
}

}  // namespace

bool WritePictureSave(const PictureRecord& r, SaveWriter& out) {
  SaveFieldWriter s(out);
  return PictureFields(s, r, false);
}

bool ReadPictureSave(PictureRecord& r, SaveReader& in, bool live) {
  SaveFieldReader s(in);
  return ReadPictureSave(r, s, live);
}

bool ReadPictureSave(PictureRecord& r, SaveFieldReader& s, bool live) {
  if (!PictureFields(s, r, live)) return false;
  // Nothing to show, or a screen capture, which belongs to the screen of the
  // game that was saved.
  if ((!r.IsText && r.Name.empty()) || r.CaptureKind >= 1) ReleasePictureImage(r);
  return true;
}

}  // namespace narv

// The picture record's part of a save: the fields in the order of the
// format, each group from the version that brought it in.
#include "pictures/picture_save.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "data/data_file.h"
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
constexpr int kSinceExtraPlacement = 129;  // pivot, scale, turn, sampling, fade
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

bool ReadDouble(SaveReader& in, double* out) {
  int32_t v = 0;
  if (!in.ReadInt32(&v)) return false;
  *out = v;
  return true;
}

bool ReadInts(SaveReader& in, std::initializer_list<int32_t*> fields) {
  for (int32_t* f : fields) {
    if (!in.ReadInt32(f)) return false;
  }
  return true;
}

void WriteInts(SaveWriter& out, std::initializer_list<int32_t> values) {
  for (int32_t v : values) out.WriteInt32(v);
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

}  // namespace

bool WritePictureSave(const PictureRecord& r, SaveWriter& out) {
  out.WriteInt32(r.Number);
  out.WriteByte(r.EraseAfterMove);
  out.WriteByte(r.Erased);
  out.WriteInt16(static_cast<int16_t>(r.Anchor));
  out.WriteByte(r.IsText);
  out.WriteByte(r.IsWindow);
  out.WriteString(StoredText(r.IsText ? r.Text.SourceText : r.Name), 2);
  WriteInts(out, {Truncated(r.X), Truncated(r.Y), r.SplitX, r.SplitY});
  WriteInts(out, {r.Pattern, r.Opacity, r.Blend, r.MoveFramesLeft, r.MoveFrames});
  WriteInts(out, {Truncated(r.ZoomX), Truncated(r.ZoomY), r.Angle});
  WriteInts(out, {r.ColorR, r.ColorG, r.ColorB, r.ColorRStart, r.ColorGStart, r.ColorBStart});
  WriteInts(out, {r.ToneColor, r.ToneColorStart, r.ToneLeft, r.ToneFrames, r.ShiftX, r.ShiftY, r.ShiftXStart,
                  r.ShiftYStart, r.ShiftLeft, r.ShiftFrames, r.FocusX, r.FocusXStart, r.FocusY, r.FocusYStart,
                  r.FocusLeft, r.FocusFrames, r.FocusZoom, r.FocusZoomStart});
  out.WriteByte(r.ScrollsWithMap);
  out.WriteByte(r.WindowTiledEdges);
  out.WriteByte(r.FreeCorners);
  for (double v : r.CornerX) out.WriteInt32(Truncated(v));
  for (double v : r.CornerY) out.WriteInt32(Truncated(v));
  WriteInts(out, {r.BlinkColor, r.BlinkPeriod, r.BlinkCounter, r.BlinkMode, r.SwellZoomX, r.SwellZoomY, r.SwellCounter,
                  r.SwellPeriod, r.SwellPause, r.AnimFirst, r.AnimLast, r.AnimCounter, r.AnimInterval, r.AnimMode,
                  r.AnimPattern});
  WriteInts(out, {r.ShownMapEventId, r.ShownCommonEventId, r.ShownLine, r.MovedMapEventId, r.MovedCommonEventId,
                  r.MovedLine});
  WriteInts(out, {r.FigureKind, r.FigureParam, r.FigureFilled});
  WriteInts(out, {r.PivotX, r.PivotXStart, r.PivotY, r.PivotYStart, r.PivotFrames, r.PivotLeft, r.ScaleX,
                  r.ScaleXStart, r.ScaleY, r.ScaleYStart, r.ScaleFrames, r.ScaleLeft, r.TurnAngle, r.TurnAngleStart,
                  r.TurnFrames, r.TurnLeft, r.SamplingOption, r.FadeOffset, r.FadeOffsetStart, r.FadeFrames,
                  r.FadeLeft});
  WriteInts(out, {r.MovieTimeMs, r.MovieState, r.MovieLoop, r.MovieVolume, r.MovieSpeed});
  out.WriteInt32(static_cast<int32_t>(r.Filters.size()));
  for (const std::vector<int32_t>& entry : r.Filters) {
    out.WriteInt32(static_cast<int32_t>(entry.size()));
    for (int32_t v : entry) out.WriteInt32(v);
  }
  WriteInts(out, {r.MaskMode, r.CaptureKind, r.CutOut, r.CutX, r.CutWidth, r.CutY, r.CutHeight});
  return true;
}

bool ReadPictureSave(PictureRecord& r, SaveReader& in, bool reload) {
  const int version = in.FormatVersion();
  int16_t anchor = 0;
  if (!in.ReadInt32(&r.Number) || !in.ReadByte(&r.EraseAfterMove) || !in.ReadByte(&r.Erased) ||
      !in.ReadInt16(&anchor) || !in.ReadByte(&r.IsText) || !in.ReadByte(&r.IsWindow)) {
    return false;
  }
  r.Anchor = static_cast<uint16_t>(anchor);

  std::string text;
  if (!in.ReadString(&text, 2)) {
    in.Fail();
    return false;
  }
  if (!in.TextIsUtf8()) text = CodePageToUtf8KeepEscapes(text.c_str(), CurrentLocaleName());
  if (r.IsText) {
    r.Text.SourceText = version >= kSinceCurrentEscapes ? std::move(text) : UpgradeLegacyEscapes(text);
  } else {
    r.Name = std::move(text);
  }

  if (!ReadDouble(in, &r.X) || !ReadDouble(in, &r.Y) || !ReadInts(in, {&r.SplitX, &r.SplitY})) return false;

  // An erased picture leaves the list once read: it loads no image.
  if (reload && !r.Erased) LoadReadSource(r);

  if (!ReadInts(in, {&r.Pattern, &r.Opacity, &r.Blend, &r.MoveFramesLeft, &r.MoveFrames}) ||
      !ReadDouble(in, &r.ZoomX) || !ReadDouble(in, &r.ZoomY) ||
      !ReadInts(in, {&r.Angle, &r.ColorR, &r.ColorG, &r.ColorB, &r.ColorRStart, &r.ColorGStart, &r.ColorBStart})) {
    return false;
  }
  if (version >= kSinceEffects &&
      !ReadInts(in, {&r.ToneColor, &r.ToneColorStart, &r.ToneLeft, &r.ToneFrames, &r.ShiftX, &r.ShiftY, &r.ShiftXStart,
                     &r.ShiftYStart, &r.ShiftLeft, &r.ShiftFrames, &r.FocusX, &r.FocusXStart, &r.FocusY, &r.FocusYStart,
                     &r.FocusLeft, &r.FocusFrames, &r.FocusZoom, &r.FocusZoomStart})) {
    return false;
  }
  if (version >= kSinceMapLink && !in.ReadByte(&r.ScrollsWithMap)) return false;
  if (version >= kSinceCorners) {
    if (!in.ReadByte(&r.WindowTiledEdges) || !in.ReadByte(&r.FreeCorners)) return false;
    for (double& v : r.CornerX) {
      if (!ReadDouble(in, &v)) return false;
    }
    for (double& v : r.CornerY) {
      if (!ReadDouble(in, &v)) return false;
    }
    // The save holds no corner starts: a free-corner picture read while it
    // moves stands at its corners rather than gliding from nowhere.
    r.CornerXStart = r.CornerX;
    r.CornerYStart = r.CornerY;
  }
  if (version >= kSinceBlink) {
    if (!ReadInts(in, {&r.BlinkColor, &r.BlinkPeriod, &r.BlinkCounter, &r.BlinkMode})) return false;
    if (version >= kSinceSwell &&
        !ReadInts(in, {&r.SwellZoomX, &r.SwellZoomY, &r.SwellCounter, &r.SwellPeriod, &r.SwellPause})) {
      return false;
    }
    if (version >= kSinceAnimation &&
        !ReadInts(in, {&r.AnimFirst, &r.AnimLast, &r.AnimCounter, &r.AnimInterval, &r.AnimMode, &r.AnimPattern})) {
      return false;
    }
    if (!ReadInts(in, {&r.ShownMapEventId, &r.ShownCommonEventId, &r.ShownLine, &r.MovedMapEventId,
                       &r.MovedCommonEventId, &r.MovedLine})) {
      return false;
    }
  }
  if (version >= kSinceFigures && !ReadInts(in, {&r.FigureKind, &r.FigureParam, &r.FigureFilled})) return false;
  if (version >= kSinceExtraPlacement &&
      !ReadInts(in, {&r.PivotX, &r.PivotXStart, &r.PivotY, &r.PivotYStart, &r.PivotFrames, &r.PivotLeft, &r.ScaleX,
                     &r.ScaleXStart, &r.ScaleY, &r.ScaleYStart, &r.ScaleFrames, &r.ScaleLeft, &r.TurnAngle,
                     &r.TurnAngleStart, &r.TurnFrames, &r.TurnLeft, &r.SamplingOption, &r.FadeOffset,
                     &r.FadeOffsetStart, &r.FadeFrames, &r.FadeLeft})) {
    return false;
  }
  if (version >= kSinceMovies) {
    if (!ReadInts(in, {&r.MovieTimeMs, &r.MovieState, &r.MovieLoop, &r.MovieVolume, &r.MovieSpeed})) return false;
    r.MovieRestorePending = 1;
  }
  if (version >= kSinceFilters) {
    int32_t count = 0;
    if (!in.ReadCount(&count, 4)) return false;
    r.Filters.reserve(static_cast<size_t>(count));
    for (int32_t f = 0; f < count; ++f) {
      int32_t n = 0;
      if (!in.ReadCount(&n, 4)) return false;
      std::vector<int32_t> entry(static_cast<size_t>(n));
      for (int32_t& v : entry) {
        if (!in.ReadInt32(&v)) return false;
      }
      r.Filters.push_back(entry);
      // The filter gets its own copy: applying one may change the list.
      if (r.Image != 0 && r.Image != -1) ApplyPictureImageFilter(r, entry);
    }
    if (!ReadInts(in, {&r.MaskMode, &r.CaptureKind, &r.CutOut, &r.CutX, &r.CutWidth, &r.CutY, &r.CutHeight})) {
      return false;
    }
    if (r.CutOut != 0) {
      r.CellWidth = r.PreviousCellWidth = std::min(r.CutWidth, r.CellWidth);
      r.CellHeight = r.PreviousCellHeight = std::min(r.CutHeight, r.CellHeight);
    }
    r.AnchorStart = static_cast<int16_t>(r.Anchor);
  }

  // Nothing to show, or a screen capture, which belongs to the screen of the
  // game that was saved.
  if ((!r.IsText && r.Name.empty()) || r.CaptureKind >= 1) ReleasePictureImage(r);
  return true;
}

}  // namespace narv

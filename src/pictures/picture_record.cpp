#include "pictures/picture_record.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "data/data_file.h"
#include "data/text_helpers.h"
#include "message/control_escape.h"
#include "pictures/picture_images.h"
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

void PictureRecord::Reset() {
  PictureRecord fresh;
  // What a reset keeps: the text, the names, the handle lists, the filters,
  // the corner start values, the movie's volume and speed, the drawn corners
  // and the number.
  std::swap(fresh.Text, Text);
  std::swap(fresh.Name, Name);
  std::swap(fresh.HeldImageName, HeldImageName);
  std::swap(fresh.Patterns, Patterns);
  std::swap(fresh.SharedPatterns, SharedPatterns);
  std::swap(fresh.Filters, Filters);
  fresh.CornerXStart = CornerXStart;
  fresh.CornerYStart = CornerYStart;
  fresh.MovieVolume = MovieVolume;
  fresh.MovieSpeed = MovieSpeed;
  fresh.DrawnCornerX = DrawnCornerX;
  fresh.DrawnCornerY = DrawnCornerY;
  fresh.Number = Number;
  // The queue goes: its commands were given to what the picture was.
  *this = std::move(fresh);
}

bool PictureRecord::WriteSave(SaveWriter& out) const {
  out.WriteInt32(Number);
  out.WriteByte(EraseAfterMove);
  out.WriteByte(Erased);
  out.WriteInt16(static_cast<int16_t>(Anchor));
  out.WriteByte(IsText);
  out.WriteByte(IsWindow);
  out.WriteString(StoredText(IsText ? Text.SourceText : Name), 2);
  WriteInts(out, {Truncated(X), Truncated(Y), SplitX, SplitY});
  WriteInts(out, {Pattern, Opacity, Blend, MoveFramesLeft, MoveFrames});
  WriteInts(out, {Truncated(ZoomX), Truncated(ZoomY), Angle});
  WriteInts(out, {ColorR, ColorG, ColorB, ColorRStart, ColorGStart, ColorBStart});
  WriteInts(out, {ToneColor, ToneColorStart, ToneLeft, ToneFrames, ShiftX, ShiftY, ShiftXStart, ShiftYStart,
                  ShiftLeft, ShiftFrames, FocusX, FocusXStart, FocusY, FocusYStart, FocusLeft, FocusFrames,
                  FocusZoom, FocusZoomStart});
  out.WriteByte(ScrollsWithMap);
  out.WriteByte(WindowTiledEdges);
  out.WriteByte(FreeCorners);
  for (double v : CornerX) out.WriteInt32(Truncated(v));
  for (double v : CornerY) out.WriteInt32(Truncated(v));
  WriteInts(out, {BlinkColor, BlinkPeriod, BlinkCounter, BlinkMode, SwellZoomX, SwellZoomY, SwellCounter,
                  SwellPeriod, SwellPause, AnimFirst, AnimLast, AnimCounter, AnimInterval, AnimMode, AnimPattern});
  WriteInts(out, {ShownMapEventId, ShownCommonEventId, ShownLine, MovedMapEventId, MovedCommonEventId, MovedLine});
  WriteInts(out, {FigureKind, FigureParam, FigureFilled});
  WriteInts(out, {PivotX, PivotXStart, PivotY, PivotYStart, PivotFrames, PivotLeft, ScaleX, ScaleXStart, ScaleY,
                  ScaleYStart, ScaleFrames, ScaleLeft, TurnAngle, TurnAngleStart, TurnFrames, TurnLeft,
                  SamplingOption, FadeOffset, FadeOffsetStart, FadeFrames, FadeLeft});
  WriteInts(out, {MovieTimeMs, MovieState, MovieLoop, MovieVolume, MovieSpeed});
  out.WriteInt32(static_cast<int32_t>(Filters.size()));
  for (const std::vector<int32_t>& entry : Filters) {
    out.WriteInt32(static_cast<int32_t>(entry.size()));
    for (int32_t v : entry) out.WriteInt32(v);
  }
  WriteInts(out, {MaskMode, CaptureKind, CutOut, CutX, CutWidth, CutY, CutHeight});
  return true;
}

bool PictureRecord::ReadSave(SaveReader& in, bool reload) {
  const int version = in.FormatVersion();
  int16_t anchor = 0;
  if (!in.ReadInt32(&Number) || !in.ReadByte(&EraseAfterMove) || !in.ReadByte(&Erased) || !in.ReadInt16(&anchor) ||
      !in.ReadByte(&IsText) || !in.ReadByte(&IsWindow)) {
    return false;
  }
  Anchor = static_cast<uint16_t>(anchor);

  std::string text;
  if (!in.ReadString(&text, 2)) {
    in.Fail();
    return false;
  }
  if (!in.TextIsUtf8()) text = CodePageToUtf8KeepEscapes(text.c_str(), CurrentLocaleName());
  if (IsText) {
    Text.SourceText = version >= kSinceCurrentEscapes ? std::move(text) : UpgradeLegacyEscapes(text);
  } else {
    Name = std::move(text);
  }

  if (!ReadDouble(in, &X) || !ReadDouble(in, &Y) || !ReadInts(in, {&SplitX, &SplitY})) return false;

  // An erased picture leaves the list once read: it loads no image.
  if (reload && !Erased) LoadReadSource(*this);

  if (!ReadInts(in, {&Pattern, &Opacity, &Blend, &MoveFramesLeft, &MoveFrames}) || !ReadDouble(in, &ZoomX) ||
      !ReadDouble(in, &ZoomY) || !ReadInts(in, {&Angle, &ColorR, &ColorG, &ColorB, &ColorRStart, &ColorGStart,
                                               &ColorBStart})) {
    return false;
  }
  if (version >= kSinceEffects &&
      !ReadInts(in, {&ToneColor, &ToneColorStart, &ToneLeft, &ToneFrames, &ShiftX, &ShiftY, &ShiftXStart,
                     &ShiftYStart, &ShiftLeft, &ShiftFrames, &FocusX, &FocusXStart, &FocusY, &FocusYStart,
                     &FocusLeft, &FocusFrames, &FocusZoom, &FocusZoomStart})) {
    return false;
  }
  if (version >= kSinceMapLink && !in.ReadByte(&ScrollsWithMap)) return false;
  if (version >= kSinceCorners) {
    if (!in.ReadByte(&WindowTiledEdges) || !in.ReadByte(&FreeCorners)) return false;
    for (double& v : CornerX) {
      if (!ReadDouble(in, &v)) return false;
    }
    for (double& v : CornerY) {
      if (!ReadDouble(in, &v)) return false;
    }
    // The save holds no corner starts: a free-corner picture read while it
    // moves stands at its corners rather than gliding from nowhere.
    CornerXStart = CornerX;
    CornerYStart = CornerY;
  }
  if (version >= kSinceBlink) {
    if (!ReadInts(in, {&BlinkColor, &BlinkPeriod, &BlinkCounter, &BlinkMode})) return false;
    if (version >= kSinceSwell && !ReadInts(in, {&SwellZoomX, &SwellZoomY, &SwellCounter, &SwellPeriod, &SwellPause})) {
      return false;
    }
    if (version >= kSinceAnimation &&
        !ReadInts(in, {&AnimFirst, &AnimLast, &AnimCounter, &AnimInterval, &AnimMode, &AnimPattern})) {
      return false;
    }
    if (!ReadInts(in, {&ShownMapEventId, &ShownCommonEventId, &ShownLine, &MovedMapEventId, &MovedCommonEventId,
                       &MovedLine})) {
      return false;
    }
  }
  if (version >= kSinceFigures && !ReadInts(in, {&FigureKind, &FigureParam, &FigureFilled})) return false;
  if (version >= kSinceExtraPlacement &&
      !ReadInts(in, {&PivotX, &PivotXStart, &PivotY, &PivotYStart, &PivotFrames, &PivotLeft, &ScaleX, &ScaleXStart,
                     &ScaleY, &ScaleYStart, &ScaleFrames, &ScaleLeft, &TurnAngle, &TurnAngleStart, &TurnFrames,
                     &TurnLeft, &SamplingOption, &FadeOffset, &FadeOffsetStart, &FadeFrames, &FadeLeft})) {
    return false;
  }
  if (version >= kSinceMovies) {
    if (!ReadInts(in, {&MovieTimeMs, &MovieState, &MovieLoop, &MovieVolume, &MovieSpeed})) return false;
    MovieRestorePending = 1;
  }
  if (version >= kSinceFilters) {
    int32_t count = 0;
    if (!in.ReadCount(&count, 4)) return false;
    Filters.reserve(static_cast<size_t>(count));
    for (int32_t f = 0; f < count; ++f) {
      int32_t n = 0;
      if (!in.ReadCount(&n, 4)) return false;
      std::vector<int32_t> entry(static_cast<size_t>(n));
      for (int32_t& v : entry) {
        if (!in.ReadInt32(&v)) return false;
      }
      Filters.push_back(entry);
      // The filter gets its own copy: applying one may change the list.
      if (Image != 0 && Image != -1) ApplyImageFilter(entry);
    }
    if (!ReadInts(in, {&MaskMode, &CaptureKind, &CutOut, &CutX, &CutWidth, &CutY, &CutHeight})) return false;
    if (CutOut != 0) {
      CellWidth = PreviousCellWidth = std::min(CutWidth, CellWidth);
      CellHeight = PreviousCellHeight = std::min(CutHeight, CellHeight);
    }
    AnchorStart = static_cast<int16_t>(Anchor);
  }

  // Nothing to show, or a screen capture, which belongs to the screen of the
  // game that was saved.
  if ((!IsText && Name.empty()) || CaptureKind >= 1) ReleaseImage();
  return true;
}

}  // namespace narv

// Showing an image file, a movie, a capture, a cut-out, a window image or a
// figure on one picture, and the rules the other shows and moves share: the
// map link of absolute and relative positions, the hand-over of a running
// tween, the anchor compensation and the colour conversion.
#include "pictures/picture_show.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "interpreter/event_location.h"
#include "interpreter/interpreter_host.h"
#include "map/map_state.h"
#include "screen/screen_effects.h"
#include "state/run_settings.h"
#include "pictures/picture_images.h"
#include "pictures/picture_queue.h"
#include "pictures/picture_record.h"
#include "pictures/picture_tween.h"
#include "platform/dx.h"
#include "platform/dx_movies.h"
#include "state/game_state.h"

namespace narv {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

void Report(const std::string& first, const std::string& second, const std::string& third) {
  ReportError(true, first, second, third);
}

// The decimal number at the start of `text`, as atoi reads it (0 without
// digits); bounded so that a long run of digits cannot overflow.
int32_t LeadingInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (text[i] - '0'), INT32_MAX);
  return static_cast<int32_t>(negative ? -v : v);
}

// The text between `from` and the next `separator` (to the end when there
// is none); `from` moves past the separator, or to the end.
std::string_view TakeUntil(std::string_view text, size_t& from, std::string_view separator, bool* found = nullptr) {
  if (from >= text.size()) {
    if (found) *found = false;
    return {};
  }
  const size_t at = text.find(separator, from);
  if (found) *found = at != std::string_view::npos;
  const std::string_view part = text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
  from = at == std::string_view::npos ? text.size() : at + separator.size();
  return part;
}

struct Offset {
  float x, y;
};

Offset AnchorOffset(int anchor, int w, int h) {
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float hw = static_cast<float>(w / 2), hh = static_cast<float>(h / 2);
  switch (anchor) {
    case 1: return {hw, hh};
    case 2: return {0, fh};
    case 3: return {fw, 0};
    case 4: return {fw, fh};
    case 5: return {hw, 0};
    case 6: return {hw, fh};
    default: return {0, 0};
  }
}

// The six digits of a gradient name joined into one number: the first
// three the start colour, the last three the end colour.
int32_t GradientParam(const std::string& name) {
  std::string digits;
  for (size_t i : {7, 8, 9, 11, 12, 13}) digits += name[i];
  int32_t v = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') break;
    v = v * 10 + (ch - '0');
  }
  return v;
}

// The figure a second-form name in angle brackets names: its kind, its
// direction or colours, and whether only its frame is drawn. False, after
// the report and with the picture erased, for a name that names none; a
// triangle of no known direction is reported and shown all the same.
bool ReadFigureName(PictureRecord& r, const std::string& name) {
  const bool frame = name.find("FRAME") != std::string::npos;
  if (StartsWith(name, "<SQUARE>")) {
    r.FigureKind = 0;
    if (frame) r.FigureFilled = 0;
  } else if (StartsWith(name, "<LINE>")) {
    r.FigureKind = 1;
  } else if (StartsWith(name, "<CIRCLE>")) {
    r.FigureKind = 2;
    if (frame) r.FigureFilled = 0;
  } else if (StartsWith(name, "<TRI-")) {
    r.FigureKind = 3;
    const std::string_view word = std::string_view(name).substr(5);
    if (StartsWith(word, "DOWN>")) {
      r.FigureParam = 1;
    } else if (StartsWith(word, "LEFT>")) {
      r.FigureParam = 2;
    } else if (StartsWith(word, "RIGHT>")) {
      r.FigureParam = 3;
    } else if (StartsWith(word, "UP>")) {
      r.FigureParam = 4;
    } else {
      Report(LocalizeMessage("[ピクチャ表示] <TRI-?\?\?>で入力可能な?\?\?は DOWN,LEFT,RIGHT,UP のみです"), name,
             FormatEventLocation());
    }
    if (frame) r.FigureFilled = 0;
  } else if ((StartsWith(name, "<GRADX-") || StartsWith(name, "<GRADY-")) && name.size() == 15) {
    r.FigureKind = name[5] == 'X' ? 4 : 5;
    r.FigureParam = GradientParam(name);
  } else {
    Report(std::string(LocalizeMessage("[ピクチャ表示]対応する図形モードがありません　＞　")) + name,
           LocalizeMessage("選択例一覧=>[<SQUARE><LINE><TRI-?\?>(?\?=UP/DOWN/LEFT/RIGHT) "
                           "<CIRCLE><GRADX-999-000><GRADY-911-119>]"),
           FormatEventLocation());
    r.Erased = 1;
    return false;
  }
  return true;
}

}  // namespace

std::array<int32_t, 3> ConvertPictureColour(int32_t value) {
  return {static_cast<int32_t>((value / 65536 - 100) * 2.55), static_cast<int32_t>(((value % 65536) / 256 - 100) * 2.55),
          static_cast<int32_t>((value % 256 - 100) * 2.55)};
}

void ApplyPictureMapLink(PictureRecord& r, int32_t blendAndFlags, bool relative, int32_t& x, int32_t& y) {
  const int32_t mapX = g_MapState.displayX / 4, mapY = g_MapState.displayY / 4;
  if (blendAndFlags & kPictureMapLinked) {
    if (!(relative && r.ScrollsWithMap)) {
      x += mapX;
      y += mapY;
    }
    r.ScrollsWithMap = 1;
  } else if (r.ScrollsWithMap) {
    r.ScrollsWithMap = 0;
    if (relative) {
      x -= mapX;
      y -= mapY;
    }
  }
}

namespace {

void SetCommonTargets(PictureRecord& r, int32_t pattern, int32_t opacity, int32_t blend, int32_t angle,
                      int32_t colour) {
  if (pattern != kPictureKeep) r.Pattern = pattern;
  if (opacity != kPictureKeep) r.Opacity = opacity;
  if (blend != 15) r.Blend = blend;
  if (angle != kPictureKeep) r.Angle = angle;
  if ((colour & kPictureKeepColour) == 0) {
    const std::array<int32_t, 3> c = ConvertPictureColour(colour);
    r.ColorR = c[0];
    r.ColorG = c[1];
    r.ColorB = c[2];
  }
}

}  // namespace

void SetPictureTargets(PictureRecord& r, const PictureShow& show) {
  SetCommonTargets(r, show.pattern, show.opacity, show.blendAndFlags & 15, show.angle, show.colour);
  if (show.zoomX != kPictureKeep) r.ZoomX = show.zoomX;
  if (show.zoomY != kPictureKeep) r.ZoomY = show.zoomY;
  r.Anchor = static_cast<uint16_t>(show.anchor);
}

void SetPictureMoveTargets(PictureRecord& r, const PictureMove& move) {
  SetCommonTargets(r, move.pattern, move.opacity, move.blend, move.angle, move.colour);
  // One keep value keeps both zooms.
  if (move.zoomX != kPictureKeep && move.zoomY != kPictureKeep) {
    r.ZoomX = move.zoomX;
    r.ZoomY = move.zoomY;
  }
}

int32_t TwicePictureCount(int32_t count) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{count} * 2, INT32_MIN, INT32_MAX));
}

void CompensatePictureAnchor(PictureRecord& r, int32_t anchor) {
  const Offset from = AnchorOffset(r.AnchorStart, r.CellWidth, r.CellHeight);
  const Offset to = AnchorOffset(anchor, r.CellWidth, r.CellHeight);
  const double dx = static_cast<double>(from.x - to.x) * r.ZoomXStart / 100;
  const double dy = static_cast<double>(from.y - to.y) * r.ZoomYStart / 100;
  r.XStart -= std::trunc(dx);
  r.YStart -= std::trunc(dy);
}

void StartPictureColourAnchorAndCell(PictureRecord& r, int32_t colour, int32_t anchor) {
  if (r.PreviousImage == 0 && (colour & kPictureKeepColour) == 0) {
    r.ColorRStart = r.ColorR;
    r.ColorGStart = r.ColorG;
    r.ColorBStart = r.ColorB;
  }
  r.AnchorStart = static_cast<int16_t>(anchor);
  r.PreviousCellWidth = r.CellWidth;
  r.PreviousCellHeight = r.CellHeight;
}

bool CheckPicturePattern(PictureRecord& r) {
  if (r.IsText || r.IsWindow) return true;
  const int32_t n = static_cast<int32_t>(r.Patterns.size());
  if (n == 0 || n >= r.Pattern) return true;
  Report(FormatMessageText(LocalizeMessage("ｴﾗｰ【ピクチャ】パターン番号が大きすぎます！ >ID%d パターン%d(Max%d)"), r.Number,
                           r.Pattern, n),
         LocalizeMessage("※ディレイが設定されていた場合は、↓の位置とは異なります"), FormatEventLocation());
  return false;
}

bool CheckPictureSplit(PictureRecord& r, int32_t& splitX, int32_t& splitY) {
  if (splitX < 1 || splitY < 1) {
    if (g_RunSettings.testPlay) {
      Report(FormatMessageText(LocalizeMessage("[ﾃｽﾄ時専用ｴﾗｰ] ﾋﾟｸﾁｬ %d が分割数(ｻｲｽﾞ)0以下です！ > 横%d 縦%d"), r.Number,
                               splitX, splitY),
             LocalizeMessage("ディレイを使用していた場合は↓と位置が変わることがあります"), FormatEventLocation());
    }
    splitX = std::max(splitX, 1);
    splitY = std::max(splitY, 1);
  }
  const int64_t cells = static_cast<int64_t>(splitX) * splitY;
  if (cells >= 10'000) {
    Report(FormatMessageText(LocalizeMessage("【エラー】ﾋﾟｸﾁｬ %d の分割数が10000個以上です！ > 横%d 縦%d"), r.Number, splitX,
                             splitY),
           LocalizeMessage("このピクチャは表示されません。分割数は1万個以内にしてください！"), FormatEventLocation());
    r.Erased = 1;
    return false;
  }
  if (DxGetImageHandleCount() + cells >= 32'000) {
    Report(LocalizeMessage("総スプライト数が32000を超えました！　これ以上は正常に表示されません。表示中のピクチャや、"
                           "ピクチャの分割数を減らしてください"),
           FormatEventLocation(), "");
    r.Erased = 1;
    return false;
  }
  return true;
}

bool LoadFirstFormSource(PictureRecord& r, std::string& name, int32_t splitX, int32_t splitY) {
  if (StartsWith(name, "<CUT/X") && name.size() >= 14) {
    const std::string_view text(name);
    size_t at = 6;
    const int32_t a = LeadingInt(TakeUntil(text, at, "-"));
    const int32_t b = LeadingInt(TakeUntil(text, at, "/Y"));
    const int32_t c = LeadingInt(TakeUntil(text, at, "-"));
    bool closed = false;
    const int32_t d = LeadingInt(TakeUntil(text, at, ">", &closed));
    r.CutOut = 1;
    r.CutX = a;
    r.CutWidth = b - a;
    r.CutY = c;
    r.CutHeight = d - c;
    if (closed) name = name.substr(at);
  }
  if (StartsWith(name, "<SCREENSHOT>")) {
    r.CaptureKind = 2;
    if (RecaptureScreen(g_SystemState.effects) == 1) ReloadPictureImagesByName(name);
    LoadPictureImage(r, name, splitX, splitY);
  } else if (!LoadPictureImage(r, name, splitX, splitY)) {
    r.Erased = 1;
    return false;
  }
  if (r.CutOut == 1) {
    const int32_t w = r.CellWidth, h = r.CellHeight;
    // A cut-out never starts before the image nor shrinks below one pixel,
    // whatever the name asked for.
    r.CutX = std::max(std::min(r.CutX, w - 1), 0);
    r.CutY = std::max(std::min(r.CutY, h - 1), 0);
    r.CutWidth = std::max(std::min(r.CutWidth, std::max(w - r.CutX, 1)), 1);
    r.CutHeight = std::max(std::min(r.CutHeight, std::max(h - r.CutY, 1)), 1);
    r.CellWidth = std::min(r.CutWidth, w);
    r.CellHeight = std::min(r.CutHeight, h);
  }
  return true;
}

namespace {

// A figure named in angle brackets, or a window image cut into 3 x 3 cells:
// the source of the second show form. False, with the picture erased, when
// neither is there.
bool LoadSecondFormSource(PictureRecord& r, const std::string& name) {
  if (StartsWith(name, "<")) return ReadFigureName(r, name);
  if (LoadPictureImage(r, name, 3, 3)) return true;
  r.Erased = 1;
  return false;
}

// The picture takes the name of its new source; one that had been placed by
// its corners becomes a normal picture at the centre of its corners.
void TakeSourceName(PictureRecord& r, const std::string& name) {
  if (r.Name != name) {
    if (!r.HeldImageName.empty()) {
      g_PictureImageCache.PendingRelease[r.HeldImageName] = 1;
      g_PictureImageCache.LastUser[r.HeldImageName] = r.Number;
    }
    if (r.FreeCorners) {
      r.FreeCorners = 0;
      SettlePictureCorners(r, r.MoveFramesLeft);
      r.X = r.XStart = 0.25 * (r.CornerXStart[0] + r.CornerXStart[1] + r.CornerXStart[2] + r.CornerXStart[3]);
      r.Y = r.YStart = 0.25 * (r.CornerYStart[0] + r.CornerYStart[1] + r.CornerYStart[2] + r.CornerYStart[3]);
    }
  }
  r.Name = name;
  r.HeldImageName = r.Name;
  if (!r.Name.empty()) g_PictureImageCache.PendingRelease.erase(r.Name);
}

// The new position, from where the running tween stands: the same file
// again on a free-corner picture shifts its corners, which stand in for the
// position.
void SetShownPosition(PictureRecord& r, const PictureShow& show, int32_t x, int32_t y) {
  const int32_t left = LowerPictureFramesLeft(r);
  if (r.FreeCorners) {
    SettlePictureCorners(r, left);
    SettlePictureTween(r, left, false);
    double shiftX = x, shiftY = y;
    if (!show.relative) {
      shiftX = x - std::trunc(0.25 * (r.CornerXStart[0] + r.CornerXStart[1] + r.CornerXStart[2] + r.CornerXStart[3]));
      shiftY = y - std::trunc(0.25 * (r.CornerYStart[0] + r.CornerYStart[1] + r.CornerYStart[2] + r.CornerYStart[3]));
    }
    for (size_t k = 0; k < 4; ++k) {
      r.CornerX[k] = r.CornerXStart[k] + shiftX;
      r.CornerY[k] = r.CornerYStart[k] + shiftY;
    }
  } else {
    SettlePictureTween(r, left, true);
    r.X = x + (show.relative ? r.XStart : 0);
    r.Y = y + (show.relative ? r.YStart : 0);
    if (r.PreviousImage != 0) CompensatePictureAnchor(r, show.anchor);
  }
}

// The starts after the targets are set: a picture where nothing showed
// before fades in from opacity 0 at its position, with nothing else
// gliding.
void SetShownPictureStarts(PictureRecord& r, const PictureShow& show, int32_t x, int32_t y) {
  if (r.PreviousImage == 0) {
    r.AngleStart = r.Angle;
    r.PatternStart = show.pattern != kPictureKeep ? show.pattern : r.Pattern;
    r.XStart = x;
    r.YStart = y;
    r.OpacityStart = 0;
    r.BlendStart = r.Blend;
    r.ZoomXStart = r.ZoomX;
    r.ZoomYStart = r.ZoomY;
  }
  StartPictureColourAnchorAndCell(r, show.colour, show.anchor);
}

}  // namespace

void ResetShownPictureFlags(PictureRecord& r, int32_t isText, int32_t isWindow) {
  r.Erased = 0;
  r.NoImage = 0;
  r.EraseAfterMove = 0;
  r.IsText = isText;
  r.IsWindow = isWindow;
  r.CaptureKind = -1;
  r.CutOut = 0;
}

// Taken by value: a cut-out name is shortened in place, and a caller's
// temporary moves in without its name being copied.
void ShowPictureImage(PictureRecord& r, PictureShow show) {
  if (show.delay >= 1) {
    QueuePictureShow(r, show);
    return;
  }
  const bool secondForm = show.form == 4;
  int32_t splitX = show.splitX, splitY = show.splitY, x = show.x, y = show.y;
  std::string& name = show.name;

  ResetShownPictureFlags(r, 0, secondForm ? 1 : 0);
  r.FigureFilled = 1;
  RestorePictureSharedImage(r);
  r.SamplingOption = g_SystemState.sharpPictureScaling;

  if (!secondForm && !CheckPictureSplit(r, splitX, splitY)) return;

  ApplyPictureMapLink(r, show.blendAndFlags, show.relative != 0, x, y);
  r.WindowTiledEdges = (show.blendAndFlags & kPictureTiledEdges) ? 1 : 0;
  r.PreviousImage = r.Image;

  if (secondForm) {
    r.FreeCorners = 0;
    if (!LoadSecondFormSource(r, name)) return;
    r.SplitX = splitX;
    r.SplitY = splitY;
  } else if (!LoadFirstFormSource(r, name, splitX, splitY)) {
    return;
  }

  // A movie starts from its beginning at every show.
  if (DxPlayMovie(r.Image, 1, 0) != -1) {
    DxSeekMovie(r.Image, 0);
    DxPlayMovie(r.Image, 1, 0);
  }

  TakeSourceName(r, name);
  SetShownPosition(r, show, x, y);
  SetPictureTargets(r, show);
  SetShownPictureStarts(r, show, x, y);

  if (!CheckPicturePattern(r)) return;
  r.WrapOffsetX = r.WrapOffsetY = 0;
  r.MoveFramesLeft = r.MoveFrames = show.frames;
}

}  // namespace narv

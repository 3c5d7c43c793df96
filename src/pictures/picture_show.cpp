// Showing an image file, a movie, a capture, a cut-out, a window image or a
// figure on one picture, and the rules the other shows and moves share: the
// placement of map-linked and relative positions, the hand-over of a running
// tween, the anchor compensation and the colour conversion.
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
#include "pictures/picture_images.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "platform/dx.h"
#include "platform/dx_movies.h"
#include "state/game_state.h"
#include "state/run_settings.h"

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

int32_t Current(int32_t target, int32_t start, int32_t left, int32_t total) {
  return target + (start - target) * left / total;
}

}  // namespace

std::array<int32_t, 3> ConvertPictureColour(int32_t value) {
  return {static_cast<int32_t>((value / 65536 - 100) * 2.55), static_cast<int32_t>(((value % 65536) / 256 - 100) * 2.55),
          static_cast<int32_t>((value % 256 - 100) * 2.55)};
}

void ApplyPicturePlacement(PictureRecord& r, int32_t placement, bool relative, int32_t& x, int32_t& y) {
  const int32_t mapX = g_MapState.displayX / 4, mapY = g_MapState.displayY / 4;
  if (placement & kPictureMapLinked) {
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

int32_t LowerPictureFramesLeft(PictureRecord& r) {
  r.MoveFramesLeft = std::max(r.MoveFramesLeft - g_RunSettings.frameStep, -1);
  return r.MoveFramesLeft;
}

void SettlePictureTween(PictureRecord& r, int32_t left, bool position) {
  if (left > 0) {
    const int32_t total = std::max(r.MoveFrames, 1);
    const double f = static_cast<double>(left) / total;
    if (position) {
      r.XStart = std::trunc(r.X + (r.XStart - r.X) * left / total);
      r.YStart = std::trunc(r.Y + (r.YStart - r.Y) * left / total);
    }
    r.ZoomXStart = r.ZoomX + (r.ZoomXStart - r.ZoomX) * f;
    r.ZoomYStart = r.ZoomY + (r.ZoomYStart - r.ZoomY) * f;
    r.AngleStart = r.Angle + static_cast<int32_t>(static_cast<double>(r.AngleStart - r.Angle) * left / total);
    r.ColorRStart = Current(r.ColorR, r.ColorRStart, left, total);
    r.ColorGStart = Current(r.ColorG, r.ColorGStart, left, total);
    r.ColorBStart = Current(r.ColorB, r.ColorBStart, left, total);
  } else {
    ResetPictureStarts(r, position);
  }
  r.AnchorStart = static_cast<int16_t>(r.Anchor);
}

void ResetPictureStarts(PictureRecord& r, bool position) {
  if (position) {
    r.XStart = r.X;
    r.YStart = r.Y;
  }
  r.PatternStart = r.Pattern;
  r.OpacityStart = r.Opacity;
  r.ZoomXStart = r.ZoomX;
  r.ZoomYStart = r.ZoomY;
  r.BlendStart = r.Blend;
  r.AngleStart = r.Angle;
  r.ColorRStart = r.ColorR;
  r.ColorGStart = r.ColorG;
  r.ColorBStart = r.ColorB;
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

void SetPictureTargets(PictureRecord& r, int32_t pattern, int32_t opacity, int32_t blend, int32_t zoomX,
                       int32_t zoomY, int32_t angle, int32_t anchor, int32_t colour) {
  SetCommonTargets(r, pattern, opacity, blend, angle, colour);
  if (zoomX != kPictureKeep) r.ZoomX = zoomX;
  if (zoomY != kPictureKeep) r.ZoomY = zoomY;
  r.Anchor = static_cast<uint16_t>(anchor);
}

void SetPictureMoveTargets(PictureRecord& r, int32_t pattern, int32_t opacity, int32_t blend, int32_t zoomX,
                           int32_t zoomY, int32_t angle, int32_t colour) {
  SetCommonTargets(r, pattern, opacity, blend, angle, colour);
  // One keep value keeps both zooms.
  if (zoomX != kPictureKeep && zoomY != kPictureKeep) {
    r.ZoomX = zoomX;
    r.ZoomY = zoomY;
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
    g_SystemState.effects.screenCaptureRequest = 1;
    if (CaptureScreen(g_SystemState.effects, 2) == 1) ReloadPictureImagesByName(name);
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

void PictureRecord::ShowImage(int32_t splitX, int32_t splitY, int32_t x, int32_t y, int32_t pattern, int32_t opacity,
                              int32_t placement, int32_t frames, int32_t zoomX, int32_t zoomY, int32_t angle,
                              int32_t anchor, int32_t colour, int32_t delay, uint8_t relative, int32_t form,
                              std::string name) {
  if (delay >= 1) {
    DelayedCommands.push_back({delay, form, splitX, splitY, x, y, pattern, opacity, placement, frames, zoomX, zoomY,
                               angle, anchor, colour, relative ? 1 : 0});
    std::vector<std::string> strings{name};
    // The watch line of the debug window goes with the entry.
    if (g_RunSettings.testPlay && g_InterpreterHost.debugWindowOpen()) strings.push_back(DescribeForWatch(0));
    DelayedStrings.push_back(std::move(strings));
    return;
  }
  const bool secondForm = form == 4;

  Erased = 0;
  NoImage = 0;
  EraseAfterMove = 0;
  IsText = 0;
  IsWindow = secondForm ? 1 : 0;
  FigureFilled = 1;
  CaptureKind = -1;
  CutOut = 0;
  RestoreSharedImage();
  SamplingOption = g_SystemState.sharpPictureScaling;

  if (!secondForm && !CheckPictureSplit(*this, splitX, splitY)) return;

  ApplyPicturePlacement(*this, placement, relative != 0, x, y);
  WindowTiledEdges = (placement & kPictureTiledEdges) ? 1 : 0;
  PreviousImage = Image;

  if (secondForm) {
    FreeCorners = 0;
    if (StartsWith(name, "<")) {
      const bool frame = name.find("FRAME") != std::string::npos;
      if (StartsWith(name, "<SQUARE>")) {
        FigureKind = 0;
        if (frame) FigureFilled = 0;
      } else if (StartsWith(name, "<LINE>")) {
        FigureKind = 1;
      } else if (StartsWith(name, "<CIRCLE>")) {
        FigureKind = 2;
        if (frame) FigureFilled = 0;
      } else if (StartsWith(name, "<TRI-")) {
        FigureKind = 3;
        const std::string_view word = std::string_view(name).substr(5);
        if (StartsWith(word, "DOWN>")) {
          FigureParam = 1;
        } else if (StartsWith(word, "LEFT>")) {
          FigureParam = 2;
        } else if (StartsWith(word, "RIGHT>")) {
          FigureParam = 3;
        } else if (StartsWith(word, "UP>")) {
          FigureParam = 4;
        } else {
          Report(LocalizeMessage("[ピクチャ表示] <TRI-?\?\?>で入力可能な?\?\?は DOWN,LEFT,RIGHT,UP のみです"), name,
                 FormatEventLocation());
        }
        if (frame) FigureFilled = 0;
      } else if ((StartsWith(name, "<GRADX-") || StartsWith(name, "<GRADY-")) && name.size() == 15) {
        FigureKind = name[5] == 'X' ? 4 : 5;
        FigureParam = GradientParam(name);
      } else {
        Report(std::string(LocalizeMessage("[ピクチャ表示]対応する図形モードがありません　＞　")) + name,
               LocalizeMessage("選択例一覧=>[<SQUARE><LINE><TRI-?\?>(?\?=UP/DOWN/LEFT/RIGHT) "
                               "<CIRCLE><GRADX-999-000><GRADY-911-119>]"),
               FormatEventLocation());
        Erased = 1;
        return;
      }
    } else if (!LoadPictureImage(*this, name, 3, 3)) {
      Erased = 1;
      return;
    }
  } else if (!LoadFirstFormSource(*this, name, splitX, splitY)) {
    return;
  }

  if (secondForm) {
    SplitX = splitX;
    SplitY = splitY;
  }

  // A movie starts from its beginning at every show.
  if (DxPlayMovie(Image, 1, 0) != -1) {
    DxSeekMovie(Image, 0);
    DxPlayMovie(Image, 1, 0);
  }

  if (Name != name) {
    if (!HeldImageName.empty()) {
      g_PictureImageCache.PendingRelease[HeldImageName] = 1;
      g_PictureImageCache.LastUser[HeldImageName] = Number;
    }
    if (FreeCorners) {
      // Back to a normal picture at the centre of its corners.
      FreeCorners = 0;
      const int32_t total = std::max(MoveFrames, 1);
      for (size_t k = 0; k < 4; ++k) {
        if (MoveFramesLeft > 0) {
          CornerXStart[k] = std::trunc(CornerX[k] + (CornerXStart[k] - CornerX[k]) * MoveFramesLeft / total);
          CornerYStart[k] = std::trunc(CornerY[k] + (CornerYStart[k] - CornerY[k]) * MoveFramesLeft / total);
        } else {
          CornerXStart[k] = CornerX[k];
          CornerYStart[k] = CornerY[k];
        }
      }
      X = XStart = 0.25 * (CornerXStart[0] + CornerXStart[1] + CornerXStart[2] + CornerXStart[3]);
      Y = YStart = 0.25 * (CornerYStart[0] + CornerYStart[1] + CornerYStart[2] + CornerYStart[3]);
    }
  }
  Name = name;
  HeldImageName = Name;
  if (!Name.empty()) g_PictureImageCache.PendingRelease.erase(Name);

  const int32_t left = LowerPictureFramesLeft(*this);
  if (FreeCorners) {
    // The same file again on a free-corner picture: its corners stand in for
    // the position and the quadrilateral is shifted.
    const int32_t total = std::max(MoveFrames, 1);
    for (size_t k = 0; k < 4; ++k) {
      if (left > 0) {
        CornerXStart[k] = std::trunc(CornerX[k] + (CornerXStart[k] - CornerX[k]) * left / total);
        CornerYStart[k] = std::trunc(CornerY[k] + (CornerYStart[k] - CornerY[k]) * left / total);
      } else {
        CornerXStart[k] = CornerX[k];
        CornerYStart[k] = CornerY[k];
      }
    }
    SettlePictureTween(*this, left, false);
    double shiftX = x, shiftY = y;
    if (!relative) {
      shiftX = x - std::trunc(0.25 * (CornerXStart[0] + CornerXStart[1] + CornerXStart[2] + CornerXStart[3]));
      shiftY = y - std::trunc(0.25 * (CornerYStart[0] + CornerYStart[1] + CornerYStart[2] + CornerYStart[3]));
    }
    for (size_t k = 0; k < 4; ++k) {
      CornerX[k] = CornerXStart[k] + shiftX;
      CornerY[k] = CornerYStart[k] + shiftY;
    }
  } else {
    SettlePictureTween(*this, left, true);
    X = x + (relative ? XStart : 0);
    Y = y + (relative ? YStart : 0);
    if (PreviousImage != 0) CompensatePictureAnchor(*this, anchor);
  }

  SetPictureTargets(*this, pattern, opacity, placement & 15, zoomX, zoomY, angle, anchor, colour);
  const bool keepColour = (colour & kPictureKeepColour) != 0;

  if (PreviousImage == 0) {
    // Nothing showed before: only the opacity fades in, from 0.
    AngleStart = Angle;
    PreviousCellWidth = CellWidth;
    PreviousCellHeight = CellHeight;
    PatternStart = pattern != kPictureKeep ? pattern : Pattern;
    XStart = x;
    YStart = y;
    OpacityStart = 0;
    BlendStart = Blend;
    ZoomXStart = ZoomX;
    ZoomYStart = ZoomY;
    AnchorStart = static_cast<int16_t>(anchor);
    if (!keepColour) {
      ColorRStart = ColorR;
      ColorGStart = ColorG;
      ColorBStart = ColorB;
    }
  } else {
    AnchorStart = static_cast<int16_t>(anchor);
    PreviousCellWidth = CellWidth;
    PreviousCellHeight = CellHeight;
  }

  if (!CheckPicturePattern(*this)) return;
  WrapOffsetX = WrapOffsetY = 0;
  MoveFramesLeft = MoveFrames = frames;
}

}  // namespace narv

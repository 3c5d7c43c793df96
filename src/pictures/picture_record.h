// One numbered picture: where its image comes from, how it is placed, the
// tween that moves it, its running effects, the commands that wait for a
// delay and the platform images it borrows. The fields keep the names the
// save format gives them. The record is data with its reset; what is done
// to a picture is done by the functions of the pictures library that take
// it (picture_show.h, picture_move.h, picture_steps.h and the rest).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "message/message_text.h"
#include "pictures/picture_command.h"
#include "pictures/picture_place.h"

namespace narv {

// Every tweened value has a target and the value its tween started from:
// while MoveFramesLeft is above 0 the shown value is
// target + left x (start - target) / max(MoveFrames, 1).
struct PictureRecord {
  // Handles are copied as numbers: a copy shows the same shared images, and
  // one that also carries a private image must be given its own.
  PictureRecord() = default;

  // Every field back to its default but the text, the names, the handle
  // lists, the filters, the corner start values, the movie volume and
  // speed and the drawn corners; Number stays as it is.
  void Reset();

  int32_t Image = 0;
  int32_t PreviousImage = 0;
  MessageText Text;
  std::vector<int32_t> Patterns;
  std::string HeldImageName;
  std::string Name;
  double X = 0, XStart = 0, Y = 0, YStart = 0;
  int32_t Pattern = 1, PatternStart = 1;
  int32_t Opacity = 0, OpacityStart = 0;
  int32_t Blend = 0, BlendStart = 0;
  int32_t MoveFramesLeft = 0;
  int32_t MoveFrames = 0;
  int32_t Angle = 0, AngleStart = 0;
  int32_t CellWidth = 0, PreviousCellWidth = 0, CellHeight = 0, PreviousCellHeight = 0;
  double ZoomX = 100.0, ZoomXStart = 100.0, ZoomY = 100.0, ZoomYStart = 100.0;
  int32_t ColorR = 0, ColorG = 0, ColorB = 0, ColorRStart = 0, ColorGStart = 0, ColorBStart = 0;
  int32_t WrapOffsetX = 0, WrapOffsetY = 0;
  // Corners in the order top-left, top-right, bottom-left, bottom-right.
  std::array<double, 4> CornerX{}, CornerXStart{}, CornerY{}, CornerYStart{};
  uint8_t FreeCorners = 0;
  // In the order they were given.
  std::vector<QueuedPictureCommand> DelayedCommands;
  uint8_t IsText = 0;
  uint8_t IsWindow = 0;
  uint8_t ScrollsWithMap = 0;
  uint8_t WindowTiledEdges = 0;
  uint16_t Anchor = 0;
  int16_t AnchorStart = 0;
  int32_t Number = -1;
  int32_t SplitX = 1, SplitY = 1;
  uint8_t EraseAfterMove = 0;
  uint8_t Erased = 0;
  uint8_t NoImage = 1;
  double DrawnLeft = -100.0, DrawnRight = -100.0, DrawnTop = -100.0, DrawnBottom = -100.0;
  std::array<double, 4> DrawnCornerX{}, DrawnCornerY{};

  // Effects. Colours are packed red x 65536 + green x 256 + blue, each
  // channel 0..200 with 100 unchanged.
  int32_t FlashColor = 0, FlashFrames = 0, FlashLeft = 0;  // 0 flash that fades out
  int32_t GlowColor = 0, GlowFrames = 0, GlowLeft = 0;     // 17 flash that rises and falls
  static constexpr int32_t kNeutralColor = 100 * 65536 + 100 * 256 + 100;
  int32_t ToneColor = kNeutralColor, ToneColorStart = kNeutralColor, ToneFrames = 0, ToneLeft = 0;  // 1
  int32_t ShiftX = 0, ShiftXStart = 0, ShiftY = 0, ShiftYStart = 0, ShiftFrames = 0, ShiftLeft = 0;  // 2
  int32_t ShakeX = 0, ShakeY = 0, ShakeCount = 0, ShakeInterval = 0, ShakeCounter = 0;            // 3
  int32_t FocusX = 0, FocusXStart = 0, FocusY = 0, FocusYStart = 0, FocusZoom = 100, FocusZoomStart = 100,
          FocusFrames = 0, FocusLeft = 0;                                                           // 4
  int32_t BlinkColor = 0, BlinkPeriod = 0, BlinkCounter = 0, BlinkMode = 0;                         // 5, 6
  int32_t SwellZoomX = 0, SwellZoomY = 0, SwellCounter = 0, SwellPeriod = 0, SwellPause = 0;        // 7
  int32_t AnimFirst = 0, AnimLast = 0, AnimCounter = 0, AnimInterval = 0, AnimMode = 0, AnimPattern = 0;  // 8-10
  int32_t PivotX = 0, PivotXStart = 0, PivotY = 0, PivotYStart = 0, PivotFrames = 0, PivotLeft = 0;       // 11
  int32_t ScaleX = 100, ScaleXStart = 100, ScaleY = 100, ScaleYStart = 100, ScaleFrames = 0, ScaleLeft = 0;  // 12
  int32_t TurnAngle = 0, TurnAngleStart = 0, TurnFrames = 0, TurnLeft = 0;                          // 13
  int32_t FadeOffset = 0, FadeOffsetStart = 0, FadeFrames = 0, FadeLeft = 0;                        // 14

  // Where the last show and the last move ran; -1 none.
  int32_t ShownMapId = -1, ShownMapEventId = -1, ShownCommonEventId = -1, ShownLine = -1;
  int32_t MovedMapId = -1, MovedMapEventId = -1, MovedCommonEventId = -1, MovedLine = -1;
  // -1 an image; 0 square, 1 line, 2 circle, 3 triangle, 4 and 5 gradients.
  int32_t FigureKind = -1;
  int32_t FigureParam = -1;
  int32_t FigureFilled = 1;
  int32_t SamplingOption = 0;
  int32_t MovieTimeMs = -1;
  int32_t MovieState = -1;
  int32_t MovieLoop = 0;
  int32_t MovieVolume = 100;
  int32_t MovieSpeed = 100;
  int32_t MovieRestorePending = 0;
  uint8_t ScaleActive = 0, TurnFadeActive = 0, PivotActive = 0;
  // One entry per image filter: the kind, then its arguments.
  std::vector<std::vector<int32_t>> Filters;
  int32_t PrivateImage = -1;
  int32_t SharedImage = -1;
  std::vector<int32_t> SharedPatterns;
  int32_t MaskMode = 0;
  int32_t CaptureKind = 0;
  int32_t CutOut = 0, CutX = 0, CutWidth = 0, CutY = 0, CutHeight = 0;
  int32_t ImageWidth = 0, ImageHeight = 0;
  int32_t IsMovie = 0;
  int32_t DrawnOpacity = -1;
  // The placement of the last draw of a picture at rest, reused while what
  // it was worked out from stays the same.
  KeptPlacement LastPlacement;
};

}  // namespace narv

// One numbered picture: where its image comes from, how it is placed, the
// tween that moves it, its running effects, the commands that wait for a
// delay and the platform images it borrows. The fields keep the names the
// save format gives them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/save_stream.h"
#include "message/message_text.h"
#include "pictures/picture_command.h"
#include "pictures/picture_place.h"

namespace narv {

// Every placement value has a target and the value its tween started from:
// while MoveFramesLeft is above 0 the shown value is
// target + left x (start - target) / max(MoveFrames, 1).
class PictureRecord {
 public:
  // Handles are copied as numbers: a copy shows the same shared images, and
  // one that also carries a private image must be given its own.
  PictureRecord() = default;

  // Every field back to its default but the text, the names, the handle
  // lists, the filters, the corner start values, the movie volume and
  // speed and the drawn corners; Number stays as it is.
  void Reset();

  // The record's save record at the writer's position (a measuring writer
  // only advances by its length).
  bool WriteSave(SaveWriter& out) const;
  // One save record into a freshly built record. `reload` (the live list)
  // also loads the image and restarts movies and filters; clear (a save
  // snapshot) only fills fields. False when the record is cut short; the
  // reader's error is raised then and the fields read so far stay.
  bool ReadSave(SaveReader& in, bool reload);

  // Puts an image file, a movie, a capture, a cut-out, a window image or a
  // figure on the picture (by the show's form); a delay of 1 or more only
  // queues the show.
  void ShowImage(PictureShow show);
  // New targets for the placement, glided to over the move's frames from
  // where the picture stands now (relative: x, y are added to the
  // position); a delay of 1 or more only queues the move.
  void Move(const PictureMove& move);
  // ShowImage of an image file placed by four corner points in place of a
  // position; a picture that was not placed so starts from the box it was
  // last drawn in.
  void ShowImageFree(const PictureFreeShow& show);
  // Move to four corner points; a picture that was not placed so starts
  // from the box it covers now. A string, window or figure picture has no
  // corners and moves its position to the first point instead.
  void MoveFree(const PictureFreeMove& move);
  // Puts a prepared rich text (the show's name) on the picture, typed out
  // at the string pictures' speed and sized to the text; it always fades in
  // from opacity 0 at (x, y). A delay of 1 or more only queues the show.
  void ShowText(const PictureShow& show);
  // One frame of the picture's tweens, effects and movie.
  void Update();
  // Erases the picture over `frames` (0 at once), after `delay` frames.
  void Erase(int32_t frames, int32_t delay, int32_t colour);
  // Hands the image to the cache's release bookkeeping and marks the
  // picture erased.
  void ReleaseImage();
  // Drops a private filtered copy and shows the shared image again.
  void RestoreSharedImage();
  // Gives the picture its own copy of its image, cut into cells of its own,
  // unless it has one already; the shared image and cells are kept back.
  void MakeImagePrivate();
  // Applies one entry of Filters (the kind, then its arguments) to the
  // picture's own copy, making it first; figures and string pictures are
  // left alone. Filters add up: each works on the result of the ones before.
  void ApplyImageFilter(const std::vector<int32_t>& filter);
  // The effect command on this picture: starts effect `code` (0-27) with
  // its arguments; `frames` counts frames at 60 a second.
  void ApplyEffect(int32_t code, int32_t arg1, int32_t arg2, int32_t arg3, int32_t frames);
  // The watch line of a delayed show (kind 0), move (1) or erase (2) of
  // this picture; empty unless the debug window is open and the picture's
  // number is watched.
  std::string DescribeForWatch(int kind) const;
  // One property of the picture as it stands this frame (0-22; any other
  // index answers -1): position, size, pattern, opacity, angle, zoom, the
  // mouse over it, visibility, typed-out text, free corners and movie time.
  // Asking whether the mouse is over it (8) lays the picture out for this
  // frame first, which updates where it was last drawn.
  int32_t GetProperty(int32_t index);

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
  std::vector<std::vector<std::string>> DelayedStrings;
  std::vector<std::vector<int32_t>> DelayedCommands;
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

// Places the picture for this frame and records where it went; with `draw`
// set it also draws it on the current target.
void DrawPicture(PictureRecord& record, int draw);

}  // namespace narv

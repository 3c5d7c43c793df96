// One character on the map: the hero, a follower or (as the base of a map
// event) an event. Positions are in half tiles, drawn positions in quarter
// pixels, directions in keypad codes (2 down, 4 left, 6 right, 8 up, 1, 3,
// 7, 9 the diagonals).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/event_command.h"

namespace narv {

class CharacterSprite;
class SaveFieldReader;

// Option bytes of the basic data the characters read.
inline constexpr size_t kOptionEightDirectionChips = 1;  // 8: chips hold eight directions
inline constexpr size_t kOptionMoveDirections = 2;       // 4 or 8 directions of moving
inline constexpr size_t kOptionLoopingPatterns = 34;     // non-zero: the pattern cycle loops

inline constexpr int32_t kHeroId = -2;
inline constexpr int32_t kFirstFollowerId = -3;
inline constexpr int kMaxOverlayChips = 5;
inline constexpr int kSpeedCount = 7;  // entries of the speed and animation-wait tables

// Characters are held by value and copied memberwise. The virtual
// operations let a map event choose its page when any character is asked to
// refresh, add its touch check to every one-step move made through the
// character and keep the map's index of event cells up to date.
class Game_Character {
 public:
  Game_Character();
  Game_Character(const Game_Character&) = default;
  Game_Character(Game_Character&&) = default;
  Game_Character& operator=(const Game_Character&) = default;
  Game_Character& operator=(Game_Character&&) = default;

  virtual void Refresh(int mode) {}
  // Called after every change of X or Y by the character's own moves and
  // placements: a map event refiles itself with the map.
  virtual void PositionChanged() {}

  // The settings every character takes from the basic data: half-tile
  // collision, the step size and the rest pattern.
  void ApplyBasicSettings();
  // The chip image; its kind follows from the name's suffix.
  void SetGraphic(std::string name);
  // Overlay slot 1..5 (clamped); an empty name clears it.
  void SetOverlayChip(const std::string& name, int slot);

  // The character's part of a save. The reader follows the format version
  // of the save being read; false when the save ran out (fields read before
  // that keep their new values).
  void WriteSave(SaveWriter& out) const;
  bool ReadSave(SaveReader& in);
  bool ReadSave(SaveFieldReader& s);

  // ---- Steps --------------------------------------------------------------
  // Whether a character at half tile (x, y) may take one step of StepSize in
  // the direction (0: whether it may stand there).
  bool CanMove(int32_t x, int32_t y, int direction) const;
  // unit 0: tiles, 1: half tiles. Outside the map it is reported and clamped.
  void SetPosition(int32_t x, int32_t y, int unit);
  // The drawn position has not yet arrived at the grid position.
  bool IsMoving();
  // One step if it is possible now; with faceFirst the character turns even
  // when the step is blocked. A map event checks its touch start first.
  virtual void StepDown(bool faceFirst);
  virtual void StepLeft(bool faceFirst);
  virtual void StepRight(bool faceFirst);
  virtual void StepUp(bool faceFirst);
  virtual void StepDownLeft(bool faceFirst);
  virtual void StepDownRight(bool faceFirst);
  virtual void StepUpLeft(bool faceFirst);
  virtual void StepUpRight(bool faceFirst);
  // A free move by pixels that stops at walls; the hero drags the camera.
  void MoveByPixels(int32_t dx, int32_t dy);

  // ---- Motion -------------------------------------------------------------
  // One frame: glide or jump toward the grid position, animation, effect
  // counters, route wait and the forced route.
  void Update();
  void MoveTowardGrid();
  // Screen pixel of the horizontal centre and of the foot line (raised by
  // Height and the jump arc); GroundScreenY without the raise.
  int32_t ScreenX(bool wrap) const;
  int32_t ScreenY(bool wrap) const;
  int32_t GroundScreenY() const;

  // Faces the keypad direction nearest to the vector (screen axes, y down);
  // only eight-direction chips without DirectionFix turn.
  void FaceAngle(int32_t dx, int32_t dy);

  // ---- Compound moves and turns ---------------------------------------------
  // Moves that choose their direction first; the map events have variants
  // that also check their touch start.
  void StepRandom();
  void StepTowardHero();
  // Toward character reference a (byCharacter; b unused) or toward tile (a, b).
  void StepToward(bool byCharacter, int32_t a, int32_t b);
  void StepBackward();
  // A jump by (dx, dy) steps; blocked when the landing cell is not free.
  void Jump(int32_t dx, int32_t dy);
  void TurnClockwise();
  void TurnCounterClockwise();
  void FaceHero();
  void FaceAwayFromHero();

  // ---- The record ---------------------------------------------------------
  std::string ChipFileName;
  int32_t Id = kHeroId;
  int32_t X = 0, Y = 0;
  int32_t DrawX = 0, DrawY = 0;
  int32_t TileGraphic = -1;
  int16_t Opacity = 255;
  int16_t BlendMode = 0;
  int16_t Direction = 2;
  int16_t Pattern = 1;
  int16_t BasePattern = 0;
  int16_t PageDirection = 2;
  int16_t ChipKind = 0;
  uint8_t ForcedRouteActive = 0;
  uint8_t Through = 0;
  uint8_t IsHero = 0;
  uint8_t EightDirectionChip = 0;
  int16_t MoveType = 0;
  int16_t Speed = 3;
  int16_t AnimationSpeed = 2;
  int16_t Frequency = 6;
  int16_t AnimationStep = 0;
  int16_t PatternBase = 0;
  int32_t IdleFrames = 0;
  int32_t JumpFramesLeft = 0;
  int32_t JumpHalfFrames = 0;
  int32_t RouteWait = 0;
  int32_t FacingBeforeEvent = 0;
  MoveRoute Route;
  MoveRoute SavedRoute;
  // The save part keeps 16 bits of each index, read back unsigned, so a
  // saved route resumes where it stood up to its 65,535th command.
  int32_t RouteIndex = 0;
  int32_t SavedRouteIndex = 0;
  uint8_t WalkingAnimation = 1;
  uint8_t SteppingAnimation = 0;
  uint8_t DirectionFix = 0;
  uint8_t AlwaysOnTop = 0;
  uint8_t TurnedForEvent = 0;
  int32_t StepSize = 1;
  uint8_t HalfTileCollision = 0;
  uint8_t SlideDiagonal = 0;
  uint8_t SlideDiagonalNow = 0;
  int16_t LoadedShadowNumber = -1;
  uint8_t Erased = 0;
  uint8_t IsFollower = 0;
  uint8_t StepRecorded = 0;
  uint8_t Moving = 0;
  uint8_t WasMoving = 0;
  int32_t Height = 0;
  std::vector<int32_t> ExtraValues;  // kept only for the save part
  int32_t CellWidth = 0, CellHeight = 0;
  int32_t TintColor = 0;
  int32_t TintFrames = 1, TintFramesLeft = 0;
  int32_t ShakeAmplitudeX = 0, ShakeAmplitudeY = 0;
  int32_t ShakeCount = 0;
  int32_t ShakeHalfPeriod = 1;
  int32_t ShakePhase = 0;
  int32_t ShakeOffsetX = 0, ShakeOffsetY = 0;
  int32_t FlashColor = 0;
  int32_t FlashPeriod = 0, FlashPhase = 0, FlashMode = 0;
  int32_t LastStepDirection = 0;
  uint8_t WasMovingBefore = 0;
  // Byte 0: the shadow number (255 none); events hold their page's three.
  std::vector<uint8_t> ExtraBytes{0};
  std::vector<int32_t> StepTrail;  // hero only, newest first
  int32_t OpacityShiftTarget = 0, OpacityShiftStart = 0;
  int32_t OpacityShiftFramesLeft = 0, OpacityShiftFrames = 0;
  std::vector<std::string> OverlayChipFileNames;
  int32_t FixedCell = 0;
  int32_t AnimateInPlace = 0;
  int32_t OverlayChanged = 0;
  uint8_t DrawThroughMask = 0;
  CharacterSprite* Sprite = nullptr;  // set by the sprite, not owned
  int32_t PixelOffsetX = 0, PixelOffsetY = 0;
  int32_t PixelMoved = 0;
  int32_t CrossedHalfTile = 0;
  int32_t PixelMoveSumX = 0, PixelMoveSumY = 0;
  int32_t PixelShiftX = 0, PixelShiftY = 0;
  int32_t PixelShiftPrevX = 0, PixelShiftPrevY = 0;
  int32_t PixelShiftPrev2X = 0, PixelShiftPrev2Y = 0;
  std::vector<int32_t> PixelTrailX, PixelTrailY;  // hero only, newest first
  uint8_t PixelTrailPushed = 0;
  double AnimationTimer = 0.0;

  // Whether the character shows a chip or a map tile.
  bool ShowsGraphic() const { return !ChipFileName.empty() || TileGraphic != -1; }

 private:
  bool CanMoveOnce(int32_t x, int32_t y, int direction) const;
  void StepStraight(int direction, bool faceFirst);
  void StepDiagonal(int direction, bool faceFirst);
  int DiagonalFacing(int direction) const;
};

// The camera follows the hero by the change (dx, dy) of its drawn position,
// in quarter pixels. screenQx/screenQy: the hero's screen position in
// quarter pixels as the caller measures it.
// Positions, offsets and views from a save may be any int32: the steps and
// distances are 64-bit.
void FollowCamera(int64_t dx, int64_t dy, int64_t screenQx, int64_t screenQy);

// No solid map event with a graphic covers the half-tile point (x, y).
bool IsPositionFreeOfEvents(int32_t x, int32_t y);

// The speed tables: quarter pixels per frame step for a speed index;
// indices outside 0..6 are clamped (route commands store them unchecked).
int32_t CharacterSpeed(int speedIndex, bool heroOrFollower);
// The animation wait in frames for an animation speed index, clamped too.
int32_t AnimationWait(int animationSpeed);
// The animation waits back to their start values (once per run, at start-up).
void ResetCharacterTables();

// The hero records each step it takes for its followers.
using StepRecorder = void (*)(int direction);
// Answers the recorder it replaces.
StepRecorder SetStepRecorder(StepRecorder recorder);

// Runs the next command of a character's forced route; the routes install
// it, until then a forced route does not advance.
using ForcedRouteStepper = void (*)(Game_Character& character);
void SetForcedRouteStepper(ForcedRouteStepper stepper);
// Runs the next command of the character's route through the installed
// stepper (the hero's routes are stepped by the hero's own update).
void StepForcedRoute(Game_Character& character);

}  // namespace narv

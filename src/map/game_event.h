// One event of the current map: a character that carries a copy of its
// definition, the page active now, that page's trigger and commands, the
// interpreter of a parallel page, its start request and a running erase fade.
#pragma once

#include <cstdint>
#include <vector>

#include "data/map_data.h"
#include "interpreter/event_interpreter.h"
#include "map/game_character.h"

namespace narv {

enum EventTrigger : int32_t {
  kTriggerConfirm = 0,
  kTriggerAutoStart = 1,
  kTriggerParallel = 2,
  kTriggerHeroTouch = 3,
  kTriggerEventTouch = 4,
};

class Game_Event : public Game_Character {
 public:
  Game_Event() = default;
  // Places the event at the definition's tile and selects its page.
  Game_Event(int32_t mapId, MapEvent def);

  // Mode 0 selects the last page whose conditions hold and switches to it;
  // any other mode only applies again the looks and movement of the page
  // whose conditions hold now, keeping the active page, its commands and
  // its trigger.
  void Refresh(int mode) override;
  // Refiles the event in the map's index of event cells.
  void PositionChanged() override;

  // One frame: the erase fade, the motion, the move type's own moves, the
  // start checks, the wrap on looping maps and a parallel page's commands.
  void Update();

  // The event shows nothing or lets characters through, on a cell that can
  // be stood on: the hero starts it by standing on it, not by bumping.
  bool CanHeroShareCell() const;
  // The per-frame start check of auto-start and event-touch pages.
  void CheckAutoStart();
  // The start check of an event-touch event moving toward (x, y).
  void CheckTouchAfterMove(int32_t x, int32_t y);

  // One step with the event's touch check, also when the step is asked of
  // the event as a character. faceFirst: turn before a blocked step.
  void StepDown(bool faceFirst) override;
  void StepLeft(bool faceFirst) override;
  void StepRight(bool faceFirst) override;
  void StepUp(bool faceFirst) override;
  void StepDownLeft(bool faceFirst) override;
  void StepDownRight(bool faceFirst) override;
  void StepUpLeft(bool faceFirst) override;
  void StepUpRight(bool faceFirst) override;
  // The event variants of the compound moves: each step is checked for touch.
  void StepRandom();
  void StepTowardHero();
  void StepForward();
  // The page route of a custom-moving event (move type 1).
  void StepCustomRoute();

  // The touch range of the active page in half tiles (0, 0 without one).
  int32_t RangeX() const;
  int32_t RangeY() const;
  // Has commands and no erase fade runs.
  bool Startable() const { return !Commands.empty() && EraseFrames == -1; }

  std::vector<EventInterpreter> Interpreters;  // the one of a parallel page
  int32_t ActivePage = -1;
  int32_t AppliedPage = -1;
  EventPage Page;
  int32_t Trigger = kTriggerConfirm;
  uint8_t StartRequested = 0;
  MapEvent Definition;
  EventCommandList Commands;
  int32_t EraseFramesLeft = -1;
  int32_t EraseFrames = -1;  // -1: no erase fade
  int32_t EraseStartOpacity = 0;

  // The event's step in keypad direction d (1-4, 6-9; others do nothing),
  // with its touch check at the target.
  void StepInDirection(int d, bool faceFirst);

 private:
  // The touch test against the hero; strictY: the event's own half-tile
  // collision drops the hero's lower half row (the per-frame and refresh
  // checks).
  bool HeroWithinRange(int32_t x, int32_t y, bool strictY) const;
  void ApplyPage(int32_t p);
  // The event step in keypad direction d with the touch check at the
  // step's target.
  void StepWithTouch(int d, bool faceFirst);
};

}  // namespace narv

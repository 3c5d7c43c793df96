// The moves that choose their direction before stepping, shared by the
// characters' own variants and the map events' touch-checking ones.
#pragma once

#include <cstdint>

#include "map/game_character.h"

namespace narv {

// One step in keypad direction d (1-4, 6-9; others take none).
using StepFunction = void (*)(Game_Character& c, int d, bool faceFirst);
// The one-step move of the character as it is: a map event's checks its
// touch start.
void CharacterStep(Game_Character& c, int d, bool faceFirst);
// The plain character step, without an event's touch check (the steps of a
// forced route).
void PlainCharacterStep(Game_Character& c, int d, bool faceFirst);

// The compound moves with the one-step move they take.
void StepRandomWith(Game_Character& c, StepFunction step);
void StepTowardHeroWith(Game_Character& c, StepFunction step);
void StepAwayFromHeroWith(Game_Character& c, StepFunction step);
void StepTowardWith(Game_Character& c, bool byCharacter, int32_t a, int32_t b, StepFunction step);
void StepBackwardWith(Game_Character& c, StepFunction step);

// Follower index (0..4) of the hero's party, null when there is none.
Game_Character* FollowerAt(int index);

// The next value of the game's random source (1..2,000,000,000).
int32_t NextRandomValue();

// The shortest difference on an axis that loops with `period` half tiles.
int32_t ShortestDelta(int32_t d, bool loops, int32_t period);

// Turns to keypad direction d unless the facing is fixed.
void FaceDirection(Game_Character& c, int d);
// A diagonal as a character with four-direction chips shows it: the
// horizontal part when it faces the opposite side, else the vertical one.
int DiagonalFacingOf(const Game_Character& c, int diagonal);
// A random facing among the moving directions of the basic data.
void FaceRandomly(Game_Character& c);

}  // namespace narv

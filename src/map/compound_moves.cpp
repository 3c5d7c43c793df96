/*
 * Picks a direction from chance, the hero, another target or the current facing, then hands the
 * step to the StepFunction passed in; Jump instead sets the position itself. Positions count half
 * tiles, so a looping axis repeats after twice the map's size in tiles. Differences are this
 * character minus the target: a positive dx means the target lies to the left, a positive dy that
 * it lies above. Turns made here go through FaceDirection, which leaves a fixed facing alone.
 */
#include "map/compound_moves.h"

#include <cmath>
#include <cstdlib>

#include "data/basic_data.h"
#include "interpreter/variable_store.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {
constexpr int kDiagonalFleeVersion = 220;  // from here on eight-direction flight takes diagonals

int MoveDirections() { return g_BasicData.Option(kOptionMoveDirections); }

// Opposite keypad digits add up to 10, as 4 and 6 or 3 and 7 do.
int Opposite(int d) { return 10 - d; }

// The keypad direction of a horizontal part h (4, 6 or 0) and a vertical
// part v (2, 8 or 0).
int Combine(int h, int v) {
  if (h == 0) return v;
  if (v == 0) return h;
  // The vertical part picks the keypad row and the horizontal part the column: right and up give 6
  // + 3 = 9.
  return (v == 2 ? 0 : 6) + (h == 4 ? 1 : 3);
}


// Steps along the difference (dx, dy) = this character minus the target:
// toward the target, or away from it with `away`.
void StepAlong(Game_Character& c, int32_t dx, int32_t dy, bool away, StepFunction step) {
  if (dx == 0 && dy == 0) return;
  const int dirs = MoveDirections();
  if (dirs != 4 && dirs != 8) return;
  // A zero difference still yields a direction here, but the code below never steps along an axis
  // whose difference is zero.
  const int h = away ? (dx < 1 ? 4 : 6) : (dx > 0 ? 4 : 6);
  const int v = away ? (dy < 1 ? 8 : 2) : (dy > 0 ? 8 : 2);
  const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  if (dirs == 8 && (!away || g_BasicData.DataVersion() >= kDiagonalFleeVersion)) {
    c.SlideDiagonalNow = 1;
    if (dx != 0 && dy != 0) {
      // An approach goes diagonally whenever both axes differ. Flight does so only while neither
      // distance exceeds three times the other: 2 and 6 give a diagonal, 2 and 7 a straight step
      // along the longer axis.
      if (!away || (3 * ax >= ay && 3 * ay >= ax)) {
        step(c, Combine(h, v), true);
      } else {
        step(c, ay >= ax ? v : h, true);
      }
    } else {
      step(c, dx != 0 ? h : v, true);
    }
    return;
  }
  // Four directions: the longer axis first, the other when blocked; equal
  // distances choose at random.
  int64_t bx = ax, by = ay;
  // Only a tie draws a random value, an odd one putting the vertical axis first. The extra 1 only
  // settles the comparison; the real distances stay in ax and ay.
  if (bx == by) {
    if (NextRandomValue() & 1) {
      ++by;
    } else {
      ++bx;
    }
  }
  if (bx < by) {
    step(c, v, true);
    // IsMoving tells whether the first step was taken. The second axis is tried only if there is
    // distance to cover on it.
    if (!c.IsMoving() && dx != 0) step(c, h, true);
  } else {
    step(c, h, true);
    if (!c.IsMoving() && dy != 0) step(c, v, true);
  }
}

int32_t HeroDeltaX(const Game_Character& c) {
  return ShortestDelta(c.X - g_Player.X, g_MapState.loopX, 2 * g_MapState.Width());
}
int32_t HeroDeltaY(const Game_Character& c) {
  return ShortestDelta(c.Y - g_Player.Y, g_MapState.loopY, 2 * g_MapState.Height());
}

// The difference to the hero used for facing: the hero's pixel offset of a
// quarter tile or more counts as the next half tile, unless going round a
// looping axis is shorter.
int32_t FacingDelta(int32_t own, int32_t hero, int32_t heroOffset, bool loops, int32_t period) {
  const int32_t raw = own - hero;
  int32_t d = raw - (heroOffset >= g_RunSettings.tileSize / 4 ? 1 : 0);
  if (loops) {
    int32_t best = raw;
    for (const int32_t c : {raw + period, raw - period}) {
      if (std::abs(c) < std::abs(best)) best = c;
    }
    // When wrapping wins, the pixel offset is dropped. With period 40, own 38 and hero 1, raw is
    // 37 and the result -3; without a loop, own 10 and hero 7 give 3, or 2 once the offset reaches
    // a quarter tile.
    if (best != raw) d = best;
  }
  return d;
}

// Up, right, left, down of a random facing, then the four diagonals.
constexpr int kRandomFacings[8] = {8, 6, 4, 2, 1, 3, 7, 9};
}  // namespace

Game_Character* FollowerAt(int index) {
  std::vector<Game_Character>& followers = g_Player.Followers;
  // The sign is tested before the cast, which would turn a negative index into a huge one. The
  // pointer refers into the party's vector and lasts only until that vector reallocates.
  if (index < 0 || static_cast<size_t>(index) >= followers.size()) return nullptr;
  return &followers[static_cast<size_t>(index)];
}

int32_t NextRandomValue() {
  // If the source yields no value, 1 stands in, so the callers that mask the low bits still get a
  // valid table index.
  return CurrentVariableServices().Random(0, 0).value_or(1);
}

int32_t ShortestDelta(int32_t d, bool loops, int32_t period) {
  if (!loops) return d;
  int32_t best = d;
  // One period either way is enough while both positions lie on the map. With period 40, 30
  // becomes -10; at exactly half, 20 stays 20, because only a strictly shorter way replaces the
  // direct one.
  for (const int32_t c : {d - period, d + period}) {
    if (std::abs(c) < std::abs(best)) best = c;
  }
  return best;
}

void FaceDirection(Game_Character& c, int d) {
  // A fixed facing also keeps its idle count, since the reset comes after this return.
  if (c.DirectionFix) return;
  c.Direction = static_cast<int16_t>(d);
  c.IdleFrames = 0;
}

int DiagonalFacingOf(const Game_Character& c, int diagonal) {
  if (c.EightDirectionChip) return diagonal;
  switch (diagonal) {
    // With four-direction chips, down-left shows as left only if the character faces right; from
    // any other facing it shows as down.
    case 1: return c.Direction == 6 ? 4 : 2;
    case 3: return c.Direction == 4 ? 6 : 2;
    case 7: return c.Direction == 6 ? 4 : 8;
    case 9: return c.Direction == 4 ? 6 : 8;
    default: return diagonal;
  }
}

void CharacterStep(Game_Character& c, int d, bool faceFirst) {
  switch (d) {
    case 1: c.StepDownLeft(faceFirst); break;
    case 2: c.StepDown(faceFirst); break;
    case 3: c.StepDownRight(faceFirst); break;
    case 4: c.StepLeft(faceFirst); break;
    case 6: c.StepRight(faceFirst); break;
    case 7: c.StepUpLeft(faceFirst); break;
    case 8: c.StepUp(faceFirst); break;
    case 9: c.StepUpRight(faceFirst); break;
    default: break;
  }
}

void PlainCharacterStep(Game_Character& c, int d, bool faceFirst) {
  switch (d) {
    // Naming the class in the call selects Game_Character's own step even when c is an object of a
    // derived class.
    case 1: c.Game_Character::StepDownLeft(faceFirst); break;
    case 2: c.Game_Character::StepDown(faceFirst); break;
    case 3: c.Game_Character::StepDownRight(faceFirst); break;
    case 4: c.Game_Character::StepLeft(faceFirst); break;
    case 6: c.Game_Character::StepRight(faceFirst); break;
    case 7: c.Game_Character::StepUpLeft(faceFirst); break;
    case 8: c.Game_Character::StepUp(faceFirst); break;
    case 9: c.Game_Character::StepUpRight(faceFirst); break;
    default: break;
  }
}

void StepRandomWith(Game_Character& c, StepFunction step) {
  static constexpr int kEight[8] = {2, 4, 6, 8, 1, 3, 7, 9};
  const int dirs = MoveDirections();
  if (dirs != 4 && dirs != 8) return;
  // The straight directions fill the first four places of the table, so the mask 3 can pick only
  // those. A draw of 6 gives direction 7 with eight directions and 6 with four.
  const int32_t r = NextRandomValue() & (dirs == 8 ? 7 : 3);
  // A blocked random step does not turn the character.
  step(c, kEight[r], false);
}

void StepTowardHeroWith(Game_Character& c, StepFunction step) {
  StepAlong(c, HeroDeltaX(c), HeroDeltaY(c), false, step);
}

void StepAwayFromHeroWith(Game_Character& c, StepFunction step) {
  StepAlong(c, HeroDeltaX(c), HeroDeltaY(c), true, step);
}

void StepTowardWith(Game_Character& c, bool byCharacter, int32_t a, int32_t b, StepFunction step) {
  int32_t tx = 0, ty = 0;
  if (!byCharacter) {
    // The target is given in whole tiles and doubled to half tiles, in 64 bits so that the product
    // cannot overflow before it is narrowed.
    tx = static_cast<int32_t>(int64_t{2} * a);
    ty = static_cast<int32_t>(int64_t{2} * b);
  } else {
    // On a map without events no step is taken, even toward the hero or a follower.
    if (g_MapState.events.empty() || a == -1) return;
    const Game_Character* target = nullptr;
    if (a == kHeroId) {
      target = &g_Player;
    } else if (a <= -3) {
      // Followers count down from -3: -3 is index 0, -5 is index 2.
      target = FollowerAt(-a - 3);
    } else if (a >= 0) {
      target = g_MapState.FindEvent(a);
    }
    // A follower beyond the party or an event the map lacks: no step.
    if (target == nullptr) return;
    // A target shifted by a quarter tile or more counts as standing on the next half tile.
    // StepTowardHeroWith makes no such correction, so the two can choose differently for the hero.
    const int32_t quarter = g_RunSettings.tileSize / 4;
    tx = target->X + (target->PixelOffsetX >= quarter ? 1 : 0);
    ty = target->Y + (target->PixelOffsetY >= quarter ? 1 : 0);
  }
  const int32_t dx = ShortestDelta(c.X - tx, g_MapState.loopX, 2 * g_MapState.Width());
  const int32_t dy = ShortestDelta(c.Y - ty, g_MapState.loopY, 2 * g_MapState.Height());
  StepAlong(c, dx, dy, false, step);
}

void StepBackwardWith(Game_Character& c, StepFunction step) {
  const uint8_t fixed = c.DirectionFix;
  // The facing is fixed during the step so that the character backs away without turning round;
  // the earlier setting is put back afterwards.
  c.DirectionFix = 1;
  if (c.Direction >= 1 && c.Direction <= 9 && c.Direction != 5) step(c, Opposite(c.Direction), false);
  c.DirectionFix = fixed;
}

void Game_Character::StepRandom() { StepRandomWith(*this, &CharacterStep); }
void Game_Character::StepTowardHero() { StepTowardHeroWith(*this, &CharacterStep); }
void Game_Character::StepToward(bool byCharacter, int32_t a, int32_t b) {
  StepTowardWith(*this, byCharacter, a, b, &CharacterStep);
}
void Game_Character::StepBackward() { StepBackwardWith(*this, &CharacterStep); }

void Game_Character::Jump(int32_t dx, int32_t dy) {
  const int64_t jx = int64_t{dx} * StepSize, jy = int64_t{dy} * StepSize;
  if (jx != 0 || jy != 0) {
    // The turn comes before the checks, so a blocked jump still turns the character. Equal
    // distances face up or down. A jump on the spot skips both the turn and the checks.
    if (std::llabs(jy) >= std::llabs(jx)) {
      FaceDirection(*this, jy < 0 ? 8 : 2);
    } else {
      FaceDirection(*this, jx < 0 ? 4 : 6);
    }
    const int64_t lx = X + jx, ly = Y + jy;
    if (lx < INT32_MIN || lx > INT32_MAX || ly < INT32_MIN || ly > INT32_MAX) return;
    if (!CanMove(static_cast<int32_t>(lx), static_cast<int32_t>(ly), 0)) return;
  }
  if (WalkingAnimation || SteppingAnimation) Pattern = BasePattern;
  AnimationTimer = 0.0;
  FacingBeforeEvent = 0;
  X = static_cast<int32_t>(X + jx);
  Y = static_cast<int32_t>(Y + jy);
  PositionChanged();
  IdleFrames = 0;
  // Moving 6 and 8 half tiles gives length 10; at Speed 4 that makes (10 - 4 + 15) / 2 = 10 half
  // frames, 20 in all. The cap keeps the doubling below within int32.
  const int64_t length = static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(jx * jx + jy * jy))));
  JumpHalfFrames = static_cast<int32_t>(std::min<int64_t>((length - Speed + 15) / 2, INT32_MAX / 2));
  JumpFramesLeft = 2 * JumpHalfFrames;
}

namespace {
struct TurnRow {
  int from, clockwise8, clockwise4, counter8, counter4;  // 0: no turn
};
// Eight-direction chips turn by 45 degrees, the others by 90. A diagonal facing has no quarter
// turn here, so with four-direction chips it stays.
constexpr TurnRow kTurns[] = {
    {1, 4, 0, 2, 0}, {2, 1, 4, 3, 6}, {3, 2, 0, 6, 0}, {4, 7, 8, 1, 2},
    {6, 3, 2, 9, 8}, {7, 8, 0, 4, 0}, {8, 9, 6, 7, 4}, {9, 6, 0, 8, 0},
};

void Turn(Game_Character& c, bool clockwise) {
  for (const TurnRow& r : kTurns) {
    if (r.from != c.Direction) continue;
    const int to = clockwise ? (c.EightDirectionChip ? r.clockwise8 : r.clockwise4)
                             : (c.EightDirectionChip ? r.counter8 : r.counter4);
    if (to != 0) FaceDirection(c, to);
    return;
  }
}
}  // namespace

void Game_Character::TurnClockwise() { Turn(*this, true); }
void Game_Character::TurnCounterClockwise() { Turn(*this, false); }

void Game_Character::FaceHero() {
  const Game_Player& hero = g_Player;
  const int32_t dx = FacingDelta(X, hero.X, hero.PixelOffsetX, g_MapState.loopX, 2 * g_MapState.Width());
  const int32_t dy = FacingDelta(Y, hero.Y, hero.PixelOffsetY, g_MapState.loopY, 2 * g_MapState.Height());
  if (dx == 0 && dy == 0) return;
  const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  // The hero is faced straight when one distance is more than three times the other. Differences
  // of -2 and -5 give the diagonal 3, while -2 and -7 give 2. The basic data's moving directions
  // play no part here.
  if (dx == 0 || dy == 0 || 3 * ax < ay || 3 * ay < ax) {
    if (ay < ax) {
      FaceDirection(*this, dx <= 0 ? 6 : 4);
    } else {
      FaceDirection(*this, dy > 0 ? 8 : 2);
    }
    return;
  }
  const int diagonal = dx <= 0 ? (dy <= 0 ? 3 : 9) : (dy <= 0 ? 1 : 7);
  FaceDirection(*this, DiagonalFacingOf(*this, diagonal));
}

void Game_Character::FaceAwayFromHero() {
  const Game_Player& hero = g_Player;
  const int32_t dx = FacingDelta(X, hero.X, hero.PixelOffsetX, g_MapState.loopX, 2 * g_MapState.Width());
  const int32_t dy = FacingDelta(Y, hero.Y, hero.PixelOffsetY, g_MapState.loopY, 2 * g_MapState.Height());
  if (dx == 0 && dy == 0) return;
  const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  // Unlike FaceHero, diagonals here need eight moving directions and a recent enough data version.
  // Otherwise the longer axis decides, and equal distances go to the vertical one.
  const bool diagonals = MoveDirections() == 8 && g_BasicData.DataVersion() >= kDiagonalFleeVersion;
  if (diagonals && dx != 0 && dy != 0 && 3 * ax >= ay && 3 * ay >= ax) {
    const int diagonal = dx <= 0 ? (dy <= 0 ? 7 : 1) : (dy <= 0 ? 9 : 3);
    FaceDirection(*this, DiagonalFacingOf(*this, diagonal));
    return;
  }
  if (ay >= ax) {
    FaceDirection(*this, dy <= 0 ? 8 : 2);
  } else {
    FaceDirection(*this, dx <= 0 ? 4 : 6);
  }
}

void FaceRandomly(Game_Character& c) {
  const int dirs = MoveDirections();
  if (dirs != 4 && dirs != 8) return;
  const int d = kRandomFacings[NextRandomValue() & (dirs == 8 ? 7 : 3)];
  // With eight moving directions a diagonal can be drawn even for four-direction chips, so it is
  // first converted to a facing they can show.
  FaceDirection(c, d == 2 || d == 4 || d == 6 || d == 8 ? d : DiagonalFacingOf(c, d));
}

}  // namespace narv

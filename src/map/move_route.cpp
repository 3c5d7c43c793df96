/*
 * Runs a character's movement route, either the one of its event page or one forced on it.
 * RunRouteStep takes the command at RouteIndex, translates its arguments and sorts it by code:
 * instant commands run on within the same call, while a turn or a move ends it. Progress lives in
 * the character itself, in RouteIndex, RouteWait and the saved route, so the next call goes on
 * where the last one stopped. GiveForcedRoute puts the current route aside, and EndRoute brings it
 * back once a forced route without repeat has run out.
 */
#include "map/move_route.h"

#include <algorithm>
#include <utility>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_report.h"
#include "data/database.h"
#include "interpreter/event_location.h"
#include "interpreter/variable_store.h"
#include "map/compound_moves.h"
#include "map/game_event.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "sound/sound_manager.h"

namespace narv {
namespace {
constexpr int kGraphicListType = 8;   // system database type of the chip names
constexpr int kPatternAlsoVersion = 306;  // from here on the rest-pattern codes also set the pattern

enum class Group { kMove, kTurn, kInstant };

Group GroupOf(uint8_t code) {
  // Codes not listed here, unknown ones included, count as instant, so a route passes over them
  // without using up its step.
  if (code <= 7 || (code >= 16 && code <= 21) || code == 53 || code == 54) return Group::kMove;
  if ((code >= 8 && code <= 15) || (code >= 22 && code <= 27)) return Group::kTurn;
  return Group::kInstant;
}

// Self variables and event information of "this event" in a route name the
// character that runs it; a hero or follower has no self variables, and no
// route has common-event ones.
int32_t TranslateArgument(const Game_Character& c, int32_t a, RouteKind kind) {
  if (a >= 1'100'000 && a <= 1'199'999) {
    // After the report the argument becomes 0 and the command still runs with it.
    if (kind == RouteKind::kForced && (c.IsHero || c.IsFollower)) {
      ReportError(true, LocalizeMessage("[動作指定]主人公あるいは仲間に対してはセルフ変数を利用できません。"),
                  FormatEventLocation(), "");
      return 0;
    }
    // The last digit picks the variable and the character's id fills the places above it:
    // 1'100'003 run by event 12 becomes 1'000'123. The 64-bit product cannot overflow for a large
    // id.
    return static_cast<int32_t>(1'000'000 + int64_t{10} * c.Id + a % 10);
  }
  if (a >= 9'190'000 && a <= 9'199'999) return static_cast<int32_t>(9'100'000 + int64_t{10} * c.Id + a % 10);
  if (a >= 1'600'000 && a <= 1'699'999) {
    ReportError(true, LocalizeMessage("[動作指定]ではコモンセルフ変数を利用できません。"), FormatEventLocation(), "");
    return 0;
  }
  return a;
}

// A missing argument counts as 0. Raw gives the argument as written, which is needed where it
// names the variable to write to; Value reads it through the variable store.
int32_t Raw(const MoveCommand& m, size_t i) { return i < m.arguments.size() ? m.arguments[i] : 0; }
int32_t Value(const MoveCommand& m, size_t i) { return g_VariableStore.ReadInt(Raw(m, i)); }

// The moves of a page route are the event's own, each step checked for its
// touch start; a forced route takes the plain character steps.
void RunMove(Game_Character& c, RouteKind kind, const MoveCommand& m) {
  // Directions follow the number keypad: 2 down, 4 left, 6 right, 8 up and the odd numbers for the
  // diagonals. Code 4 therefore steps in direction 1, down and to the left.
  static constexpr int kStraight[8] = {2, 4, 6, 8, 1, 3, 7, 9};
  const StepFunction step = kind == RouteKind::kPage ? &CharacterStep : &PlainCharacterStep;
  switch (m.code) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
      step(c, kStraight[m.code], true);
      break;
    case 16: StepRandomWith(c, step); break;
    case 17: StepTowardHeroWith(c, step); break;
    case 18: StepAwayFromHeroWith(c, step); break;
    case 19:
      // 5 is the middle of the keypad and points nowhere, so no step is tried.
      if (c.Direction != 5) step(c, c.Direction, false);
      break;
    case 20: StepBackwardWith(c, step); break;
    case 21: c.Jump(Value(m, 0), Value(m, 1)); break;
    case 53: StepTowardWith(c, true, Value(m, 0), 0, step); break;
    case 54: StepTowardWith(c, false, Value(m, 0), Value(m, 1), step); break;
    default: break;
  }
}

void RunTurn(Game_Character& c, const MoveCommand& m) {
  switch (m.code) {
    case 8: FaceDirection(c, 2); break;
    case 9: FaceDirection(c, 4); break;
    case 10: FaceDirection(c, 6); break;
    case 11: FaceDirection(c, 8); break;
    case 12: FaceDirection(c, DiagonalFacingOf(c, 1)); break;
    case 13: FaceDirection(c, DiagonalFacingOf(c, 3)); break;
    case 14: FaceDirection(c, DiagonalFacingOf(c, 7)); break;
    case 15: FaceDirection(c, DiagonalFacingOf(c, 9)); break;
    case 22: c.TurnClockwise(); break;
    case 23: c.TurnCounterClockwise(); break;
    case 24:
      if (NextRandomValue() & 1) {
        c.TurnCounterClockwise();
      } else {
        c.TurnClockwise();
      }
      break;
    case 25: FaceRandomly(c); break;
    case 26: c.FaceHero(); break;
    case 27: c.FaceAwayFromHero(); break;
    default: break;
  }
}

// Clamps instead of wrapping: 40000 becomes 32767.
int16_t Narrow16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

void RunInstant(Game_Character& c, const MoveCommand& m) {
  switch (m.code) {
    case 28:
      g_VariableStore.WriteInt(Raw(m, 0), Value(m, 1));
      // The new value may change which event page applies; the next MapState::Update sees the flag
      // and chooses the pages again.
      g_MapState.refreshPending = 1;
      break;
    case 29: c.Speed = Narrow16(Raw(m, 0)); break;
    // Speed, frequency and animation speed take the number as written; it is not looked up as a
    // variable.
    case 30: c.Frequency = Narrow16(Raw(m, 0)); break;
    case 31: c.AnimationSpeed = Narrow16(Raw(m, 0)); break;
    case 32: c.SteppingAnimation = 1; break;
    case 33: c.SteppingAnimation = 0; break;
    case 34: c.WalkingAnimation = 1; break;
    case 35: c.WalkingAnimation = 0; break;
    case 36: c.DirectionFix = 1; break;
    case 37: c.DirectionFix = 0; break;
    case 38: c.Through = 1; break;
    case 39: c.Through = 0; break;
    case 40: c.AlwaysOnTop = 1; break;
    case 41: c.AlwaysOnTop = 0; break;
    case 44: c.SetGraphic(g_SystemDb.GetString(kGraphicListType, Value(m, 0), 0)); break;
    case 45: c.Opacity = static_cast<int16_t>(std::clamp<int32_t>(Value(m, 0), 0, 255)); break;
    case 46: g_SoundManager.Play(kSoundSe, Value(m, 0), 1, 0, -1); break;
    // The loop in RunRouteStep tests RouteWait before each command, so a wait above 0 stops the
    // route in this same call, with the index already past this command.
    case 47: c.RouteWait = Value(m, 0); break;
    case 48: c.StepSize = 1; break;
    case 49: c.StepSize = 2; break;
    case 50: case 51: case 52: case 56: case 57: {
      // Codes 50 to 52 give patterns 0 to 2, and codes 56 and 57 continue with 3 and 4.
      const int16_t pattern = m.code <= 52 ? static_cast<int16_t>(m.code - 50) : static_cast<int16_t>(m.code - 53);
      c.BasePattern = pattern;
      if (g_BasicData.DataVersion() >= kPatternAlsoVersion) c.Pattern = pattern;
      break;
    }
    case 55: {
      // Added in 64 bits and then cut to 32, so the sum wraps round: 2147483647 plus 1 is written
      // as -2147483648.
      const int64_t sum = int64_t{Value(m, 0)} + Value(m, 1);
      g_VariableStore.WriteInt(Raw(m, 0), static_cast<int32_t>(static_cast<uint32_t>(sum)));
      g_MapState.refreshPending = 1;
      break;
    }
    case 58: c.Height = Value(m, 0); break;
    default: break;  // 42, 43 and unknown codes change nothing
  }
}

void EndRoute(Game_Character& c) {
  // This comes before the test for a forced route, so a repeating forced route starts over and
  // does not give way to the saved one here.
  if (c.Route.routeFlags & kRouteRepeat) {
    c.RouteIndex = 0;
    return;
  }
  if (c.ForcedRouteActive) {
    c.ForcedRouteActive = 0;
    c.Route = c.SavedRoute;
    c.RouteIndex = c.SavedRouteIndex;
    // An empty saved route marks the place as free; GiveForcedRoute looks at this to decide
    // whether to save.
    c.SavedRoute.commands.clear();
  }
  c.IdleFrames = 0;
}

void RunForcedRoute(Game_Character& c) { RunRouteStep(c, RouteKind::kForced); }
// The comma expression registers the stepper during static initialisation, before any route runs,
// and the constant exists only to make that call happen.
const bool g_StepperInstalled = (SetForcedRouteStepper(&RunForcedRoute), true);
}  // namespace

void RunRouteStep(Game_Character& c, RouteKind kind) {
  (void)g_StepperInstalled;
  // A page route waits until the last step or jump is over. A forced route does so too, unless
  // forcedRouteNoWait is set, and then its next command may start in the middle of a movement.
  const bool waitsForMotion = kind == RouteKind::kPage || !g_SystemState.party.forcedRouteNoWait;
  if (waitsForMotion && (c.JumpFramesLeft > 0 || c.IsMoving())) return;
  for (;;) {
    const int32_t n = static_cast<int32_t>(c.Route.commands.size());
    if (c.RouteWait > 0) return;
    // An index past the end (a route replaced under it, or a saved index
    // that no longer fits) counts as the end.
    if (c.RouteIndex < 0 || c.RouteIndex >= n) {
      // Returning after EndRoute matters for a repeating route that is empty or holds only instant
      // commands: it would otherwise loop here without end.
      EndRoute(c);
      return;
    }
    // A copy, because the translation overwrites the arguments; the stored route keeps its
    // original numbers for the next round.
    MoveCommand m = c.Route.commands[static_cast<size_t>(c.RouteIndex)];
    for (int32_t& a : m.arguments) a = TranslateArgument(c, a, kind);
    switch (GroupOf(m.code)) {
      case Group::kInstant:
        RunInstant(c, m);
        ++c.RouteIndex;
        continue;
      case Group::kTurn:
        RunTurn(c, m);
        ++c.RouteIndex;
        return;
      case Group::kMove: {
        RunMove(c, kind, m);
        // A move that brought no motion leaves the index alone, so a blocked character tries the
        // same move again on the next call. With kRouteSkipBlocked the route goes on to the next
        // command instead.
        if ((c.Route.routeFlags & kRouteSkipBlocked) || c.IsMoving() || c.JumpFramesLeft > 0) ++c.RouteIndex;
        return;
      }
    }
  }
}


void GiveForcedRoute(Game_Character& c, MoveRoute route) {
  // Only the first route put aside is kept: if page route A, which has commands, is replaced by
  // forced route B and then by C, the end of C returns to A and not to B.
  if (c.SavedRoute.commands.empty()) {
    c.SavedRoute = c.Route;
    c.SavedRouteIndex = c.RouteIndex;
  }
  c.Route = std::move(route);
  c.ForcedRouteActive = 1;
  c.RouteIndex = 0;
  c.FacingBeforeEvent = 0;
  // A wait left over from the old route would hold back the first command of the new one.
  c.RouteWait = 0;
  RunForcedRoute(c);
  // The first command starts at once instead of on the next frame. Without waiting for motion a
  // second call can go on directly, even if the first has just begun a step.
  if (g_SystemState.party.forcedRouteNoWait) RunForcedRoute(c);
}

}  // namespace narv

// Character motion: the glide toward the grid position, jumps, the walking
// animation, the per-character effect counters and the screen position.
// Counters advance by the frame step so a game at a lower frame rate keeps
// its timing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "data/basic_data.h"
#include "interpreter/integer_math.h"
#include "map/game_character.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {
constexpr std::array<int32_t, kSpeedCount> kAnimationWaits{0, 6, 10, 16, 24, 60, 84};
constexpr int32_t kEndlessShake = 100'000;

std::array<int32_t, kSpeedCount> g_animationWaits = kAnimationWaits;
bool g_animationWaitsAdjusted = false;
ForcedRouteStepper g_forcedRouteStepper = nullptr;

// Five patterns per direction take more frames per cycle, so the waits are
// shortened once per run.
void AdjustAnimationWaitsOnce() {
  if (g_animationWaitsAdjusted) return;
  g_animationWaitsAdjusted = true;
  if (g_BasicData.Option(kOptionHeroPatterns) != 5) return;
  for (size_t i = 1; i <= 4; ++i) g_animationWaits[i] /= 2;
  g_animationWaits[5] = g_animationWaits[5] * 2 / 3;
  g_animationWaits[6] = g_animationWaits[6] * 3 / 4;
}

// d / 4 rounded up, for quarter pixels on either side of 0; a difference
// of two int32 positions fits its argument.
int32_t CeilQuarter(int64_t d) { return static_cast<int32_t>(d >= 0 ? (d + 3) / 4 : -((-d) / 4)); }

// y raised by whole map heights until it is at least `low`.
int32_t RaiseTo(int32_t y, int32_t low, int32_t full) {
  if (y >= low) return y;
  return static_cast<int32_t>(y + (int64_t{low} - y + full - 1) / full * full);
}

// The lowest screen y a character is kept at: the tile drawer's image-list
// mode draws from rows above the screen.
int32_t LowerLimit() {
  if (g_SystemState.mapView.tileImageMode != 1) return 0;
  return std::min(0, 4 * g_RunSettings.tileSize * (CurrentMapHost().FirstVisibleTileRow() + 1));
}
}  // namespace

int32_t AnimationWait(int animationSpeed) {
  return g_animationWaits[static_cast<size_t>(std::clamp(animationSpeed, 0, kSpeedCount - 1))];
}

void ResetCharacterTables() {
  g_animationWaits = kAnimationWaits;
  g_animationWaitsAdjusted = false;
}

void SetForcedRouteStepper(ForcedRouteStepper stepper) { g_forcedRouteStepper = stepper; }
void StepForcedRoute(Game_Character& character) {
  if (g_forcedRouteStepper) g_forcedRouteStepper(character);
}

void Game_Character::Update() {
  const int k = g_RunSettings.frameStep;
  const int32_t t = g_RunSettings.tileSize;
  AdjustAnimationWaitsOnce();

  if (JumpFramesLeft > 0) {
    const int32_t n = std::max(0, JumpFramesLeft - k);
    JumpFramesLeft = n;
    // A share 1 / (n + 1) of the remaining way each frame; lands at n = 0.
    const int64_t tx = 2 * (int64_t{t} * X + 2 * PixelOffsetX), ty = 2 * (int64_t{t} * Y + 2 * PixelOffsetY);
    DrawX = static_cast<int32_t>((int64_t{DrawX} * n + tx) / (n + 1));
    DrawY = static_cast<int32_t>((int64_t{DrawY} * n + ty) / (n + 1));
  } else if (IsMoving() || PixelMoved) {
    MoveTowardGrid();
  } else {
    if (AnimateInPlace == 1 && WalkingAnimation) {
      AnimationTimer += k;
    } else if (SteppingAnimation) {
      AnimationTimer += 0.75 * k;
    } else if (Pattern != BasePattern) {
      AnimationTimer += k;  // back to the rest pattern
    }
    IdleFrames += k;
  }

  if (TintFramesLeft > 0) --TintFramesLeft;
  if (FlashPeriod > 0) {
    // A phase or period from a save may be any int32: counted in 64 bits.
    const int64_t next = int64_t{FlashPhase} + 1;
    if (FlashMode == 0) FlashPhase = Saturate32(next % (int64_t{2} * FlashPeriod));
    if (FlashMode == 1) FlashPhase = Saturate32(next % FlashPeriod);
  }

  if (ShakeCount > 0) {
    // Each swing is a triangle from 0 to the amplitude and back in 2 P
    // frames, the sides alternating with the count.
    const int32_t p = std::max(1, ShakeHalfPeriod);
    const int32_t ph = ShakePhase;
    const int32_t sign = (ShakeCount % 2 == 1) ? 1 : -1;
    const auto offset = [&](int32_t a) {
      const int64_t v = ph >= p ? a - int64_t{a} * (ph - p) / p : int64_t{ph} * a / p;
      return static_cast<int32_t>(v * sign);
    };
    ShakeOffsetX = offset(ShakeAmplitudeX);
    ShakeOffsetY = offset(ShakeAmplitudeY);
    // A phase, count or period from a save may be any int32.
    ShakePhase = Saturate32(int64_t{ph} - 1);
    if (ShakePhase <= 0) {
      if (ShakeCount >= kEndlessShake && ShakeCount % 2 == 0) ShakeCount = Saturate32(int64_t{ShakeCount} + 2);
      --ShakeCount;
      ShakePhase = Saturate32(int64_t{2} * p);
    }
  }
  if (ShakeCount <= 0) ShakeOffsetX = ShakeOffsetY = 0;

  if (OpacityShiftFramesLeft > 0) --OpacityShiftFramesLeft;

  if (AnimationTimer > AnimationWait(AnimationSpeed)) {
    const int patterns = g_BasicData.Option(kOptionHeroPatterns);
    if (!SteppingAnimation && IdleFrames > k && AnimateInPlace == 0) {
      Pattern = BasePattern;  // stood still for more than a frame
      AnimationStep = 0;
    } else if (g_BasicData.Option(kOptionLoopingPatterns) == 0) {
      if (patterns == 3) {
        const int s = (AnimationStep + 1) % 4;
        AnimationStep = static_cast<int16_t>(s);
        Pattern = static_cast<int16_t>(s < 2 ? PatternBase + s : PatternBase - s + 2);
      } else if (patterns == 5) {
        const int s = (AnimationStep + 1) % 8;
        AnimationStep = static_cast<int16_t>(s);
        Pattern = static_cast<int16_t>(s < 5 ? PatternBase + 2 - std::abs(2 - s) : PatternBase - 2 + std::abs(6 - s));
      }
    } else if (patterns > 0) {
      const int s = (AnimationStep + 1) % patterns;
      AnimationStep = static_cast<int16_t>(s);
      Pattern = static_cast<int16_t>((PatternBase + s) % patterns);
    }
    AnimationTimer = 0.0;
  }

  if (RouteWait > 0) {
    RouteWait -= k;
  } else if (!IsHero && ForcedRouteActive && g_forcedRouteStepper) {
    g_forcedRouteStepper(*this);
  }

  WasMovingBefore = WasMoving;
  WasMoving = Moving;
  PixelShiftPrev2X = PixelShiftPrevX;
  PixelShiftPrev2Y = PixelShiftPrevY;
  PixelShiftPrevX = PixelShiftX;
  PixelShiftPrevY = PixelShiftY;
}

void Game_Character::MoveTowardGrid() {
  const int k = g_RunSettings.frameStep;
  const int32_t t = g_RunSettings.tileSize;
  const int32_t step = CharacterSpeed(Speed, IsHero || IsFollower) * k;
  const SystemState& st = g_SystemState;
  // While the other axis still moves, one axis takes its percentage of the
  // step, never less than a quarter pixel.
  const int32_t stepX = std::max(1, static_cast<int32_t>(int64_t{step} * st.party.diagonalSpeedPercentX / 100));
  const int32_t stepY = std::max(1, static_cast<int32_t>(int64_t{step} * st.party.diagonalSpeedPercentY / 100));
  const int32_t tx = 2 * (t * X + 2 * PixelOffsetX), ty = 2 * (t * Y + 2 * PixelOffsetY);

  if (ty > DrawY) DrawY = std::min(DrawY + (DrawX == tx ? step : stepY), ty);
  if (tx < DrawX) DrawX = std::max(DrawX - (DrawY == ty ? step : stepX), tx);
  if (tx > DrawX) DrawX = std::min(DrawX + (DrawY == ty ? step : stepX), tx);
  if (ty < DrawY) DrawY = std::max(DrawY - (DrawX == tx ? step : stepY), ty);

  if (2 * t * X < DrawX - 4 * PixelOffsetX && 2 * t * Y == DrawY - 4 * PixelOffsetY) SlideDiagonalNow = 0;
  if (DrawX == tx && DrawY == ty) IdleFrames += k;
  if (WalkingAnimation) {
    AnimationTimer += k;
  } else if (SteppingAnimation) {
    AnimationTimer += 0.75 * k;
  }
}

int32_t Game_Character::ScreenX(bool wrap) const {
  const MapState& m = g_MapState;
  const int32_t t = g_RunSettings.tileSize;
  const int32_t visW = g_RunSettings.screenWidth / g_RunSettings.screenScale;
  const int32_t full = m.Width() * t;
  int32_t x = CeilQuarter(int64_t{DrawX} - m.displayX) + t / 2;
  if (m.loopX && full > 0) {
    if (wrap) x = RaiseTo(x, 0, full);
    if (x > visW + std::max(0, (full - visW) / 2)) x -= full;
  }
  return Saturate32(int64_t{x} + ShakeOffsetX);
}

int32_t Game_Character::ScreenY(bool wrap) const {
  const MapState& m = g_MapState;
  const int32_t t = g_RunSettings.tileSize;
  const int32_t full = m.Height() * t;
  const int64_t a = std::abs(int64_t{JumpFramesLeft} - JumpHalfFrames);
  const int64_t half = JumpHalfFrames;
  // 3 x (a² - half²) / step, with a² - half² factored so no square leaves
  // 64 bits. Both factors fit 64 bits; their product too for any jump a
  // game makes, and only one that does not fit is taken in 128 bits. The
  // step is at least 1.
  const int64_t step = std::max(1, 160 / t), rise = 3 * (a - half), fall = a + half;
  int64_t product = 0;
  const int64_t arc =
      __builtin_mul_overflow(rise, fall, &product) ? MulDiv32(rise, fall, step) : Saturate32(product / step);
  int32_t y = Saturate32(arc + CeilQuarter(int64_t{DrawY} - m.displayY) - Height + t);
  if (m.loopY && full > 0) {
    const int32_t low = LowerLimit();
    if (wrap) y = RaiseTo(y, low, full);
    if (y > full) y -= full;
    if (y <= low) y += full;
  }
  return Saturate32(int64_t{y} + ShakeOffsetY);
}

int32_t Game_Character::GroundScreenY() const {
  const MapState& m = g_MapState;
  const int32_t t = g_RunSettings.tileSize;
  const int32_t full = m.Height() * t;
  int32_t y = CeilQuarter(int64_t{DrawY} - m.displayY) + t;
  if (m.loopY && full > 0) {
    const int32_t low = LowerLimit();
    y = RaiseTo(y, low, full);
    if (y > full - m.displayY / 4) y -= full;
    if (y <= low) y += full;
    if (y > full) y -= full;
  }
  return Saturate32(int64_t{y} + ShakeOffsetY);
}

void Game_Character::FaceAngle(int32_t dx, int32_t dy) {
  if (!EightDirectionChip || DirectionFix) return;
  static constexpr int16_t kSectorFacing[9] = {8, 9, 6, 3, 2, 1, 4, 7, 8};
  // 0 is up, growing clockwise on the screen; in tenths of a degree.
  const double a = std::atan2(static_cast<double>(dx), static_cast<double>(-int64_t{dy}));
  const int32_t tenths = static_cast<int32_t>(std::trunc(a / 3.1415926535 * 1800 + 3600)) % 3600;
  Direction = kSectorFacing[(tenths + 225) / 450];
  IdleFrames = 0;
}

}  // namespace narv

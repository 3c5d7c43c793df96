// Character steps: whether a step may be taken, placing a character, the
// eight one-step moves and the free pixel move. A step changes the grid
// position at once; the drawn position follows frame by frame.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "interpreter/event_location.h"
#include "interpreter/integer_math.h"
#include "map/game_character.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {
StepRecorder g_stepRecorder = nullptr;

// The events near a destination, gathered afresh by each step check.
std::vector<int32_t>& NearbyScratch() {
  static std::vector<int32_t> near;
  return near;
}

// Value modulo m in 0..m-1.
int32_t Mod(int64_t v, int64_t m) { return static_cast<int32_t>(((v % m) + m) % m); }

int StepX(int d, int s) { return (d == 3 || d == 6 || d == 9) ? s : (d == 1 || d == 4 || d == 7) ? -s : 0; }
int StepY(int d, int s) { return (d == 1 || d == 2 || d == 3) ? s : (d == 7 || d == 8 || d == 9) ? -s : 0; }

// The two axes of a diagonal and the pixel-offset clean-ups after each way
// it can end: the diagonal itself, a vertical or a horizontal slide.
struct DiagonalRule {
  int vertical, horizontal;
  bool diagonalXCheck, diagonalYCheck;
  bool verticalZeroX, verticalYCheck;
  bool horizontalZeroY, horizontalXCheck;
};
const DiagonalRule& RuleFor(int d) {
  static constexpr DiagonalRule kDownLeft{2, 4, false, true, true, true, true, false};
  static constexpr DiagonalRule kDownRight{2, 6, true, true, false, true, false, true};
  static constexpr DiagonalRule kUpLeft{8, 4, false, false, true, false, true, false};
  static constexpr DiagonalRule kUpRight{8, 6, true, false, true, false, true, true};
  switch (d) {
    case 1: return kDownLeft;
    case 3: return kDownRight;
    case 7: return kUpLeft;
    default: return kUpRight;
  }
}
}  // namespace

StepRecorder SetStepRecorder(StepRecorder recorder) { return std::exchange(g_stepRecorder, recorder); }

bool Game_Character::CanMove(int32_t x, int32_t y, int direction) const {
  if (!CanMoveOnce(x, y, direction)) return false;
  // A half-tile step of a tall character must also clear the row above.
  if (StepSize == 1 && HalfTileCollision) return CanMoveOnce(x, y - 1, direction);
  return true;
}

bool Game_Character::CanMoveOnce(int32_t x, int32_t y, int d) const {
  const MapState& m = g_MapState;
  const int64_t w2 = int64_t{2} * m.Width(), h2 = int64_t{2} * m.Height();
  if (w2 <= 0 || h2 <= 0) return false;
  const int s = StepSize;
  int64_t nx = int64_t{x} + StepX(d, s), ny = int64_t{y} + StepY(d, s);
  if (!m.loopX && (nx < 0 || nx >= w2 - 1)) return false;
  if (!m.loopY && (ny < (HalfTileCollision ? -1 : 0) || ny >= h2 - 1)) return false;
  if (m.loopX) nx = Mod(nx + w2, w2);
  if (m.loopY) ny = Mod(ny + h2, h2);
  if (Through) return true;

  const bool tall = HalfTileCollision != 0;
  if (!m.CanPass(x, y, d, s, tall)) return false;
  if (!m.CanPass(static_cast<int32_t>(nx), static_cast<int32_t>(ny), 10 - d, s, tall)) return false;

  const bool party = IsHero || IsFollower;
  const auto blocks = [&](const Game_Event& e) {
    if (e.Id == Id || e.Through) return false;
    const int32_t ey = Mod(int64_t{e.Y} + h2, h2);
    const bool rows = ey == Mod(ny, h2) || (e.HalfTileCollision && (ey == ny || ey == Mod(ny + 1, h2)));
    const int32_t ex = Mod(int64_t{e.X} + w2, w2);
    const bool columns = ex == Mod(nx - 1 + w2, w2) || ex == nx || ex == Mod(nx + 1, w2);
    // The hero and the followers walk through events that show nothing.
    return rows && columns && (!party || e.ShowsGraphic());
  };
  if (m.EventCellsServe()) {
    // Only events filed in the two rows and three columns around the
    // destination can block it.
    std::vector<int32_t>& near = NearbyScratch();
    near.clear();
    const int64_t columns[3] = {Mod(nx - 1 + w2, w2), Mod(nx, w2), Mod(nx + 1, w2)};
    for (const int64_t row : {int64_t{Mod(ny, h2)}, int64_t{Mod(ny + 1, h2)}}) {
      for (const int64_t column : columns) m.eventCells.Collect(column, row, near);
    }
    for (const int32_t i : near) {
      if (blocks(m.events[static_cast<size_t>(i)])) return false;
    }
  } else {
    for (const Game_Event& e : m.events) {
      if (blocks(e)) return false;
    }
  }

  if (!IsHero) {
    const Game_Player& hero = g_Player;
    const int32_t hy = Mod(int64_t{hero.Y} + h2, h2);
    const bool rows = hy == ny || (hero.HalfTileCollision && Mod(int64_t{hero.Y} - 1 + h2, h2) == ny);
    const int32_t hx = Mod(int64_t{hero.X} + w2, w2);
    const bool columns = hx == Mod(nx + 1, w2) || hx == Mod(nx, w2) || hx == Mod(nx - 1 + w2, w2);
    if (rows && columns && !hero.Through && ShowsGraphic()) return false;
  }
  return true;
}

bool IsPositionFreeOfEvents(int32_t x, int32_t y) {
  const MapState& m = g_MapState;
  const int64_t w2 = int64_t{2} * m.Width(), h2 = int64_t{2} * m.Height();
  if (w2 <= 0 || h2 <= 0) return true;
  for (const Game_Event& e : m.events) {
    if (e.Id == g_Player.Id) continue;
    const int32_t ey = Mod(int64_t{e.Y} + h2, h2);
    const bool rows = ey == Mod(y, h2) || (e.HalfTileCollision && ey == int64_t{y} - 1);
    const int32_t ex = Mod(int64_t{e.X} + w2, w2);
    const bool columns = ex == Mod(int64_t{x} - 1 + w2, w2) || ex == x;
    if (rows && columns && !e.Through && e.ShowsGraphic()) return false;
  }
  return true;
}

void Game_Character::SetPosition(int32_t x, int32_t y, int unit) {
  const MapState& m = g_MapState;
  const int32_t w = std::max(1, m.Width()), h = std::max(1, m.Height());
  const int k = unit == 0 ? 1 : 2;  // any other unit counts as half tiles
  if (x / k >= w || y / k >= h) {
    ReportError(true,
                FormatMessageText(
                    LocalizeMessage("エラー：キャラクター%dをマップ外[X%d Y%d](Map%d)に場所移動させようとしました"),
                    Id, x, y, m.currentMapId),
                FormatMessageText(LocalizeMessage("強制的にマップ内におさめます、このマップ最大位置は[%d,%d]です"),
                                  w - 1, h - 1),
                FormatEventLocation());
  }
  if (unit == 0) {
    // Negative tiles wrap into the map.
    X = Mod(std::min(x, w - 1), w) * 2;
    Y = Mod(std::min(y, h - 1), h) * 2;
  } else {
    // A character fits the map from half tile 2 (w - 1) at the most; on a
    // looping axis it may straddle the edge.
    X = Mod(x >= 2 * w ? 2 * (w - 1) : x, int64_t{2} * w);
    Y = Mod(y >= 2 * h ? 2 * (h - 1) : y, int64_t{2} * h);
    if (!m.loopX) X = std::min(X, 2 * (w - 1));
    if (!m.loopY) Y = std::min(Y, 2 * (h - 1));
  }
  PixelOffsetX = PixelOffsetY = 0;
  FacingBeforeEvent = 0;
  DrawX = 2 * g_RunSettings.tileSize * X;
  DrawY = 2 * g_RunSettings.tileSize * Y;
  PositionChanged();
}

bool Game_Character::IsMoving() {
  const int32_t t2 = 2 * g_RunSettings.tileSize;
  Moving = !(DrawX - 4 * PixelOffsetX == t2 * X && DrawY - 4 * PixelOffsetY == t2 * Y);
  return Moving;
}

void Game_Character::StepStraight(int d, bool faceFirst) {
  if (faceFirst && !DirectionFix) {
    Direction = static_cast<int16_t>(d);
    IdleFrames = 0;
  }
  if (!CanMove(X, Y, d)) {
    if (d == 4) PixelOffsetX = 0;
    if (d == 8) PixelOffsetY = 0;
    return;
  }
  if (!DirectionFix) Direction = static_cast<int16_t>(d);
  IdleFrames = 0;
  X += StepX(d, StepSize);
  Y += StepY(d, StepSize);
  PositionChanged();
  if (IsHero && g_stepRecorder) g_stepRecorder(d);
  LastStepDirection = d;
  // An offset that would push the character into what it now faces drops.
  if (d == 2 && PixelOffsetY >= 1 && !CanMove(X, Y, 2)) PixelOffsetY = 0;
  if (d == 6 && PixelOffsetX >= 1 && !CanMove(X, Y, 6)) PixelOffsetX = 0;
}

void Game_Character::StepDown(bool faceFirst) { StepStraight(2, faceFirst); }
void Game_Character::StepLeft(bool faceFirst) { StepStraight(4, faceFirst); }
void Game_Character::StepRight(bool faceFirst) { StepStraight(6, faceFirst); }
void Game_Character::StepUp(bool faceFirst) { StepStraight(8, faceFirst); }
void Game_Character::StepDownLeft(bool faceFirst) { StepDiagonal(1, faceFirst); }
void Game_Character::StepDownRight(bool faceFirst) { StepDiagonal(3, faceFirst); }
void Game_Character::StepUpLeft(bool faceFirst) { StepDiagonal(7, faceFirst); }
void Game_Character::StepUpRight(bool faceFirst) { StepDiagonal(9, faceFirst); }

int Game_Character::DiagonalFacing(int d) const {
  if (EightDirectionChip) return d;
  // A four-direction chip keeps its vertical facing unless it faced away
  // from the horizontal side it now moves to.
  const DiagonalRule& r = RuleFor(d);
  const int opposite = 10 - r.horizontal;
  return Direction == opposite ? r.horizontal : r.vertical;
}

void Game_Character::StepDiagonal(int d, bool faceFirst) {
  const DiagonalRule& r = RuleFor(d);
  const int s = StepSize;
  const int sx = StepX(d, s), sy = StepY(d, s);
  // Taken from the facing before the move, so turning first does not
  // change which way the step ends up facing.
  const int16_t facing = static_cast<int16_t>(DiagonalFacing(d));
  const auto face = [&] {
    if (DirectionFix) return;
    Direction = facing;
    IdleFrames = 0;
  };
  const auto yCheck = [&] {
    if (PixelOffsetY >= 1 && !CanMove(X, Y, 2)) PixelOffsetY = 0;
  };
  const auto xCheck = [&] {
    if (PixelOffsetX >= 1 && !CanMove(X, Y, 6)) PixelOffsetX = 0;
  };
  if (faceFirst) face();

  if (CanMove(X, Y, r.vertical) && CanMove(X, Y + sy, r.horizontal) && CanMove(X, Y, r.horizontal) &&
      CanMove(X + sx, Y, r.vertical)) {
    LastStepDirection = d;
    face();
    X += sx;
    Y += sy;
    PositionChanged();
    IdleFrames = 0;
    if (IsHero && g_stepRecorder) g_stepRecorder(d);
    if (r.diagonalXCheck) xCheck();
    if (r.diagonalYCheck) yCheck();
    return;
  }
  if (!SlideDiagonal && !SlideDiagonalNow) return;
  // The slide alternates: after a vertical slide the horizontal one is tried
  // first.
  int slide = 0;
  if (LastStepDirection != r.vertical && CanMove(X, Y, r.vertical)) {
    slide = r.vertical;
  } else if (CanMove(X, Y, r.horizontal)) {
    slide = r.horizontal;
  } else if (CanMove(X, Y, r.vertical)) {
    slide = r.vertical;
  } else {
    return;
  }
  LastStepDirection = slide;
  face();
  if (slide == r.vertical) {
    Y += sy;
  } else {
    X += sx;
  }
  PositionChanged();
  IdleFrames = 0;
  if (IsHero && g_stepRecorder) g_stepRecorder(slide);
  if (slide == r.vertical) {
    if (r.verticalZeroX) PixelOffsetX = 0;
    if (r.verticalYCheck) yCheck();
  } else {
    if (r.horizontalZeroY) PixelOffsetY = 0;
    if (r.horizontalXCheck) xCheck();
  }
}

void Game_Character::MoveByPixels(int32_t dx, int32_t dy) {
  PixelMoveSumX += dx;
  PixelMoveSumY += dy;
  const int32_t oldX = DrawX, oldY = DrawY;
  const int32_t savedStep = StepSize;
  StepSize = 1;
  // A half tile of at least one pixel, so the walk below always ends.
  const int32_t half = std::max(1, g_RunSettings.tileSize / 2);

  // One axis: the position, its offset and drawn value, the two directions
  // and the cross check against the other axis' offset.
  const auto move = [&](int32_t delta, int32_t& pos, int32_t& offset, int32_t& draw, int forward, int backward,
                        int cross, bool horizontal, int32_t otherOffset) {
    PixelMoved = 1;
    const auto blocked = [&](int dir, int sign) {
      if (!CanMove(X, Y, dir)) return true;
      if (otherOffset < 1) return false;
      return horizontal ? !CanMove(X + sign, Y, cross) : !CanMove(X, Y + sign, cross);
    };
    if (delta > 0) {
      for (;;) {
        if (blocked(forward, 1)) {
          draw -= 4 * offset;
          offset = 0;
          return;
        }
        const int32_t t = offset + delta;
        if (t < half) {
          offset = t;
          draw += 4 * delta;
          return;
        }
        pos += 1;
        CrossedHalfTile = 1;
        draw += 4 * half;
        delta -= half;
        if (delta == 0) return;
      }
    }
    for (;;) {
      if (blocked(backward, -1)) {
        const int32_t m = std::max(-offset, delta);
        draw += 4 * m;
        offset += m;
        return;
      }
      const int32_t t = offset + delta;
      if (t >= 0) {
        offset = t;
        draw += 4 * delta;
        return;
      }
      pos -= 1;
      CrossedHalfTile = 1;
      draw -= 4 * half;
      delta += half;
      if (delta == 0) return;
    }
  };
  if (dx != 0) move(dx, X, PixelOffsetX, DrawX, 6, 4, 2, true, PixelOffsetY);
  if (dy != 0) move(dy, Y, PixelOffsetY, DrawY, 2, 8, 6, false, PixelOffsetX);

  PixelShiftX += (DrawX - oldX) / 4;
  PixelShiftY += (DrawY - oldY) / 4;
  StepSize = savedStep;
  PositionChanged();
  if (IsHero && !g_SystemState.mapView.scrollLocked) {
    const MapState& m = g_MapState;
    FollowCamera(int64_t{DrawX} - oldX, int64_t{DrawY} - oldY, 4 * (int64_t{DrawX / 4} - m.displayX / 4),
                 4 * (int64_t{DrawY / 4} - m.displayY / 4));
  }
}

void FollowCamera(int64_t dx, int64_t dy, int64_t qx, int64_t qy) {
  MapState& m = g_MapState;
  const int32_t t = g_RunSettings.tileSize;
  const int32_t visW = g_RunSettings.screenWidth / g_RunSettings.screenScale,
                visH = g_RunSettings.screenHeight / g_RunSettings.screenScale;
  const SystemState& st = g_SystemState;
  const int64_t tx = 2 * (visW - t + 2 * int64_t{st.mapView.cameraOffsetX});
  const int64_t ty = 2 * (visH - t + 2 * int64_t{st.mapView.cameraOffsetY});
  const int32_t fullW = 4 * m.Width() * t, fullH = 4 * m.Height() * t;
  // Raised by whole map spans until it is at least 0.
  const auto raise = [](int64_t q, int64_t full) { return q < 0 ? q + (-q + full - 1) / full * full : q; };
  if (m.loopX && fullW > 0) qx = raise(qx, fullW);
  if (m.loopY && fullH > 0) qy = raise(qy, fullH);
  // A map smaller than the screen keeps its view at 0.
  const auto clampView = [](int32_t v, int32_t hi) { return std::max(0, std::min(v, hi)); };
  if (dy > 0 && qy > ty) {
    m.displayY = Saturate32(m.displayY + dy);
    if (!m.loopY) m.displayY = clampView(m.displayY, 4 * (m.Height() * t - visH));
  }
  if (dx < 0 && qx < tx) {
    if (m.loopX && fullW > 0) {
      m.displayX = Mod(int64_t{m.displayX} + dx, fullW);
    } else {
      m.displayX = Saturate32(std::max<int64_t>(0, m.displayX + dx));
    }
  }
  if (dx > 0 && qx > tx) {
    m.displayX = Saturate32(m.displayX + dx);
    if (!m.loopX) m.displayX = clampView(m.displayX, 4 * (m.Width() * t - visW));
  }
  if (dy < 0 && qy < ty) {
    if (m.loopY && fullH > 0) {
      m.displayY = Mod(int64_t{m.displayY} + dy, fullH);
    } else {
      m.displayY = Saturate32(std::max<int64_t>(0, m.displayY + dy));
    }
  }
}

}  // namespace narv

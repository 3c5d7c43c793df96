/*
 * Turns key input into hero steps, runs the hero's frame and finds the events the hero sets off.
 * Update works in two halves that can be asked for separately: keys walk and confirm, while motion
 * moves the character, camera and wrap and then tests for touches. The scans see the map only
 * through the installed HeroEventStarts object and give up while the main interpreter runs. They
 * differ in the box they search, the triggers they accept and whether a cell the hero can share
 * rules an event out. Saving and loading share one field routine, which keeps their order
 * identical.
 */
#include "map/game_player.h"

#include <algorithm>

#include "data/basic_data.h"
#include "data/data_file.h"
#include "data/save_fields.h"
#include "interpreter/event_interpreter.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "state/input_state.h"
#include "state/run_settings.h"

namespace narv {

Game_Player g_Player;

namespace {

constexpr int kFollowerCount = 5;
// The fewest bytes a character record takes in a save, whatever its
// version: a follower count is refused when the rest cannot hold that many.
constexpr int kMinCharacterRecordBytes = 40;
constexpr int kPixelTrailFromVersion = 138;

// Only takes a snapshot. The permissions travel along unapplied; WalkByInput and the confirm check
// in Update test them.
HeroInput ReadHeroInput() {
  const InputState& in = g_Input;
  // The permissions in the order decide, cancel, sub, up, down, left, right.
  HeroInput h;
  h.direction8 = in.direction8;
  h.direction4 = in.direction4;
  h.confirmPressed = in.buttonPressed[0] != 0;
  h.allowConfirm = in.heroEnabled[0] != 0;
  h.allowUp = in.heroEnabled[3] != 0;
  h.allowDown = in.heroEnabled[4] != 0;
  h.allowLeft = in.heroEnabled[5] != 0;
  h.allowRight = in.heroEnabled[6] != 0;
  return h;
}

// An open message or choice window keeps the hero's keys idle, and so does
// a transition that waits or still has its screen to capture.
bool KeysBlockedByScreen() {
  const GameStateBlock& b = g_GameStateBlock;
  if (b.message.WindowOpen) return true;
  return b.transition.TransitionActive && (b.transition.TransitionWait || b.transition.TransitionCapturePending);
}
// Used until an adapter is installed, so the scans can follow the pointer without a null test.
HeroEventStarts g_noEventStarts;
HeroEventStarts* g_eventStarts = &g_noEventStarts;

bool EventRunning() { return g_MainInterpreter.Running(); }

// The % operator keeps the sign of v, hence the second round: for v = -1 and m = 40 it gives -1,
// then 39. A size of 0 or less returns v as it is.
int32_t Wrap(int64_t v, int64_t m) { return m > 0 ? static_cast<int32_t>(((v % m) + m) % m) : static_cast<int32_t>(v); }

Game_Character MakeFollower(int i) {
  Game_Character f;
  f.Through = 1;
  f.IsFollower = 1;
  // Gives the five followers the ids -3 to -7.
  f.Id = -3 - i;
  return f;
}

// The keypad code split into its vertical and horizontal parts.
int VerticalPart(int d) { return (d >= 1 && d <= 3) ? 2 : (d >= 7 && d <= 9) ? 8 : 0; }
// Code 7 splits into 8 and 4. A straight code leaves one part 0, and 0 or 5 leaves both 0.
int HorizontalPart(int d) { return (d == 1 || d == 4 || d == 7) ? 4 : (d == 3 || d == 6 || d == 9) ? 6 : 0; }

bool Allowed(const HeroInput& in, int straight) {
  switch (straight) {
    case 2: return in.allowDown;
    case 4: return in.allowLeft;
    case 6: return in.allowRight;
    case 8: return in.allowUp;
    // Direction 0 ends here, so no key pressed means no step.
    default: return false;
  }
}

// Rows and columns of the half-tile box a scan looks at, inclusive.
struct ScanBox {
  // bottomTall is the last row for events with half-tile collision. In a box with top 8, bottom 10
  // and bottomTall 11, an event at row 11 is covered only if it has that collision.
  int32_t top, bottom, bottomTall, left, right;
  bool Covers(const HeroStartTarget& e) const {
    const bool rows = (top <= e.y && e.y <= bottom) || (e.halfTileCollision && top <= e.y && e.y <= bottomTall);
    return rows && left <= e.x && e.x <= right;
  }
};

// Scans the map's events through the box each event's touch range makes;
// `box` gives it for one event. Starts the first match only when `first`.
template <typename Accept, typename Box>
bool ScanEvents(Accept accept, Box box, bool first) {
  HeroEventStarts& starts = CurrentHeroEventStarts();
  bool found = false;
  for (size_t i = 0; i < starts.EventCount(); ++i) {
    const HeroStartTarget e = starts.Target(i);
    // An event in mid-jump is passed over. The shared-cell test stands last because it may have to
    // ask the map.
    if (!accept(e) || !box(e).Covers(e) || e.jumpFramesLeft > 0) continue;
    if (!accept.sharing(i)) continue;
    found = true;
    // The match counts as found whether or not the event accepts the request, since Start reports
    // nothing back.
    starts.Start(i);
    if (first) return true;
  }
  return found;
}

// Which events a scan considers, and whether a shared cell stops it.
struct Acceptance {
  StartMask mask;
  bool needsBlockingCell;
  bool operator()(const HeroStartTarget& e) const {
    // The mask is indexed by trigger number, so a trigger outside it is refused before the lookup.
    return e.trigger >= 0 && e.trigger < static_cast<int32_t>(mask.size()) && mask[static_cast<size_t>(e.trigger)];
  }
  // With needsBlockingCell set, events the hero starts by standing on them are left out; the scan
  // of the hero's own tile takes those.
  bool sharing(size_t i) const { return !needsBlockingCell || !CurrentHeroEventStarts().CanHeroShareCell(i); }
};

// The last two places are triggers 3 and 4, the hero touch and the event touch.
constexpr StartMask kTouchTriggers{false, false, false, true, true};

// The front scan's box around (tx, ty); extra rows and columns come from
// the hero's facing and pixel offsets.
bool ScanInFront(const StartMask& mask, int32_t tx, int32_t ty, int32_t v, int32_t qx, int32_t qy) {
  return ScanEvents(
      Acceptance{mask, true},
      [&](const HeroStartTarget& e) {
        // Without a range or extras, a target of (10, 6) covers row 6 and columns 9 to 11, plus
        // row 7 for events with half-tile collision.
        return ScanBox{ty - e.touchY - v, ty + e.touchY + qy, ty + e.touchY + 1 + qy, tx - e.touchX - 1,
                       tx + e.touchX + 1 + qx};
      },
      true);
}

}  // namespace

void SetHeroEventStarts(HeroEventStarts* starts) { g_eventStarts = starts ? starts : &g_noEventStarts; }
HeroEventStarts& CurrentHeroEventStarts() { return *g_eventStarts; }

Game_Player::Game_Player() {
  ApplyBasicSettings();
  ChipFileName.clear();
  IsHero = 1;
  SlideDiagonal = 1;
  if (ExtraBytes.empty()) ExtraBytes.push_back(0);
  ExtraBytes[0] = static_cast<uint8_t>(g_SystemState.party.partyShadowNumber);
  // Differs from any shadow number of 0 or more, so Update copies the party's number into
  // ExtraBytes[0].
  LoadedShadowNumber = -1;
  StepRecorded = 0;
  StepTrail.clear();
  PixelTrailX.clear();
  PixelTrailY.clear();
  Route.commands.clear();
  Followers.reserve(kFollowerCount);
  for (int i = 0; i < kFollowerCount; ++i) Followers.push_back(MakeFollower(i));
}

void Game_Player::WalkByInput(const HeroInput& in) {
  const int s = StepSize;
  const bool faceFirst = !DirectionFix;
  const auto straight = [&](int d) {
    if (!Allowed(in, d)) return;
    switch (d) {
      // The scan comes first because the step changes X and Y, from which the target is counted.
      // The step follows whatever the scan finds.
      case 2: StartEventsAt(X, Y + s, 0); StepDown(faceFirst); break;
      case 4: StartEventsAt(X - s, Y, 0); StepLeft(faceFirst); break;
      case 6: StartEventsAt(X + s, Y, 0); StepRight(faceFirst); break;
      case 8: StartEventsAt(X, Y - s, 0); StepUp(faceFirst); break;
      default: break;
    }
  };
  // Only 4 and 8 let the hero walk; with another value both tests fail and the keys move nothing.
  const int mode = g_BasicData.Option(kOptionMoveDirections);
  if (mode == 4) {
    straight(in.direction4);
    return;
  }
  if (mode != 8) return;
  const int d = in.direction8;
  const int v = VerticalPart(d), h = HorizontalPart(d);
  if (v == 0 || h == 0) {
    // One part is 0 here, so the bitwise or yields the other, or 0 when no direction is held.
    straight(v | h);
    return;
  }
  const bool vOk = Allowed(in, v), hOk = Allowed(in, h);
  // With one of the two directions barred, the diagonal becomes a straight step in the permitted
  // one; with both barred the hero stays.
  if (!vOk || !hOk) {
    if (vOk) straight(v);
    if (hOk) straight(h);
    return;
  }
  // Direction 9 with a StepSize of 2 scans around (X + 2, Y - 2).
  StartEventsAt(X + (h == 6 ? s : -s), Y + (v == 2 ? s : -s), 0);
  switch (d) {
    case 1: StepDownLeft(faceFirst); break;
    case 3: StepDownRight(faceFirst); break;
    case 7: StepUpLeft(faceFirst); break;
    // Only 1, 3, 7 and 9 have both parts, so what is left is 9.
    default: StepUpRight(faceFirst); break;
  }
}

void Game_Player::Update(HeroUpdate halves) {
  // Taken before the keys act: the touch scan further down must know whether the hero was already
  // moving when the frame began.
  const bool m0 = IsMoving();
  const int32_t x0 = X, y0 = Y;
  const bool keysFree = !m0 && !EventRunning() && !ForcedRouteActive && !KeysBlockedByScreen();
  const HeroInput in = halves.keys && keysFree ? ReadHeroInput() : HeroInput{};

  if (halves.keys && keysFree) WalkByInput(in);

  if (halves.motion) {
    MapState& m = g_MapState;
    const SystemState& st = g_SystemState;
    const int32_t t = g_RunSettings.tileSize;
    const int32_t w = m.Width(), h = m.Height();
    if (LoadedShadowNumber != st.party.partyShadowNumber) {
      if (ExtraBytes.empty()) ExtraBytes.push_back(0);
      ExtraBytes[0] = static_cast<uint8_t>(st.party.partyShadowNumber);
    }
    const int32_t drawX0 = DrawX, drawY0 = DrawY;
    // Must precede the character update, so that a change of position here can only come from the
    // keys. The flag stays set until a touch scan below uses it up.
    if (X != x0 || Y != y0) MovedByInput = 1;
    Game_Character::Update();
    PixelTrailPushed = 0;
    if (PixelShiftX != 0 || PixelShiftY != 0) {
      // The newest shift goes to the front of both trails, which grow together so that equal
      // indexes form a pair. This happens before UpdateFollowers runs.
      PixelTrailX.insert(PixelTrailX.begin(), PixelShiftX);
      PixelTrailY.insert(PixelTrailY.begin(), PixelShiftY);
      PixelTrailPushed = 1;
    }
    UpdateFollowers();
    if (!st.mapView.scrollLocked) {
      FollowCamera(int64_t{DrawX} - drawX0, int64_t{DrawY} - drawY0, int64_t{DrawX} - m.displayX,
                   int64_t{DrawY} - m.displayY);
    }

    // Past the edge of a looping map the hero and the view jump back by one
    // map width together once the hero has arrived, so the screen stays put.
    const auto wrap = [&](int32_t& pos, int32_t& drawn, int32_t& display, int32_t cells) {
      // Waits until the drawn position has caught up with the cell, so a step across the edge is
      // finished before the jump.
      if (cells <= 0 || (pos >= 0 && pos < 2 * cells) || drawn != 2 * t * pos) return;
      const int32_t span = 4 * cells * t;
      // With scrolling locked the view keeps its place and only the hero changes sides.
      if (st.mapView.scrollLocked) {
        pos = Wrap(int64_t{pos} + 4 * cells, 2 * cells);
        drawn = 2 * t * pos;
        return;
      }
      for (; pos >= 2 * cells; pos -= 2 * cells) {
        display -= span;
        drawn -= span;
      }
      for (; pos < 0; pos += 2 * cells) {
        // View and hero shift by the same span. With cells = 20 and t = 16 the span is 1280: pos
        // -1 becomes 39, drawn goes from -32 to 1248, and their distance on screen is unchanged.
        display += span;
        drawn += span;
      }
    };
    if (m.loopX) wrap(X, DrawX, m.displayX, w);
    if (m.loopY) wrap(Y, DrawY, m.displayY, h);

    if ((st.party.movesDuringEvents || !EventRunning()) && MoveType == 1 && IdleFrames > 20 * Frequency * Frequency) {
      StepForcedRoute(*this);
    }
    if (ForcedRouteActive) StepForcedRoute(*this);

    if (PixelMoveSumX != 0 || PixelMoveSumY != 0) {
      const int32_t ox = PixelOffsetX >= 1 ? 1 : 0, oy = PixelOffsetY >= 1 ? 1 : 0;
      const int sx = (PixelMoveSumX > 0) - (PixelMoveSumX < 0), sy = (PixelMoveSumY > 0) - (PixelMoveSumY < 0);
      // Moving left from X = 10 gives 9, or 10 while the pixel offset is at least 1; an axis
      // without movement keeps its own coordinate.
      const int32_t px = sx > 0 ? X + 1 : sx < 0 ? X + ox - 1 : X;
      const int32_t py = sy > 0 ? Y + 1 : sy < 0 ? Y + oy - 1 : Y;
      // Keypad code of the pixel move's direction.
      const int d = 5 + sx - 3 * sy;
      StartEventsAt(px, py, d);
      FaceAngle(PixelMoveSumX, PixelMoveSumY);
    }

    if (!IsMoving() || CrossedHalfTile) {
      // A hero who simply stands is tested for event touch alone, so a hero-touch event does not
      // start again in every frame spent on it. Arriving or crossing a half tile tests both touch
      // triggers.
      if (!m0 && !MovedByInput && !CrossedHalfTile) {
        StartEventsOnHeroTile(StartMask{false, false, false, false, true});
      } else {
        MovedByInput = 0;
        StartEventsOnHeroTile(kTouchTriggers);
      }
    }
    // Cleared at the end, as the scans above still need this frame's record.
    PixelMoved = CrossedHalfTile = 0;
    PixelMoveSumX = PixelMoveSumY = 0;
    PixelShiftX = PixelShiftY = 0;
  }

  // keysFree dates from the start of the frame, but the scans use the position after the motion
  // half.
  if (halves.keys && keysFree && in.confirmPressed && in.allowConfirm) {
    const StartMask confirm{true, false, false, false, false};
    StartEventsOnHeroTile(confirm);
    // Runs even if the hero's own tile had a match, so one press can request events on the tile
    // and one in front.
    StartEventsInFrontOfHero(confirm);
  }
}

bool StartEventsOnHeroTile(const StartMask& mask) {
  if (EventRunning()) return false;
  const Game_Player& p = g_Player;
  const int32_t h = p.HalfTileCollision ? 1 : 0;
  StartMask near = mask, wide{};
  // Splits the mask in two because the triggers need boxes of different width. With the hero at X
  // = 10 and no range, trigger 4 matches columns 9 to 11 and the others only 10.
  near[4] = false;
  wide[4] = mask[4];
  const auto box = [&](int32_t reach) {
    return [&, reach](const HeroStartTarget& e) {
      return ScanBox{p.Y - e.touchY - h, p.Y + e.touchY, p.Y + e.touchY + 1, p.X - e.touchX - reach,
                     p.X + e.touchX + reach};
    };
  };
  // Trigger 4 reaches one half tile further on each side than the others.
  const bool a = ScanEvents(Acceptance{near, false}, box(0), false);
  const bool b = ScanEvents(Acceptance{wide, false}, box(1), false);
  // Both scans are stored first; joining the calls directly with || would skip the second after a
  // match in the first.
  return a || b;
}

bool StartEventsAt(int32_t x, int32_t y, int d) {
  if (EventRunning()) return false;
  const Game_Player& p = g_Player;
  const int32_t h = p.HalfTileCollision ? 1 : 0;
  // Sideways movement with a vertical pixel offset reaches into the next row as well, and r does
  // the same for columns. WalkByInput passes direction 0 and gets neither.
  const int32_t q = (d == 4 || d == 6) && p.PixelOffsetY > 0 ? 1 : 0;
  const int32_t r = (d == 2 || d == 8) && p.PixelOffsetX > 0 ? 1 : 0;
  // Requests a start for each match, not just the first, and only for events on cells the hero
  // cannot share.
  return ScanEvents(
      Acceptance{kTouchTriggers, true},
      [&](const HeroStartTarget& e) {
        return ScanBox{y - e.touchY - h, y + e.touchY + q, y + e.touchY + 1 + q, x - e.touchX - 1, x + e.touchX + 1 + r};
      },
      false);
}

bool StartEventsInFrontOfHero(const StartMask& mask) {
  if (EventRunning()) return false;
  const Game_Player& p = g_Player;
  const MapState& m = g_MapState;
  const int d = p.Direction, s = p.StepSize;
  const bool left = d == 1 || d == 4 || d == 7, right = d == 3 || d == 6 || d == 9;
  const bool down = d >= 1 && d <= 3, up = d >= 7 && d <= 9;
  int32_t tx = p.X + (right ? s : left ? -s : 0);
  // Facing up with half-tile collision, the hero looks two half tiles ahead even when StepSize is
  // 1.
  int32_t ty = down ? p.Y + s : up ? p.Y - (p.HalfTileCollision ? 2 : s) : p.Y;
  if (left && p.PixelOffsetX >= 1) tx += 1;
  if (d >= 7 && p.PixelOffsetY >= 1) ty += 1;
  // Brings a target past the edge round to the far side, where the event is filed: on a map 20
  // tiles wide, X = 39 facing right with a step of 2 gives 41, which becomes 1.
  if (m.loopX) tx = Wrap(tx, int64_t{2} * m.Width());
  if (m.loopY) ty = Wrap(ty, int64_t{2} * m.Height());
  // Looking sideways, a hero with half-tile collision also searches the row above.
  const int32_t v = (d >= 4 && d <= 6 && p.HalfTileCollision) ? 1 : 0;
  const int32_t qy = (d == 4 || d == 6) && p.PixelOffsetY >= 1 ? 1 : 0;
  const int32_t qx = (d == 2 || d == 8) && p.PixelOffsetX >= 1 ? 1 : 0;
  if (ScanInFront(mask, tx, ty, v, qx, qy)) return true;
  // Across a counter the event one tile further is the one spoken to.
  if (!m.IsCounterAt(tx, ty)) return false;
  // The extra distance is 2 half tiles whatever the StepSize, and it follows the facing on both
  // axes.
  const int32_t tx2 = tx + (right ? 2 : left ? -2 : 0);
  const int32_t ty2 = ty + (down ? 2 : up ? -2 : 0);
  return ScanInFront(mask, tx2, ty2, 0, 0, 0);
}

// The followers are not part of this build yet: they stand still.

namespace {

// The hero's part: the hero as a character, its followers, then the trails
// the followers walk on.
template <typename S, typename Player>
bool PlayerFields(S& s, Player& p) {
  // S::kReading selects the branch at compile time, and the field calls outside the branches serve
  // both directions. The explicit Game_Character:: matters: the hero's own ReadSave would lead
  // straight back into this function.
  if constexpr (S::kReading) {
    if (!p.Game_Character::ReadSave(s)) return false;
  } else {
    p.Game_Character::WriteSave(s.Stream());
  }
  int32_t count = static_cast<int32_t>(p.Followers.size());
  if (!s.Count(count, kMinCharacterRecordBytes)) return false;
  if constexpr (S::kReading) {
    const size_t kept = p.Followers.size();
    p.Followers.resize(static_cast<size_t>(count));
    // Followers beyond the existing ones are set up before their records are read. With 5 present
    // and 7 in the save, the new ones start with ids -8 and -9.
    for (size_t i = kept; i < p.Followers.size(); ++i) p.Followers[i] = MakeFollower(static_cast<int>(i));
    for (Game_Character& f : p.Followers) {
      // A failed read returns at once and leaves the hero partly filled, so the caller must not go
      // on with it.
      if (!f.ReadSave(s)) return false;
    }
  } else {
    for (const Game_Character& f : p.Followers) f.WriteSave(s.Stream());
  }
  if (!s.U8(p.FollowInStep) || !s.U8(p.StepRecorded)) return false;
  int32_t n = static_cast<int32_t>(p.StepTrail.size());
  if (!s.Count(n, 4)) return false;
  // The trail gets its size before the loop, which then fills the entries in place; when writing,
  // the same loop passes them out.
  if constexpr (S::kReading) p.StepTrail.assign(static_cast<size_t>(n), 0);
  for (auto& v : p.StepTrail) {
    if (!s.I32(v)) return false;
  }
  // Older saves end here, and the read leaves the pixel trails as they were.
  if (!s.From(kPixelTrailFromVersion)) return true;
  // Entries are stored in pairs of two 4-byte values, so the shorter trail sets the count and
  // neither index can run past its end.
  n = static_cast<int32_t>(std::min(p.PixelTrailX.size(), p.PixelTrailY.size()));
  if (!s.Count(n, 8)) return false;
  if constexpr (S::kReading) {
    p.PixelTrailX.assign(static_cast<size_t>(n), 0);
    p.PixelTrailY.assign(static_cast<size_t>(n), 0);
  }
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    if (!s.I32(p.PixelTrailX[i]) || !s.I32(p.PixelTrailY[i])) return false;
  }
  return true;
}

}  // namespace

void Game_Player::WriteSave(SaveWriter& out) const {
  SaveFieldWriter s(out);
  // Here *this is const, so the template is built for a const Game_Player, and the resizing code
  // is left out because the writer is not reading.
  PlayerFields(s, *this);
}

bool Game_Player::ReadSave(SaveReader& in) {
  SaveFieldReader s(in);
  return ReadSave(s);
}

// Lets a caller that already holds a field reader read the hero from its current place; the
// SaveReader overload above ends here too.
bool Game_Player::ReadSave(SaveFieldReader& s) { return PlayerFields(s, *this); }

}  // namespace narv

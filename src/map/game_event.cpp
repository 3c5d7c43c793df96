/*
 * Runs a map event from page choice to movement. Refresh finds the page whose conditions hold, and
 * ApplyPage copies its looks and route into the live character. Update then advances that
 * character each frame, and its late steps rely on the earlier ones: the wrap comes before the
 * cell index and the start checks, which need the final position. Ordinary starts are only noted
 * in StartRequested, while a parallel page's commands run directly inside Update. Steps pass
 * through StepWithTouch, so a touch is tested before the position changes. The adapter at the end
 * shows the same events to the hero's scans.
 */
#include "map/game_event.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "data/basic_data.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "interpreter/variable_store.h"
#include "map/compound_moves.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "map/move_route.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {
// Page flags (option byte 4 of the page's route).
enum PageFlag : uint8_t {
  kFlagStepping = 0x01,
  kFlagWalking = 0x02,
  kFlagDirectionFix = 0x04,
  kFlagThrough = 0x08,
  kFlagAlwaysOnTop = 0x10,
  kFlagHalfTile = 0x20,
  kFlagPlaceHigher = 0x40,
  kFlagPlaceLeft = 0x80,
};
enum MoveTypeCode : int16_t { kMoveNone = 0, kMoveCustom = 1, kMoveRandom = 2, kMoveApproach = 3 };
constexpr int kLooksCompareVersion = 317;  // from here on the page's looks are compared with the live ones
constexpr int32_t kApproachDistance = 20;  // half tiles; farther, an approaching event wanders

bool MainInterpreterIdle() { return !g_MainInterpreter.Running(); }

// The basic data's step setting: 1 whole-tile steps.
int StepSetting() { return g_BasicData.Option(kOptionWholeTileSteps); }
}  // namespace

Game_Event::Game_Event(int32_t mapId, MapEvent def) : Definition(std::move(def)) {
  (void)mapId;
  Id = Definition.id;
  Erased = 0;
  StartRequested = 0;
  // An event whose conditions all fail keeps this value: ActivePage and AppliedPage both start at
  // -1, so the Refresh below returns before applying anything.
  Through = 1;
  SetPosition(Definition.x, Definition.y, 0);
  // The placement flags of the first page shift the event by half a tile
  // before any page is chosen, as the editor showed it.
  if (!Definition.pages.empty()) {
    const uint8_t flags = Definition.pages[0].route.optionBits;
    const int32_t tile = g_RunSettings.tileSize;
    if (flags & kFlagPlaceHigher) {
      // Positions count half tiles, and a half tile is 2 * tile drawn units. A definition row of 5
      // gives Y = 9, and with a tile size of 16 DrawY = 9 * 16 * 2 = 288.
      Y = 2 * Definition.y - 1;
      DrawY = Y * tile * 2;
    }
    if (flags & kFlagPlaceLeft) {
      X = 2 * Definition.x - 1;
      DrawX = X * tile * 2;
    }
  }
  // Has to come last, because the touch check of a newly chosen page reads X and Y and must see
  // the half-tile shift.
  Refresh(0);
}

int32_t Game_Event::RangeX() const {
  if (ActivePage < 0 || static_cast<size_t>(ActivePage) >= Definition.pages.size()) return 0;
  // The range belongs to ActivePage and not to AppliedPage, so a refresh that only renews the
  // looks does not change it. Fewer than three extra bytes mean no range.
  const std::vector<uint8_t>& b = Definition.pages[static_cast<size_t>(ActivePage)].extraBytes;
  return b.size() >= 3 ? b[1] : 0;
}

int32_t Game_Event::RangeY() const {
  if (ActivePage < 0 || static_cast<size_t>(ActivePage) >= Definition.pages.size()) return 0;
  const std::vector<uint8_t>& b = Definition.pages[static_cast<size_t>(ActivePage)].extraBytes;
  return b.size() >= 3 ? b[2] : 0;
}

// Tests the hero against a box around (x, y). With both ranges 0 and a hero with half-tile
// collision, rows y - 1 to y + 1 match; strictY with the event's own half-tile collision cuts that
// to y - 1 to y. Columns reach one half tile further than the range on both sides.
bool Game_Event::HeroWithinRange(int32_t x, int32_t y, bool strictY) const {
  const Game_Player& hero = g_Player;
  const int32_t rx = RangeX(), ry = RangeY();
  const int32_t h = hero.HalfTileCollision ? 1 : 0;
  const int32_t below = strictY && HalfTileCollision ? 0 : h;
  const bool rows = hero.Y >= y - ry - h && hero.Y - below <= y + ry;
  const bool columns = hero.X >= x - rx - 1 && hero.X <= x + rx + 1;
  return rows && columns;
}

// A visible event that blocks is refused before the map is asked. CheckAutoStart wants true from
// this test and CheckTouchAfterMove wants false, so the two split the event-touch cases between
// them.
bool Game_Event::CanHeroShareCell() const {
  const bool invisible = TileGraphic == -1 && ChipFileName.empty();
  if (!invisible && !Through) return false;
  return g_MapState.CanPass(X, Y, 0, StepSetting() + 1, false);
}

void Game_Event::Refresh(int mode) {
  int32_t p = -1;
  // An erased event skips the search and keeps p = -1, so it is treated like one with no matching
  // page.
  if (!Erased) {
    for (int32_t i = static_cast<int32_t>(Definition.pages.size()) - 1; i >= 0; --i) {
      if (Definition.pages[static_cast<size_t>(i)].CheckConditions(Id)) {
        p = i;
        break;
      }
    }
  }
  // Both indexes must match. After a refresh with another mode AppliedPage can be 2 while
  // ActivePage is still 1; if page 1 then holds again, its looks have to be put back although no
  // page switch takes place.
  if (p == ActivePage && p == AppliedPage) return;

  bool switched = false;
  if (mode == 0 && p != ActivePage) {
    ActivePage = p;
    // A request made by the page before must not start the commands of the new one.
    StartRequested = 0;
    if (p < 0) {
      AppliedPage = -1;
      ApplyPage(-1);
      Trigger = kTriggerConfirm;
      // With no commands Startable is false, so later start checks cannot request this event.
      Commands.clear();
      Interpreters.clear();
      return;
    }
    Page = Definition.pages[static_cast<size_t>(p)];
    switched = true;
  }
  if (p != AppliedPage) {
    AppliedPage = p;
    ApplyPage(p);
  }
  // When only the looks were renewed, the trigger, the commands and a parallel interpreter in
  // mid-run carry on untouched.
  if (!switched) return;

  Trigger = Page.trigger;
  Commands = Page.commands;
  Interpreters.clear();
  if (Trigger == kTriggerParallel) {
    // Only prepared here. Update hands over the commands once it finds this interpreter not
    // running.
    EventInterpreter& in = Interpreters.emplace_back();
    in.isMain = 0;
    in.parallelRun = 1;
    in.Clear();
  } else if (Trigger == kTriggerEventTouch) {
    // A page that becomes active with the hero already in range asks for its start at once, under
    // the same conditions as the check in CheckAutoStart.
    if (MainInterpreterIdle() && HeroWithinRange(X, Y, true) && JumpFramesLeft <= 0 && CanHeroShareCell() &&
        Startable()) {
      StartRequested = 1;
    }
  } else if (Trigger == kTriggerAutoStart) {
    if (Startable()) StartRequested = 1;
  }
}

void Game_Event::ApplyPage(int32_t p) {
  if (p < 0) {
    TileGraphic = -1;
    SetGraphic("");
    SetOverlayChip("", 1);
    Through = 1;
    MoveType = kMoveNone;
    return;
  }
  // Read from Definition rather than Page, because a refresh with a mode other than 0 applies a
  // page that Page does not hold.
  const EventPage& page = Definition.pages[static_cast<size_t>(p)];
  const uint8_t flags = page.route.optionBits;
  TileGraphic = page.tileGraphic;
  // A restart after a load keeps the looks the save restored.
  if (!g_RefreshKeepsEventSettings) {
    SetGraphic(page.graphicFile);
    WalkingAnimation = (flags & kFlagWalking) ? 1 : 0;
    SteppingAnimation = (flags & kFlagStepping) ? 1 : 0;
    Opacity = page.opacity;
    BlendMode = page.blendMode;
    MoveType = page.route.moveType;
    Speed = page.route.moveSpeed;
    Frequency = page.route.moveFrequency;
    AnimationSpeed = page.route.animationSpeed;
  }
  const bool compareLive = g_BasicData.DataVersion() >= kLooksCompareVersion;
  // Older data compares with the direction last set by a page, newer data with the live one. Say a
  // page set 2, the event turned to 6 and the next page asks for 2 again: at version 316 the event
  // stays at 6, at 317 it turns back to 2.
  if ((compareLive ? Direction : PageDirection) != page.direction) {
    Direction = PageDirection = page.direction;
    FacingBeforeEvent = 0;
  }
  if ((compareLive ? Pattern : BasePattern) != page.pattern) BasePattern = Pattern = page.pattern;
  // A forced route in progress must not be overwritten, so the page's route goes to the saved slot
  // and will begin at its first command.
  if (ForcedRouteActive) {
    SavedRoute = page.route;
    SavedRouteIndex = 0;
  } else {
    Route = page.route;
    RouteIndex = 0;
  }
  // Applying a page cancels a running fade. Startable and Update both take -1 in EraseFrames as no
  // fade.
  EraseFramesLeft = EraseFrames = -1;
  HalfTileCollision = (flags & kFlagHalfTile) ? 1 : 0;
  DirectionFix = (flags & kFlagDirectionFix) ? 1 : 0;
  Through = (flags & kFlagThrough) ? 1 : 0;
  AlwaysOnTop = (flags & kFlagAlwaysOnTop) ? 1 : 0;
  ExtraBytes = page.extraBytes;
  // Counted in half tiles: 2 is a whole tile.
  StepSize = StepSetting() == 1 ? 2 : 1;
}

void Game_Event::CheckAutoStart() {
  if (Trigger == kTriggerEventTouch && MainInterpreterIdle()) {
    if (HeroWithinRange(X, Y, true) && JumpFramesLeft <= 0 && CanHeroShareCell() && Startable()) StartRequested = 1;
  }
  // Unlike the touch branch above, this one does not wait for the main interpreter to be idle.
  if (Trigger == kTriggerAutoStart && Startable()) StartRequested = 1;
}

void Game_Event::CheckTouchAfterMove(int32_t x, int32_t y) {
  if (!MainInterpreterIdle()) return;
  // The ranges are those of the event listed under this id.
  const Game_Event* found = g_MapState.FindEvent(Id);
  if (found == nullptr) return;
  const Game_Event& listed = *found;
  const Game_Player& hero = g_Player;
  const int32_t rx = listed.RangeX(), ry = listed.RangeY();
  const int32_t h = hero.HalfTileCollision ? 1 : 0;
  // The same box as HeroWithinRange without strictY, but with the listed event's ranges. For a
  // target x of 12 and range 0, a hero at 11 to 13 is within the columns.
  const bool within = hero.Y >= y - ry - h && hero.Y - h <= y + ry && hero.X >= x - rx - 1 && hero.X <= x + rx + 1;
  // CanHeroShareCell looks at the cell the event stands on now, not at (x, y).
  if (Trigger == kTriggerEventTouch && within && JumpFramesLeft <= 0 && !CanHeroShareCell() && Startable()) {
    StartRequested = 1;
  }
}

void Game_Event::PositionChanged() { g_MapState.NoteEventMoved(*this); }

// ---- Steps ------------------------------------------------------------------

void Game_Event::StepWithTouch(int d, bool faceFirst) {
  const int32_t s = StepSize;
  // Y grows downward. Direction 9 with a StepSize of 2 gives dx = 2 and dy = -2.
  const int32_t dx = (d == 3 || d == 6 || d == 9) ? s : (d == 1 || d == 4 || d == 7) ? -s : 0;
  const int32_t dy = (d == 1 || d == 2 || d == 3) ? s : (d == 7 || d == 8 || d == 9) ? -s : 0;
  const bool blocked = !CanMove(X, Y, d);
  // Comes before the step, while X and Y still name the old cell. A free step of an event without
  // a range skips the check.
  if (blocked || RangeX() != 0 || RangeY() != 0) CheckTouchAfterMove(X + dx, Y + dy);
  switch (d) {
    // The explicit Game_Character:: calls the base step. A plain call would reach the override,
    // which leads back here without end.
    case 1: Game_Character::StepDownLeft(faceFirst); break;
    case 2: Game_Character::StepDown(faceFirst); break;
    case 3: Game_Character::StepDownRight(faceFirst); break;
    case 4: Game_Character::StepLeft(faceFirst); break;
    case 6: Game_Character::StepRight(faceFirst); break;
    case 7: Game_Character::StepUpLeft(faceFirst); break;
    case 8: Game_Character::StepUp(faceFirst); break;
    case 9: Game_Character::StepUpRight(faceFirst); break;
    default: break;
  }
}

void Game_Event::StepInDirection(int d, bool faceFirst) {
  // Directions outside the keypad codes and the centre 5 are dropped here, so callers may pass 0
  // for no step.
  if (d >= 1 && d <= 9 && d != 5) StepWithTouch(d, faceFirst);
}

void Game_Event::StepDown(bool faceFirst) { StepWithTouch(2, faceFirst); }
void Game_Event::StepLeft(bool faceFirst) { StepWithTouch(4, faceFirst); }
void Game_Event::StepRight(bool faceFirst) { StepWithTouch(6, faceFirst); }
void Game_Event::StepUp(bool faceFirst) { StepWithTouch(8, faceFirst); }
void Game_Event::StepDownLeft(bool faceFirst) { StepWithTouch(1, faceFirst); }
void Game_Event::StepDownRight(bool faceFirst) { StepWithTouch(3, faceFirst); }
void Game_Event::StepUpLeft(bool faceFirst) { StepWithTouch(7, faceFirst); }
void Game_Event::StepUpRight(bool faceFirst) { StepWithTouch(9, faceFirst); }

namespace {
void EventStep(Game_Character& c, int d, bool faceFirst) {
  // The cast holds only for a real Game_Event. StepRandomWith and StepTowardHeroWith are given
  // *this together with this function, which meets that.
  static_cast<Game_Event&>(c).StepInDirection(d, faceFirst);
}
}  // namespace

void Game_Event::StepRandom() { StepRandomWith(*this, &EventStep); }
void Game_Event::StepTowardHero() { StepTowardHeroWith(*this, &EventStep); }
void Game_Event::StepForward() { EventStep(*this, Direction == 5 ? 0 : Direction, false); }
// While a forced route runs, the page route is kept aside and waits.
void Game_Event::StepCustomRoute() {
  if (!ForcedRouteActive) RunRouteStep(*this, RouteKind::kPage);
}

// ---- The frame ----------------------------------------------------------------

void Game_Event::Update() {
  // 1. The erase fade; at its end the event has no page.
  if (EraseFrames != -1 && !Erased) {
    if (EraseFramesLeft <= 0) {
      // Erased must be set before Refresh, since that flag is what makes Refresh drop the page.
      Erased = 1;
      Refresh(0);
    } else {
      EraseFramesLeft -= g_RunSettings.frameStep;
      // A fade length of 0 would divide by zero. With a start opacity of 200, 20 frames in all and
      // 5 left, the opacity becomes 200 * 5 / 20 = 50.
      const int32_t length = EraseFrames == 0 ? 1 : EraseFrames;
      const int64_t o = int64_t{EraseStartOpacity} * std::max(0, EraseFramesLeft) / length;
      Opacity = static_cast<int16_t>(std::clamp<int64_t>(o, 0, 255));
    }
  }

  // 2. Motion, jumps, animation and a forced route.
  Game_Character::Update();

  // 3. The move type's own moves, paused while an event runs unless moves
  // during events are allowed.
  if (g_SystemState.party.movesDuringEvents || MainInterpreterIdle()) {
    // The wait grows with the square: a Frequency of 3 needs more than 180 idle frames, 0 needs
    // just more than none. The 64-bit product cannot overflow.
    const int64_t interval = int64_t{Frequency} * Frequency * 20;
    if (IdleFrames > interval) {
      switch (MoveType) {
        case kMoveCustom: StepCustomRoute(); break;
        case kMoveRandom: {
          const int32_t r = NextRandomValue() % 6;
          if (r <= 3) {
            StepRandom();
          } else if (r == 4) {
            StepForward();
          } else {
            // The last of the six outcomes takes no step; restarting the count makes the event
            // stand for another interval.
            IdleFrames = 0;
          }
          break;
        }
        case kMoveApproach: {
          const int32_t dx = ShortestDelta(X - g_Player.X, g_MapState.loopX, 2 * g_MapState.Width());
          const int32_t dy = ShortestDelta(Y - g_Player.Y, g_MapState.loopY, 2 * g_MapState.Height());
          // On a looping axis the distance may run across the edge. Distances of 12 and 7 sum to
          // 19 and the event approaches; 12 and 8 reach 20 and it wanders.
          if (int64_t{std::abs(dx)} + std::abs(dy) < kApproachDistance) {
            const int32_t r = NextRandomValue() % 6;
            if (r <= 3) {
              StepTowardHero();
            } else if (r == 4) {
              StepRandom();
            } else {
              StepForward();
            }
          } else {
            StepRandom();
          }
          break;
        }
        default: break;
      }
    }
  }

  // 4. A diagonal pixel move touches the diagonal neighbour.
  if (PixelMoveSumX != 0 && PixelMoveSumY != 0) {
    // Going right the target is X + 1. Going left it is X - 1, but X itself while the pixel offset
    // is 1 or more: from X = 10 that is 9 without an offset and 10 with one.
    const int32_t tx = PixelMoveSumX > 0 ? X + 1 : X - 1 + (PixelOffsetX >= 1 ? 1 : 0);
    const int32_t ty = PixelMoveSumY > 0 ? Y + 1 : Y - 1 + (PixelOffsetY >= 1 ? 1 : 0);
    CheckTouchAfterMove(tx, ty);
  }

  // 5. Looping maps: the position wraps while the drawn position moves
  // along, so the motion on screen goes on without a jump.
  const int64_t tile = g_RunSettings.tileSize;
  if (g_MapState.loopX) {
    const int32_t w = g_MapState.Width();
    const int64_t draw = int64_t{X} * tile * 2;
    if (w > 0 && ((X < 0 && DrawX >= draw) || (X >= 2 * w && DrawX <= draw))) {
      // These loops end because the test above requires w > 0; a width of 0 would leave X
      // unchanged forever.
      while (X >= 2 * w) {
        X -= 2 * w;
        DrawX = static_cast<int32_t>(DrawX - int64_t{w} * tile * 4);
      }
      while (X < 0) {
        X += 2 * w;
        // One map width is 2 * w half tiles, or w * tile * 4 drawn units. With w = 20 and tile =
        // 16, X = -1 becomes 39 and a DrawX of -32 becomes 1248, which is again 39 * 32.
        DrawX = static_cast<int32_t>(DrawX + int64_t{w} * tile * 4);
      }
    }
  }
  if (g_MapState.loopY) {
    const int32_t h = g_MapState.Height();
    const int64_t draw = int64_t{Y} * tile * 2;
    if (h > 0 && ((Y < 0 && DrawY <= draw) || (Y >= 2 * h && DrawY >= draw))) {
      while (Y >= 2 * h) {
        Y -= 2 * h;
        // At the lower edge with h = 15 and tile = 16, Y = 30 becomes 0 and a DrawY of 960 loses
        // 15 * 16 * 4 = 960.
        DrawY = static_cast<int32_t>(DrawY - int64_t{h} * tile * 4);
      }
      while (Y < 0) {
        Y += 2 * h;
        DrawY = static_cast<int32_t>(DrawY + int64_t{h} * tile * 4);
      }
    }
  }

  // Follows the wrap so that the index files the event under its wrapped cell.
  PositionChanged();

  // 6. Auto-start and event-touch pages.
  CheckAutoStart();

  // 7. A parallel page runs its commands, again from the top once they
  // finished; it pauses while the event fades out.
  if (!Interpreters.empty() && EraseFrames == -1) {
    EventInterpreter& in = Interpreters.front();
    if (!in.Running()) {
      in.Clear();
      in.selfMapId = g_MapState.currentMapId;
      in.mapEventId = Definition.id;
      in.commonEventId = -1;
      // The page's commands do not change while its interpreter lives (a
      // page switch replaces it), so the copy made at the first run serves
      // every later one.
      if (in.ownCommands.empty()) {
        in.StartOwnCommands(Commands);
      } else {
        // Rewinds to the first command without copying the list again. The first 50 branch slots
        // are zeroed so that nothing from the last pass is left in them, and the container must
        // hold at least that many.
        in.commands = &in.ownCommands;
        in.listCommonEvent = -1;
        in.line = 0;
        std::fill(in.branchSlots.begin(), in.branchSlots.begin() + 50, 0);
      }
    }
    in.RunFrame();
    // A game loaded by the page replaced the map's events, this one with them.
    if (CurrentInterpreterShellHost().GameJustLoaded()) return;
  }

  // 8. The per-frame pixel-move record starts over.
  PixelMoved = CrossedHalfTile = 0;
  // Step 4 reads these sums, so they can be cleared only after it.
  PixelMoveSumX = PixelMoveSumY = 0;
  PixelShiftX = PixelShiftY = 0;
}

}  // namespace narv

namespace narv {
// ---- The hero's start scans --------------------------------------------------

namespace {
// The map's events as the hero's scans see them.
class MapEventStarts final : public HeroEventStarts {
 public:
  size_t EventCount() const override { return g_MapState.events.size(); }
  // Returns a copy of the values, so a scan's tests on it are not affected by later changes to the
  // event.
  HeroStartTarget Target(size_t i) const override {
    const Game_Event& e = g_MapState.events[i];
    HeroStartTarget t;
    t.trigger = e.Trigger;
    t.x = e.X;
    t.y = e.Y;
    t.touchX = e.RangeX();
    t.touchY = e.RangeY();
    t.halfTileCollision = e.HalfTileCollision != 0;
    t.jumpFramesLeft = e.JumpFramesLeft;
    return t;
  }
  bool CanHeroShareCell(size_t i) const override { return g_MapState.events[i].CanHeroShareCell(); }
  void Start(size_t i) override {
    Game_Event& e = g_MapState.events[i];
    // An event without commands or in its erase fade ignores the request.
    if (e.Startable()) e.StartRequested = 1;
  }
};

MapEventStarts g_MapEventStarts;
// The comma expression installs the adapter during static initialization. The pointer it replaces
// starts from a constant address and is set before any such code runs, so it cannot overwrite this
// installation afterwards.
const bool g_StartsInstalled = (SetHeroEventStarts(&g_MapEventStarts), true);
}  // namespace

}  // namespace narv

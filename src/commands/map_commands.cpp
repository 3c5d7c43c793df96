// Commands on the map and its characters: transfer, erase, move routes,
// moves during events, tiles, the party, shaking and scrolling.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_report.h"
#include "data/database.h"
#include "data/tile_set.h"
#include "commands/command_operands.h"
#include "commands/families.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "interpreter/interpreter_host.h"
#include "map/map_host.h"
#include "map/compound_moves.h"
#include "map/map_characters.h"
#include "map/map_settings.h"
#include "map/map_state.h"
#include "map/move_route.h"
#include "screen/transitions.h"
#include "state/game_state.h"
#include "state/run_requests.h"
#include "state/run_settings.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// ---- Transfer -----------------------------------------------------------------

constexpr int32_t kTransferHero = -1;        // as stored: the hero, to any map
constexpr int32_t kTransferThisEvent = -2;   // as stored: the running map event
constexpr int32_t kTransferRegistered = -10001;
constexpr int32_t kNoCharacterBelow = -1000;  // a read reference from here down names nobody
constexpr int kRegisteredPositionType = 7;    // system database type of the registered positions
bool TransitionRunning() { return g_GameStateBlock.transition.TransitionActive != 0; }

// The transition that goes with a transfer starts from a capture of the
// screen: kind 1 plainly, kind 2 with the events waiting for it.
void TransitionStep(const EventCommand& c) {
  if (c.arguments.size() < 6) return;
  StartTransferTransition(g_GameStateBlock, (Arg(c, 5) >> 4) & 0xF);
}

bool TransferCharacter(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  const int32_t stored = Arg(c, 1);
  const int halfTiles = c.arguments.size() >= 6 ? (Arg(c, 5) & 1) : 0;
  bool hero = stored == kTransferHero;
  bool heroByValue = false;
  int32_t character = 0;  // the reference of an event or follower
  if (stored == kTransferThisEvent) {
    character = -1;
  } else if (stored != kTransferHero && stored != kTransferRegistered) {
    const int32_t v = in.ReadInt(stored);
    if (v <= kNoCharacterBelow) return true;
    if (v == -2) {
      hero = heroByValue = true;
    } else {
      character = v;
    }
  }

  const int32_t x = in.ReadInt(Arg(c, 2));
  const int32_t y = in.ReadInt(Arg(c, 3));
  if (!hero && stored != kTransferRegistered) {
    Game_Character* target =
        character == -1 ? (in.mapEventId == -1 ? nullptr : CurrentInterpreterMapHost().FindCharacter(in, in.mapEventId))
                        : CurrentInterpreterMapHost().FindCharacter(in, character);
    if (target == nullptr) return true;
    target->SetPosition(x, y, halfTiles);
    TransitionStep(c);
    return true;
  }

  if (g_GameStateBlock.transfer.pending || TransitionRunning()) return false;
  const auto held = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  if (hero) {
    const int32_t map = Arg(c, 4);
    const int32_t toMap = heroByValue || map == -1 ? g_MapState.currentMapId : in.ReadInt(map);
    const int64_t unit = 2 - halfTiles;
    g_GameStateBlock.transfer.Request(toMap, held(x * unit), held(y * unit));
  } else {
    const int32_t row = x;
    const auto field = [&](int f) { return in.ReadInt(g_SystemDb.GetInt(kRegisteredPositionType, row, f)); };
    const int32_t toMap = field(0);
    const int32_t toX = field(1);
    const int32_t toY = field(2);
    g_GameStateBlock.transfer.Request(toMap, held(int64_t{toX} * 2), held(int64_t{toY} * 2));
  }
  in.waitFrames = 1;
  TransitionStep(c);
  return true;
}

// ---- Erase event ------------------------------------------------------------

constexpr const char* kEraseCommonEvent =
    "【エラー】イベントの一時消去：コモンイベントを一時消去することはできません。";

void StartEraseFade(Game_Event& e, int32_t frames) {
  e.EraseFramesLeft = e.EraseFrames = frames;
  e.EraseStartOpacity = e.Opacity;
  if (frames == 0) e.Opacity = 0;
}

Game_Event* EventById(int32_t id) { return g_MapState.FindEvent(id); }

bool EraseEvent(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  const int32_t stored = Arg(c, 1);
  const int32_t frames = std::max(0, in.ReadInt(Arg(c, 2)));
  if (stored >= 0) {
    if (Game_Event* e = EventById(in.ReadInt(stored))) StartEraseFade(*e, frames);
    ++in.line;
    return false;
  }
  if (in.mapEventId == -1) {
    // Nothing here can be erased: the report comes once, and the event goes
    // on with its next command rather than trying again every frame.
    if (in.commonEventId >= 0) ReportError(true, LocalizeMessage(kEraseCommonEvent), FormatEventLocation(), "");
    ++in.line;
    return false;
  }
  if (in.selfMapId != g_MapState.currentMapId) {
    in.EndEvent();
    return false;
  }
  if (Game_Event* e = EventById(in.mapEventId)) StartEraseFade(*e, frames);
  const bool pickNext = in.isMain && in.callDepth == 0;
  in.EndEvent();
  // A waiting automatic event can start in the same frame.
  if (pickNext) in.PickAutoStartEvent();
  return false;
}

// ---- Move routes -------------------------------------------------------------

constexpr int kRouteResolveVersion = 230;  // from here on a route's operands are read when it is given

bool RunSetMoveRoute(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  Game_Character* target = in.FindCharacter(Arg(c, 1));
  if (target == nullptr) return true;
  if (target->Id >= 0) target->Refresh(1);
  MoveRoute route = c.moveRoutes.empty() ? MoveRoute() : c.moveRoutes[0];
  if (route.routeFlags & kRouteWaitForEnd) in.routeWaitCharacter = Arg(c, 1);
  if (g_BasicData.DataVersion() >= kRouteResolveVersion) {
    // The route's own references to "this event" name the character it is
    // given to; a variable the route writes stays a variable.
    const int32_t kept = in.mapEventId;
    in.mapEventId = target->Id;
    for (MoveCommand& m : route.commands) {
      const bool writes = m.code == 28 || m.code == 55;
      for (size_t i = writes ? 1 : 0; i < m.arguments.size(); ++i) m.arguments[i] = in.ReadInt(m.arguments[i]);
    }
    in.mapEventId = kept;
  }
  GiveForcedRoute(*target, std::move(route));
  return true;
}

// ---- Scroll screen -----------------------------------------------------------

enum ScrollMode { kScrollByOffset = 0, kScrollToHero = 1, kScrollLock = 2, kScrollUnlock = 3 };
constexpr int32_t kScrollWaitBit = 0x100, kScrollPixelsBit = 0x200;

// The display origin that centres the hero on one axis, held inside the map
// unless it loops.
int64_t HeroViewOrigin(int32_t hero, int32_t cameraOffset, int64_t screen, int64_t mapTiles, bool loops) {
  const int64_t s = g_RunSettings.tileSize;
  int64_t target = ((int64_t{hero} + 1) * s - screen - 2 * int64_t{cameraOffset}) * 2;
  if (!loops) {
    const int64_t bound = (mapTiles * s - screen) * 4;
    target = bound < 0 ? 0 : std::clamp<int64_t>(target, 0, bound);
  }
  return target;
}

bool ScrollScreen(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  const int32_t options = Arg(c, 1);
  const int mode = options & 0xF;
  const int speed = (options >> 4) & 0xF;
  const int64_t s = g_RunSettings.tileSize;
  MapState& m = g_MapState;
  switch (mode) {
    case kScrollByOffset: {
      const int64_t divisor = (options & kScrollPixelsBit) ? s : 1;
      const int64_t dx = int64_t{in.ReadInt(Arg(c, 2))} * s * 2 / divisor * 2;
      const int64_t dy = int64_t{in.ReadInt(Arg(c, 3))} * s * 2 / divisor * 2;
      m.StartScroll(dx, dy, speed);
      in.scrollWait = (options & kScrollWaitBit) ? 1 : 0;
      break;
    }
    case kScrollToHero: {
      const int scale = g_RunSettings.screenScale;
      const int64_t tx = HeroViewOrigin(g_Player.X, g_SystemState.mapView.cameraOffsetX,
                                        g_RunSettings.screenWidth / scale, m.Width(), m.loopX);
      const int64_t ty = HeroViewOrigin(g_Player.Y, g_SystemState.mapView.cameraOffsetY,
                                        g_RunSettings.screenHeight / scale, m.Height(), m.loopY);
      m.StartScroll(tx - m.displayX, ty - m.displayY, speed);
      in.scrollWait = (options & kScrollWaitBit) ? 1 : 0;
      break;
    }
    case kScrollLock: LockMapScroll(true); break;
    case kScrollUnlock: LockMapScroll(false); break;
    default: break;
  }
  return true;
}

// ---- Moves during events, tiles and the shake -----------------------------------

bool AllowMovesDuringEvents(EventInterpreter&) {
  SetMovesDuringEvents(true);
  return true;
}
bool StopMovesDuringEvents(EventInterpreter&) {
  SetMovesDuringEvents(false);
  return true;
}

constexpr int32_t kResetChips = -1'000'000;
constexpr int32_t kLiteralChipBelow = 1'000'000;
// Before this data version, and in games whose texts are not UTF-8, a chip
// read from a variable counts the autotile slots as 16.
constexpr int kWideAutotileVersion = 230;

// One tile's attribute word, or the whole table back to the loaded one.
bool SetChip(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  MapState& m = g_MapState;
  const int32_t stored = Arg(c, 1);
  if (stored == kResetChips) {
    m.tileAttributes = m.loadedTileAttributes;
  } else {
    int64_t chip = in.ReadInt(stored);
    if (stored < kLiteralChipBelow) {
      chip = ConvertTileChipNumber(static_cast<int>(chip));
    } else if ((g_BasicData.DataVersion() < kWideAutotileVersion || g_BasicData.textIsUtf8 == 0) && chip >= 16) {
      chip += 16;
    }
    if (g_SystemState.mapView.tileImageMode == 1) chip += 1;
    if (chip >= 0 && static_cast<uint64_t>(chip) < m.tileAttributes.size()) {
      m.tileAttributes[static_cast<size_t>(chip)] = Arg(c, 2);
    }
  }
  RequestTileRefresh();
  return true;
}

// The map is drawn from another tile set from now on; a set the game does
// not have changes nothing.
bool ChangeTileset(EventInterpreter& in) {
  MapState& m = g_MapState;
  const int32_t t = in.ReadInt(Arg(*in.currentCommand, 1));
  if (t < 0 || static_cast<size_t>(t) >= m.tileSets.sets.size()) return true;
  m.UseTileSet(m.tileSets.sets[static_cast<size_t>(t)]);
  // The tile drawer sees the new base image by its name and, when tiles are
  // drawn from the images, loads them again on the refresh.
  RequestTileRefresh();
  return true;
}

constexpr int32_t kShakeModeMask = 0xF00;
enum ShakeMode : int32_t { kShakeVertical = 0, kShakeHorizontal = 0x100, kShakeStop = 0x200 };

bool ShakeScreen(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  const int32_t w = Arg(c, 1);
  MapState& m = g_MapState;
  switch (w & kShakeModeMask) {
    case kShakeVertical:
    case kShakeHorizontal: {
      const int32_t frames = Saturate32(int64_t{in.ReadInt(Arg(c, 2))} + 1);
      const int32_t strength = 1 << (w & 0xF), speed = 1 << ((w >> 4) & 0xF);
      const bool vertical = (w & kShakeModeMask) == kShakeVertical;
      (vertical ? m.shakeAmplitudeY : m.shakeAmplitudeX) = strength;
      (vertical ? m.shakeSpeedY : m.shakeSpeedX) = speed;
      (vertical ? m.shakeDirY : m.shakeDirX) = 1;
      (vertical ? m.shakeFramesY : m.shakeFramesX) = frames;
      break;
    }
    case kShakeStop: m.shakeFramesX = m.shakeFramesY = 0; break;
    default: break;
  }
  return true;
}

// ---- Map chips --------------------------------------------------------------

// One chip into a rectangle of a layer of the current map, the autotiles
// around it reshaped. A chip read from a variable is a tile index already.
bool OverwriteMapChips(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  const int32_t layer = in.ReadInt(Arg(c, 1));
  const int32_t x = in.ReadInt(Arg(c, 2)), y = in.ReadInt(Arg(c, 3));
  const int32_t width = in.ReadInt(Arg(c, 4)), height = in.ReadInt(Arg(c, 5));
  const int32_t stored = Arg(c, 6);
  int64_t chip = in.ReadInt(stored);
  if (stored < kLiteralChipBelow) {
    chip = ConvertTileChipNumber(static_cast<int>(chip));
  } else if ((g_BasicData.DataVersion() < kWideAutotileVersion || g_BasicData.textIsUtf8 == 0) && chip >= 16) {
    chip += 16;
  }
  if (layer < 1 || layer > 3) return true;
  if (!g_MapState.OverwriteChips(layer - 1, x, y, width, height, chip)) return true;
  if (g_SystemState.mapView.tileImageMode == 1) RequestTileRefresh();
  return true;
}

// ---- Party -------------------------------------------------------------------

constexpr int kPartyPlaces = 6;
enum PartyOperation { kEmptyPlace = 0, kInsertAt = 1, kSetPlace = 2, kRemoveByName = 3, kPartyWide = 4 };
enum PartyWide {
  kCompact = 0, kEmptyAll = 1, kGather = 2, kInStepOn = 3, kInStepOff = 4, kHide = 5, kShow = 6,
  kRemember = 7, kRestore = 8, kCopyHeroOn = 9, kCopyHeroOff = 10,
};
constexpr int32_t kNameFromVariable = 1 << 8;
constexpr const char* kPlaceTooLow = "キャラ操作エラー：「0」人目以下の値が指定されました";
constexpr const char* kPlaceTooLowDetail = "この指定は「1」人目以上でなければなりません";
constexpr const char* kPlaceTooHigh = "キャラ操作エラー：「7」人目以上の値が指定されました";
constexpr const char* kPlaceTooHighDetail = "この指定は「6」人目以下でなければなりません";

// Place 1 is the hero, places 2 to 6 the followers; null for a follower
// the hero does not have.
Game_Character* PartyPlace(int place) {
  if (place == 1) return &g_Player;
  const size_t k = static_cast<size_t>(place - 2);
  return place >= 2 && k < g_Player.Followers.size() ? &g_Player.Followers[k] : nullptr;
}
std::string PlaceGraphic(int place) {
  const Game_Character* c = PartyPlace(place);
  return c ? c->ChipFileName : std::string();
}
void SetPlaceGraphic(int place, std::string name) {
  if (Game_Character* c = PartyPlace(place)) c->SetGraphic(std::move(name));
}

bool ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  bool changed = false;
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
    changed = true;
  }
  return changed;
}

// A graphic name keeps single backslashes only: literal-backslash escapes
// and doubled backslashes fold into one, until none is left.
std::string PlainGraphicName(std::string name) {
  static const std::string kEscapedBackslash("\x01\x02\x01", 3);
  for (;;) {
    const bool escapes = ReplaceAll(name, kEscapedBackslash, "\\");
    const bool doubled = ReplaceAll(name, "\\\\", "\\");
    if (!escapes && !doubled) return name;
  }
}

std::string PartyGraphicName(EventInterpreter& in, const EventCommand& c) {
  if (!(Arg(c, 1) & kNameFromVariable)) return PlainGraphicName(Text(c, 0));
  std::string name = in.ReadString(Arg(c, 3));
  // A number variable may hold the ID of the string variable.
  if (name == "<<ERROR>>") name = in.ReadString(in.ReadInt(Arg(c, 3)));
  return PlainGraphicName(std::move(name));
}

void RunPartyWide(int operation) {
  Game_Player& hero = g_Player;
  const PartySettings& party = g_SystemState.party;
  switch (operation) {
    case kCompact: {
      std::vector<std::string> kept;
      for (int p = 1; p <= kPartyPlaces; ++p) {
        if (std::string g = PlaceGraphic(p); !g.empty()) kept.push_back(std::move(g));
      }
      if (kept.empty()) break;
      for (int p = 1; p <= kPartyPlaces; ++p) {
        const size_t k = static_cast<size_t>(p - 1);
        SetPlaceGraphic(p, k < kept.size() ? kept[k] : std::string());
      }
      break;
    }
    case kEmptyAll:
      for (int p = 1; p <= kPartyPlaces; ++p) SetPlaceGraphic(p, "");
      break;
    case kGather: hero.GatherFollowers(); break;
    case kInStepOn: hero.FollowInStep = 1; hero.InStepDirection = 0; break;
    case kInStepOff: hero.FollowInStep = 0; hero.InStepDirection = 0; break;
    case kHide:
    case kShow:
      for (int p = 1; p <= kPartyPlaces; ++p) {
        if (Game_Character* c = PartyPlace(p)) c->Opacity = operation == kHide ? 0 : 255;
      }
      break;
    case kRemember: {
      std::vector<std::string> graphics(static_cast<size_t>(kPartyPlaces));
      for (int p = 1; p <= kPartyPlaces; ++p) graphics[static_cast<size_t>(p - 1)] = PlaceGraphic(p);
      RememberPartyGraphics(std::move(graphics));
      break;
    }
    case kRestore:
      for (int p = 1; p <= kPartyPlaces; ++p) {
        const size_t k = static_cast<size_t>(p - 1);
        SetPlaceGraphic(p, k < party.rememberedPartyGraphics.size() ? party.rememberedPartyGraphics[k] : std::string());
      }
      break;
    case kCopyHeroOn: SetFollowersCopyHero(true); break;
    case kCopyHeroOff: SetFollowersCopyHero(false); break;
    default: break;
  }
}

bool OperateParty(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  // The followers take the party's shadow again, and their sprites load it.
  for (Game_Character& f : g_Player.Followers) {
    f.LoadedShadowNumber = -1;
    if (!f.ExtraBytes.empty()) f.ExtraBytes[0] = static_cast<uint8_t>(g_SystemState.party.partyShadowNumber);
  }
  const int32_t options = Arg(c, 1);
  const int operation = options & 0xF;
  int32_t place = 0;
  if (operation == kEmptyPlace || operation == kInsertAt || operation == kSetPlace) {
    place = in.ReadInt(Arg(c, 2));
    if (place < 1 || place > kPartyPlaces) {
      const bool low = place < 1;
      ReportError(true, LocalizeMessage(low ? kPlaceTooLow : kPlaceTooHigh),
                  LocalizeMessage(low ? kPlaceTooLowDetail : kPlaceTooHighDetail), FormatEventLocation());
      return true;
    }
  }
  std::string graphic;
  if (operation == kInsertAt || operation == kSetPlace || operation == kRemoveByName) graphic = PartyGraphicName(in, c);
  switch (operation) {
    case kEmptyPlace: SetPlaceGraphic(place, ""); break;
    case kInsertAt:
      for (int p = kPartyPlaces - 1; p >= place; --p) SetPlaceGraphic(p + 1, PlaceGraphic(p));
      SetPlaceGraphic(place, graphic);
      break;
    case kSetPlace: SetPlaceGraphic(place, graphic); break;
    case kRemoveByName:
      for (int p = 1; p <= kPartyPlaces; ++p) {
        if (PlaceGraphic(p) == graphic) SetPlaceGraphic(p, "");
      }
      break;
    case kPartyWide: RunPartyWide((options >> 4) & 0xF); break;
    default: break;
  }
  return true;
}

// ---- The runner's view of the map -----------------------------------------

Game_Character* FindMapCharacter(EventInterpreter&, int32_t reference) {
  if (reference == kHeroId) return &g_Player;
  if (reference <= kFirstFollowerId) {
    return FollowerAt(kFirstFollowerId - reference);
  }
  if (reference < 0) return nullptr;
  return EventById(reference);
}

bool AnyForcedRoute() {
  if (g_Player.ForcedRouteActive) return true;
  for (int i = 0; i < 5; ++i) {
    if (const Game_Character* f = FollowerAt(i); f && f->ForcedRouteActive) return true;
  }
  for (const Game_Event& e : g_MapState.events) {
    if (e.ForcedRouteActive) return true;
  }
  return false;
}

bool RouteWaitHolds(EventInterpreter& in) {
  const Game_Character* c = in.currentCommand ? in.FindCharacter(Arg(*in.currentCommand, 1)) : nullptr;
  return c != nullptr && c->ForcedRouteActive;
}

// The first map event asking to start, in map order, that is not fading
// out. A started event turns toward the hero, remembering its facing; an
// auto-start event keeps its request and starts again whenever the main
// interpreter is idle.
bool StartRequestedMapEvent(EventInterpreter& main) {
  for (Game_Event& e : g_MapState.events) {
    if (!e.StartRequested || e.EraseFrames != -1) continue;
    if (e.Trigger != kTriggerAutoStart) {
      e.StartRequested = 0;
      if (!e.TurnedForEvent) {
        e.FacingBeforeEvent = e.Direction;
        e.FaceHero();
        e.TurnedForEvent = 1;
      }
    }
    EventCommandList list = e.Commands;
    main.Clear();
    main.selfMapId = g_MapState.currentMapId;
    main.mapEventId = e.Id;
    main.commonEventId = -1;
    main.StartOwnCommands(std::move(list));
    return true;
  }
  return false;
}

void RestoreEventFacing(int32_t mapEventId) {
  Game_Event* e = EventById(mapEventId);
  if (e == nullptr || !e->TurnedForEvent) return;
  e->TurnedForEvent = 0;
  if (!e->DirectionFix && e->FacingBeforeEvent != 0) e->Direction = static_cast<int16_t>(e->FacingBeforeEvent);
}
}  // namespace

Game_Character* MapHooks::FindCharacter(EventInterpreter& in, int32_t reference) {
  return FindMapCharacter(in, reference);
}
bool MapHooks::RouteWaitHolds(EventInterpreter& in) { return commands::RouteWaitHolds(in); }
bool MapHooks::AnyForcedRoute() { return commands::AnyForcedRoute(); }
bool MapHooks::ScrollRemains() { return g_MapState.ScrollRemains(); }
void MapHooks::MarkEventRefresh() { g_MapState.refreshPending = 1; }
void MapHooks::RefreshEventsIfPending() {
  if (g_MapState.refreshPending) g_MapState.RefreshEvents();
}
bool MapHooks::StartRequestedMapEvent(EventInterpreter& main) { return commands::StartRequestedMapEvent(main); }
void MapHooks::RestoreEventFacing(int32_t mapEventId) { commands::RestoreEventFacing(mapEventId); }

namespace {
// Never destroyed: interpreters that go as the program ends still ask it.
MapHooks& g_MapHooks = *new MapHooks;
}  // namespace

void ConnectMapHooks() {
  InstallMapCharacters();
  SetInterpreterMapHost(&g_MapHooks);
}

void RegisterMapCommands() {
  RegisterFamily({
      {Code::Transfer, &TransferCharacter, CommandExit::kResult},
      {Code::EraseEvent, &EraseEvent, CommandExit::kResult},
      {Code::SetMoveRoute, &RunSetMoveRoute, CommandExit::kResult},
      {Code::MovesDuringEventsOn, &AllowMovesDuringEvents, CommandExit::kYield},
      {Code::MovesDuringEventsOff, &StopMovesDuringEvents, CommandExit::kYield},
      {Code::ChipSetting, &SetChip, CommandExit::kYield},
      {Code::ChangeTileset, &ChangeTileset, CommandExit::kYield},
      {Code::OverwriteMapChips, &OverwriteMapChips, CommandExit::kResult},
      {Code::PartyOperation, &OperateParty, CommandExit::kResult},
      {Code::ShakeScreen, &ShakeScreen, CommandExit::kYield},
      {Code::ScrollScreen, &ScrollScreen, CommandExit::kResult},
  });
}

}  // namespace narv::commands

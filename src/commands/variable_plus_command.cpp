// The variable+ operation (code 124): one fact about a character, a map
// position, the sound, the mouse, the running events, the process or a
// picture, combined into an int variable by one of nine operators.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "catalogue/message_catalogue.h"
#include "commands/command_operands.h"
#include "commands/event_commands.h"
#include "commands/families.h"
#include "data/basic_data.h"
#include "data/data_report.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "interpreter/integer_math.h"
#include "interpreter/interpreter_host.h"
#include "map/character_sprite.h"
#include "map/game_character.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "map/tile_layer_drawer.h"
#include "pictures/picture_list.h"
#include "pictures/picture_property.h"
#include "platform/services.h"
#include "sound/sound_manager.h"
#include "state/game_state.h"
#include "state/input_state.h"
#include "state/run_settings.h"

namespace narv {

// Answers a numbered question about the running game and merges the answer into a variable.
// OperateVariablePlus unpacks one options word, in which bits 12-15 pick the source, bits 8-11 the
// operator and bits 16-23 the position query. CharacterField, PositionQuery, OtherQuery or
// PictureQuery then produces an int, Combine applies it to the old value, and the result may be
// limited to six digits before it is written. The flag below outlives a single command:
// WarnOutsideMap clears it at the first position outside the map that passes its gates, and
// ResetCommandGlobals sets it again.
uint8_t g_PositionWarningArmed = 1;

// Lets the warning about a position outside the map appear once more.
void ResetCommandGlobals() { g_PositionWarningArmed = 1; }

namespace commands {
namespace {

constexpr int32_t kLiteralLimit = 1'000'000;
constexpr int32_t kNormalVariableBase = 2'000'000;
constexpr int32_t kSixDigits = 999'999;
constexpr int kNewTriggerVersion = 230;   // an event without a page answers -1 for its trigger from here on
constexpr int kWideAutotileVersion = 230;  // before it, and without UTF-8, 16 autotile slots
constexpr int kExactTagFrom = 203, kExactTagTo = 317;  // versions whose precise tag is the half-tile tag
constexpr int32_t kMainEventCommonBase = 500'000;

enum Option : int32_t {
  kLimitSixDigits = 1 << 0,
  kIndirectDest = 1 << 4,
  // Position arguments count half-tiles instead of tiles; tile 5 covers half-tiles 10 and 11.
  kPrecise = 1 << 5,
};
// Values of option bits 12-15. Any other value ends the command before anything is stored.
enum Mode { kModeCharacter = 1, kModePosition = 2, kModeOther = 3, kModePicture = 4 };

constexpr const char* kOutsideMap =
    "【変数操作+】ﾃｽﾄﾌﾟﾚｲ専用ｴﾗｰ：指定した「位置」は画面外です (動作は可、このｴﾗｰは1度だけ表示されます)";
constexpr const char* kOutsideMapDetail = "指定した位置 X %d Y %d  （マップ限界 X %d  Y %d）";

// A remainder that is never negative, unlike the % operator: Mod(-1, 20) is 19. A size of zero or
// less gives 0, which avoids dividing by zero on an empty map.
int32_t Mod(int64_t a, int64_t m) { return m <= 0 ? 0 : static_cast<int32_t>(((a % m) + m) % m); }

// Either condition alone is enough: data older than the limit, or text that is not UTF-8.
bool NarrowAutotiles() { return g_BasicData.DataVersion() < kWideAutotileVersion || g_BasicData.textIsUtf8 == 0; }

// Attribute indexes as games of the narrow autotile numbering count them.
int32_t Adjusted(int32_t index) {
  // In the narrow numbering 10 stays 10, 20 has no counterpart and becomes -1, and 40 becomes 24.
  if (!NarrowAutotiles()) return index;
  if (index >= 16 && index <= 31) return -1;
  if (index >= 32) return index - 16;
  return index;
}

// Accepts any index, negative ones included, so callers can pass on a tile lookup unchecked; out
// of range counts as tag 0.
uint8_t TagOfIndex(int32_t index) {
  const MapState& m = g_MapState;
  return index >= 0 && static_cast<size_t>(index) < m.tileTags.size() ? m.tileTags[static_cast<size_t>(index)] : 0;
}

// ---- Characters ---------------------------------------------------------------

bool Stepping(const Game_Character& c) { return c.Moving || c.WasMoving || c.WasMovingBefore; }

int32_t OnScreen(const Game_Character& c) {
  const MapState& m = g_MapState;
  const int64_t t = g_RunSettings.tileSize;
  const int64_t w = int64_t{m.Width()} * t, h = int64_t{m.Height()} * t;
  // Folds the position back by whole map widths. The % operator keeps the sign, so a character
  // just left of the screen stays slightly negative for the margin test below.
  const int64_t sx = w > 0 ? c.ScreenX(true) % w : c.ScreenX(true);
  const int64_t sy = h > 0 ? c.ScreenY(true) % h : c.ScreenY(true);
  const int64_t screenW = g_RunSettings.screenWidth / g_RunSettings.screenScale,
                screenH = g_RunSettings.screenHeight / g_RunSettings.screenScale;
  // The margin is one tile on the left, right and top but two at the bottom. With 32-pixel tiles
  // and a 640 x 480 screen, x may be -31 to 671 and y -31 to 543.
  return sx > -t && sx < screenW + t && sy > -t && sy < screenH + 2 * t ? 1 : 0;
}

int32_t CharacterField(EventInterpreter& in, int32_t reference, int32_t field) {
  Game_Character* c = in.FindCharacter(reference);
  // An unknown character answers -1 for every field, whereas an unknown field of a known one
  // answers 0.
  if (c == nullptr) return -1;
  const MapState& m = g_MapState;
  const int64_t w = m.Width(), h = m.Height();
  // Characters with a negative id, or without a matching map event, leave this null; the page,
  // trigger and range fields then answer 0.
  const Game_Event* event = c->Id >= 0 ? g_MapState.FindEvent(c->Id) : nullptr;
  const bool pageless = event != nullptr && event->ActivePage < 0;
  switch (field) {
    // X counts half-tiles and may lie beyond the map edge. On a map 20 wide, X=43 gives 21 + 20 =
    // 41, hence tile 1; field 2 gives half-tile 3 for the same X.
    case 0: return Mod(c->X / 2 + w, w);
    case 1: return Mod(c->Y / 2 + h, h);
    case 2: return Mod(int64_t{c->X} + 2 * w, 2 * w);
    case 3: return Mod(int64_t{c->Y} + 2 * h, 2 * h);
    case 4: return c->Height;
    case 5: return c->Direction;
    case 6: return c->ScreenX(m.loopX != 0);
    case 7: return c->ScreenY(m.loopY != 0);
    case 8: return c->ExtraBytes.empty() ? -1 : c->ExtraBytes[0];
    case 9: return g_MapState.TagAt(c->X, c->Y);
    case 10: return c->Id;
    case 11: return OnScreen(*c);
    // Pages are reported from 1, so an ActivePage of -1 comes out as 0.
    case 12: return event == nullptr ? 0 : event->ActivePage + 1;
    case 13:
      if (event == nullptr) return 0;
      // Older data falls through and reports the stored trigger even without an active page.
      if (pageless && g_BasicData.DataVersion() >= kNewTriggerVersion) return -1;
      return event->Trigger;
    case 14: return event == nullptr ? 0 : event->RangeX();
    case 15: return event == nullptr ? 0 : event->RangeY();
    case 16: {
      if (pageless) return 0;
      const int32_t pattern = c->Pattern;
      // The kind decides how the pattern is numbered. Kind 1 gives 0 at rest and pattern + 1 while
      // stepping, so pattern 2 reads as 3; kind 2 instead adds the hero pattern option while
      // stepping.
      switch (c->ChipKind) {
        case -1: return 0;
        case 1: return Stepping(*c) ? pattern + 1 : 0;
        case 2: return Stepping(*c) ? pattern + g_BasicData.Option(kOptionHeroPatterns) : pattern;
        default: return pattern;
      }
    }
    case 17: {
      if (pageless) return 0;
      // The hero also counts as moving while any of four earlier pixel shifts is nonzero; other
      // characters check two of them.
      if (c->IsHero) {
        const bool pixels = c->PixelShiftPrevX || c->PixelShiftPrevY || c->PixelShiftPrev2X || c->PixelShiftPrev2Y;
        return Stepping(*c) || pixels ? 1 : 0;
      }
      return c->IsMoving() || c->PixelShiftPrevX || c->PixelShiftPrevY ? 1 : 0;
    }
    case 18: case 19: case 20: case 21: case 22: {
      CharacterSprite* s = c->Sprite;
      if (s == nullptr) return 0;
      // Must come before TileGraphic and Columns are read. Without a sprite all five fields answer
      // 0, pixel offsets included.
      s->LoadChipImages();
      const bool tile = s->TileGraphic >= 0;
      // A tile graphic counts as a sheet of one column and one row; other sheets have four rows.
      if (field == 18) return tile ? 1 : s->Columns;
      if (field == 19) return tile ? 1 : 4;
      // Shifted by one so that 0 can mean "not a tile graphic".
      if (field == 20) return tile ? s->TileGraphic + 1 : 0;
      return field == 21 ? c->PixelOffsetX : c->PixelOffsetY;
    }
    default: return 0;
  }
}

// ---- Map positions --------------------------------------------------------------

void WarnOutsideMap(int32_t x, int32_t y, bool precise) {
  // Speaks up only in test play, while still armed, and when bit 0 of PosErrorStop is clear. The
  // query itself goes ahead whatever happens here.
  if (!g_PositionWarningArmed || !TestPlay() || (CurrentInterpreterShellHost().PosErrorStop() & 1)) return;
  const MapState& m = g_MapState;
  // Half-tile positions run twice as far: a map 20 wide accepts x up to 39 instead of 19.
  const int64_t limitX = int64_t{m.Width()} * (precise ? 2 : 1), limitY = int64_t{m.Height()} * (precise ? 2 : 1);
  if (x >= 0 && y >= 0 && x < limitX && y < limitY) return;
  // Older data gets no message, yet the flag is cleared all the same.
  if (g_BasicData.DataVersion() >= kNewTriggerVersion) {
    ReportError(true, LocalizeMessage(kOutsideMap),
                FormatMessageText(LocalizeMessage(kOutsideMapDetail), x, y, static_cast<int>(limitX),
                                  static_cast<int>(limitY)),
                FormatEventLocation());
  }
  g_PositionWarningArmed = 0;
}

// The attribute index of the first layer from the top that holds one other
// than 0 (0 when none does).
int32_t LayeredIndex(int32_t hx, int32_t hy) {
  for (int layer = 2; layer >= 0; --layer) {
    const int32_t index = g_MapState.TileIndexAt(hx, hy, layer);
    if (index != 0) return index;
  }
  return 0;
}

int32_t Blocked(int32_t x, int32_t y, bool precise) {
  const MapState& m = g_MapState;
  if (precise) return m.IsPassableAt(x, y) ? 0 : 1;
  // Doubled in 64 bits and saturated on use, because x comes from a variable and may be huge.
  const int64_t hx = int64_t{x} * 2, hy = int64_t{y} * 2;
  const auto passes = [&](int64_t px, int64_t py) {
    return m.CanPass(Saturate32(px), Saturate32(py), 0, 1, false);
  };
  // Option 0 tests one half-tile, option 1 also the one above it: tile (5, 3) checks (10, 6) and
  // then (10, 5). Any other option value counts as blocked.
  switch (g_BasicData.Option(kOptionCollision)) {
    case 0: return passes(hx, hy) ? 0 : 1;
    case 1: return passes(hx, hy) && passes(hx, hy - 1) ? 0 : 1;
    default: return 1;
  }
}

int32_t PositionQuery(int query, int32_t x, int32_t y, bool precise) {
  const MapState& m = g_MapState;
  // Half-tile coordinates of the position.
  const int32_t hx = precise ? x : Saturate32(int64_t{x} * 2);
  const int32_t hy = precise ? y : Saturate32(int64_t{y} * 2);
  switch (query) {
    case 0: {
      // A precise tag is a plain half-tile lookup in the listed version range. Otherwise the
      // layers are searched from the top and the first nonzero tag wins.
      if (!precise) return m.TagAt(hx, hy);
      const int v = g_BasicData.DataVersion();
      if (v >= kExactTagFrom && v <= kExactTagTo) return m.TagAt(x, y);
      for (int layer = 2; layer >= 0; --layer) {
        if (const uint8_t t = TagOfIndex(m.TileIndexAt(x, y, layer))) return t;
      }
      return 0;
    }
    case 1:
      for (const Game_Event& e : m.events) {
        // Events whose EraseFrames is not -1 are passed over. Among several on the same spot the
        // first in list order answers.
        if (e.EraseFrames != -1) continue;
        const bool here = precise ? e.X == x && e.Y == y : e.X / 2 == x && e.Y / 2 == y;
        if (here) return e.Id;
      }
      return -1;
    case 2: return Blocked(x, y, precise);
    case 3:
      // Adds events to query 2: an occupied position is blocked before the terrain is looked at.
      if (!IsPositionFreeOfEvents(hx, hy)) return 1;
      return Blocked(x, y, precise);
    case 4: return Adjusted(LayeredIndex(hx, hy));
    case 5: case 6: case 7: return Adjusted(m.TileIndexAt(hx, hy, query - 5));
    case 8: case 9: case 10: {
      const int layer = query - 8;
      if (precise) return TagOfIndex(m.TileIndexAt(x, y, layer));
      // A whole tile is judged by its two lower half-tiles, and the larger tag wins; tile (5, 3)
      // looks at (10, 7) and (11, 7).
      const uint8_t a = TagOfIndex(m.TileIndexAt(hx, hy + 1, layer));
      const uint8_t b = TagOfIndex(m.TileIndexAt(hx + 1, hy + 1, layer));
      return std::max(a, b);
    }
    case 11: case 12: case 13: case 14: case 15: case 16: {
      const TileLayerDrawer* drawer = g_GameStateBlock.mapDraw.ActiveTileDrawer;
      if (drawer == nullptr) return -1;
      for (int layer = 2; layer >= 0; --layer) {
        const int32_t index = m.TileIndexAt(hx, hy, layer);
        // The topmost layer holding an index from 1 to 31 is the one asked; other indexes are
        // skipped, and -1 results when no layer qualifies.
        if (index < 1 || index > 31) continue;
        const int32_t v = drawer->QueryTile(query - 11, index, hx, hy, layer, precise ? 1 : 0);
        // Of these six queries, 16 alone is passed through the narrow renumbering.
        return query == 16 ? Adjusted(v) : v;
      }
      return -1;
    }
    case 17: case 18: case 19: {
      const int32_t index = m.TileIndexAt(hx, hy, query - 17);
      if (index < 0 || static_cast<size_t>(index) >= m.tileAttributes.size()) return -1;
      const int32_t w = m.tileAttributes[static_cast<size_t>(index)];
      // Packs three attribute fields into 0-31: bit 4 becomes bit 0, bits 8-9 become bits 1-2, and
      // bits 6-7 become bits 3-4. For 0x250 that is 1 + 4 + 8 = 13.
      return ((w >> 4) & 1) | (((w >> 8) & 3) << 1) | (((w >> 6) & 3) << 3);
    }
    default: return 0;
  }
}

// ---- Everything else ---------------------------------------------------------------

int32_t MouseButton(uint8_t pressed, uint8_t held) { return pressed ? 2 : held ? 1 : 0; }

// The smallest id of the map events whose drawn cell holds the pointer.
int32_t EventUnderMouse() {
  const MapState& m = g_MapState;
  const int64_t t = g_RunSettings.tileSize;
  const int64_t w = int64_t{m.Width()} * t, h = int64_t{m.Height()} * t;
  if (w <= 0 || h <= 0) return -1;
  // Display and draw positions are divided by 4 to get pixels. With the mouse at 100, displayX 400
  // and a map 640 pixels wide, 100 + 100 + 640 wraps to 200.
  const int64_t px = Mod(int64_t{g_Input.mouseX} + m.displayX / 4 + w, w);
  const int64_t py = Mod(int64_t{g_Input.mouseY} + m.displayY / 4 + h, h);
  int32_t best = -1;
  for (const Game_Event& e : m.events) {
    // Without HalfTileCollision just the lower half of the cell reacts: DrawY 400 with 32-pixel
    // tiles covers 116 to 131.
    const int64_t left = e.DrawX / 4, top = e.DrawY / 4 + (e.HalfTileCollision ? 0 : t / 2);
    const int64_t bottom = e.DrawY / 4 + t;
    if (px >= left && px < left + t && py >= top && py < bottom && (best == -1 || e.Id < best)) best = e.Id;
  }
  return best;
}

// Follows the first child at each level and stops at an empty or null slot, so the main
// interpreter itself is returned when it has no child.
const EventInterpreter& DeepestMainChild() {
  const EventInterpreter* it = &g_MainInterpreter;
  while (!it->children.empty() && it->children[0]) it = it->children[0].get();
  return *it;
}

int32_t FontLanguage() {
  // The cast to a byte keeps the index from going negative: a setting of -1 becomes 255, then 55,
  // which lies beyond the table and gives 0. A setting of 203 uses entry 3.
  static constexpr int32_t kLanguages[] = {1, 1, 6, 5, 4, 2, 3, 0, 0, 0, 5};
  // The setting is a byte of 0-255; its last two digits index the table.
  const int setting = static_cast<uint8_t>(g_BasicData.Option(kOptionLocaleRow)) % 100;
  // A setting beyond the table names no language of its own: the first.
  return setting >= 0 && setting <= 10 ? kLanguages[setting] : 0;
}

// Capped before narrowing, so a huge amount cannot turn negative.
int32_t Mebibytes(uint64_t bytes) { return static_cast<int32_t>(std::min<uint64_t>(bytes >> 20, INT32_MAX)); }

int32_t OtherQuery(EventInterpreter& in, int32_t query) {
  const MapState& m = g_MapState;
  const InputState& input = g_Input;
  switch (query) {
    // While a transfer is pending this already answers the destination map.
    case 0: return g_GameStateBlock.transfer.pending ? g_GameStateBlock.transfer.mapId : m.currentMapId;
    case 1: case 2: return g_SoundManager.CurrentListRow(query - 1);
    case 3: case 4: return g_SoundManager.PlayPositionMs(query - 3);
    case 5: case 6: return g_SoundManager.PlayLengthMs(query - 5);
    case 7: return MouseButton(input.mouseLeftPressed, input.mouseLeftHeld);
    case 8: return MouseButton(input.mouseRightPressed, input.mouseRightHeld);
    case 9: return MouseButton(input.mouseMiddlePressed, input.mouseMiddleHeld);
    case 10: return input.mouseWheel;
    case 11: return input.mouseDeltaX;
    case 12: return input.mouseDeltaY;
    case 13: return EventUnderMouse();
    case 14: return in.mapEventId;
    case 15: return m.Width();
    case 16: return m.Height();
    case 17: return in.commonEventId;
    case 18: case 19: {
      if (!g_MainInterpreter.Running()) return -1;
      const EventInterpreter& deepest = DeepestMainChild();
      // Common event ids are moved up by 500'000 so they can be told from map event ids in one
      // number: common event 7 answers 500'007.
      if (query == 18) {
        return deepest.commonEventId >= 0 ? Saturate32(int64_t{deepest.commonEventId} + kMainEventCommonBase)
                                          : deepest.mapEventId;
      }
      return deepest.commonEventId >= 0 || deepest.mapEventId >= 0 ? deepest.line : -1;
    }
    case 20: return input.mouseX;
    case 21: return input.mouseY;
    case 22: return Mebibytes(SvcProcessWorkingSet());
    case 23: return Mebibytes(SvcAvailablePhysicalMemory());
    case 24: return FontLanguage();
    case 25: return m.map.info.tileSetIndex;
    case 26: return static_cast<int32_t>(std::min<size_t>(m.events.size(), INT32_MAX));
    default: return 0;
  }
}

int32_t PictureQuery(int32_t number, int32_t property) {
  const int i = FindPictureIndex(number);
  auto& records = g_PictureList.Records;
  // The index counts only if the record there really carries the requested number; otherwise the
  // picture is treated as absent.
  if (i >= 0 && static_cast<size_t>(i) < records.size() && records[static_cast<size_t>(i)].Number == number) {
    return GetPictureProperty(records[static_cast<size_t>(i)], property);
  }
  // An absent picture answers -1, except for property 9, where it answers 0.
  return property == 9 ? 0 : -1;
}

// With d=10 and v=-4, operator 1 gives 6, operator 6 gives 10 and operator 8 gives 4. The caller
// turns away operators above 8, so the default branch stands for 8.
int32_t Combine(int op, int32_t d, int32_t v) {
  switch (op) {
    case 0: return v;
    case 1: return ClampEventRange(int64_t{d} + v);
    case 2: return ClampEventRange(int64_t{d} - v);
    case 3: return ClampEventRange(int64_t{d} * v);
    case 4: return DivideOrKeep(d, v);
    case 5: return v == 0 ? 0 : RemainderOrZero(d, v);
    case 6: return std::max(d, v);
    case 7: return std::min(d, v);
    // The lowest int has no positive counterpart, and std::abs on it would be undefined.
    default: return v == INT32_MIN ? INT32_MAX : std::abs(v);
  }
}

}  // namespace

bool OperateVariablePlus(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  const int32_t options = Arg(c, 2);
  int32_t dest = Arg(c, 1);
  int32_t d = in.ReadInt(dest);
  if (options & kIndirectDest) {
    // Small pointer values are shorthand: 15 means variable 2'000'015, while values from 1'000'000
    // up are used as full ids. The old value is then read again from the new destination, since
    // Combine needs that one.
    dest = d < kLiteralLimit ? Saturate32(int64_t{d} + kNormalVariableBase) : d;
    d = in.ReadInt(dest);
  }
  const int mode = (options >> 12) & 0xF;
  const bool precise = (options & kPrecise) != 0;
  int32_t v = 0;
  switch (mode) {
    case kModeCharacter: v = CharacterField(in, Arg(c, 3), Arg(c, 4)); break;
    case kModePosition: {
      // Coordinates go through ReadInt, as does the picture number below, whereas field, query and
      // property numbers are used as written in the command.
      const int32_t x = in.ReadInt(Arg(c, 3)), y = in.ReadInt(Arg(c, 4));
      WarnOutsideMap(x, y, precise);
      v = PositionQuery((options >> 16) & 0xFF, x, y, precise);
      break;
    }
    case kModeOther: v = OtherQuery(in, Arg(c, 3)); break;
    case kModePicture: v = PictureQuery(in.ReadInt(Arg(c, 3)), Arg(c, 4)); break;
    default: return true;
  }
  // Placed before the operator check, so an operator above 8 still requests the refresh although
  // nothing is stored.
  CurrentInterpreterMapHost().MarkEventRefresh();
  const int op = (options >> 8) & 0xF;
  if (op > 8) return true;
  int32_t result = Combine(op, d, v);
  // Limits the combined result, not the fact that was read, so adding 5 to 999'998 stores 999'999.
  if (options & kLimitSixDigits) result = std::clamp(result, -kSixDigits, kSixDigits);
  in.WriteInt(dest, result);
  return true;
}

}  // namespace commands
}  // namespace narv

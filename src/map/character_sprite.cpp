/*
 * Turns a character's state into pictures on the map. UpdateAndDraw is the path through it:
 * LoadChipImages first brings the chip, shadow and overlay images in line with the character, then
 * the cell, place, opacity and blend mode are worked out, and Draw paints shadow, base chip and
 * overlays. Sprite and character point at each other, and image sizes and some load marks are
 * written back to the character. A chip or overlay sheet that fails to load sets Disabled, and
 * while that is set nothing is drawn.
 */
#include "map/character_sprite.h"

#include <algorithm>
#include <cstdlib>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_report.h"
#include "data/database.h"
#include "interpreter/event_location.h"
#include "interpreter/integer_math.h"
#include "map/game_character.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr size_t kOptionShadows = 5;              // 1: characters cast shadows
constexpr int kShadowImageType = 9;               // system database type of the shadow images
constexpr int kNoShadow = 255;
// Bit of a tile's attribute word that InBush tests.
constexpr int32_t kTileBush = 0x40;
constexpr int kChipRows = 4;
constexpr char kOverlaySizeMessage[] = "重ねキャラチップのサイズがベースと異なります！ > 横%d 縦%d (ベース %d x %d)";

int Patterns() { return g_BasicData.Option(kOptionHeroPatterns); }

// A character without extra bytes counts as having no shadow.
int ShadowNumber(const Game_Character& c) { return c.ExtraBytes.empty() ? kNoShadow : c.ExtraBytes[0]; }

// The cache entry of an image after a load, -1 when it failed: a failed
// image is never looked up.
int32_t LoadEntry(int divX, int divY, int mode, const std::string& name) {
  return CurrentMapGraphics().Load(divX, divY, mode, name);
}

int ElementCount(int32_t entry) {
  const std::vector<int>* elements = CurrentMapGraphics().Elements(entry);
  return elements ? static_cast<int>(elements->size()) : 0;
}

// Element 0 is the whole image and the cells count from 1. An index out of range or an unknown
// entry gives -1, so callers need no check of their own.
int Element(int32_t entry, int32_t element) {
  if (element < 0 || element >= ElementCount(entry)) return -1;
  return (*CurrentMapGraphics().Elements(entry))[static_cast<size_t>(element)];
}

void WholeSize(int32_t entry, int* w, int* h) {
  *w = *h = 0;
  const int img = Element(entry, 0);
  if (img >= 0) DxGetImageSize(img, w, h);
}

// One channel (0 red, 1 green, 2 blue) of a colour packed with every
// channel stored plus 100.
int Channel(int32_t packed, int k) { return (packed >> (16 - 8 * k)) & 0xFF; }

// One image drawn for the character: the base chip or an overlay, with its
// own cell size.
struct Piece {
  int32_t entry;
  // A piece is drawn from halfW left of the character's point and rises height above it.
  int32_t cellW, cellH, halfW, height;
};

}  // namespace

// Moves a place away from the centre by zoom - 100 percent of its distance. Place 200 with centre
// 160 and zoom 150 has distance 40, moves by 20 and lands on 220. Only the shift is held to the
// int range, so the sum may pass it and Draw holds it later.
int64_t MapZoomedPlace(int32_t place, int32_t centre, int32_t zoom) {
  // Two int32 lie less than 2^32 apart, and from a zoom of INT32_MIN + 100
  // on, zoom - 100 is at most 2^31 in size: the product stays below 2^63
  // and is taken in 64 bits. Only the hundred smallest zooms take the
  // 128-bit form; at 100 nothing moves.
  const int64_t k = int64_t{zoom} - 100;
  if (k == 0) return place;
  const int64_t d = int64_t{place} - centre;
  return int64_t{place} + Saturate32(k >= -(int64_t{1} << 31) ? d * k / 100 : MulDiv64(d, k, 100));
}

// Links the character back to this sprite and draws once at once, so drawing must already be
// possible here. A null character makes a sprite that does nothing.
CharacterSprite::CharacterSprite(Game_Character* character) {
  Character = character;
  if (Character) Character->Sprite = this;
  UpdateAndDraw();
}

// Goes through the assignment, so that the character's back pointer follows the move.
CharacterSprite::CharacterSprite(CharacterSprite&& o) noexcept { *this = std::move(o); }

CharacterSprite& CharacterSprite::operator=(CharacterSprite&& o) noexcept {
  if (this == &o) return *this;
  CharacterSpriteState::operator=(std::move(o));
  // Only a character still pointing at the old object is redirected; one that has since been given
  // another sprite keeps it.
  if (Character && Character->Sprite == &o) Character->Sprite = this;
  return *this;
}

void CharacterSprite::LoadChipImages() {
  Game_Character* c = Character;
  if (!c) return;
  // Forces a reload even when nothing differs. The flag is only read here, not reset.
  const bool request = g_GameStateBlock.eventSpriteReload != 0;
  const int t = g_RunSettings.tileSize;
  const int p = Patterns();
  bool reloaded = false;
  if (request || TileGraphic != c->TileGraphic || ChipFileName != c->ChipFileName || ChipKind != c->ChipKind) {
    TileGraphic = c->TileGraphic;
    ChipFileName = c->ChipFileName;
    if (TileGraphic >= 0) {
      ChipEntry = LoadEntry(t, t, 1, g_MapState.baseTileImageName);
      // One more than the tile number, because element 0 is the whole image.
      Cell = Saturate32(int64_t{TileGraphic} + 1);
      HalfWidth = t / 2;
      Height = CellWidth = CellHeight = t;
      Columns = 8;
    } else {
      ChipKind = 0;
      Columns = 2 * p;
      reloaded = true;
      if (ChipFileName.empty()) {
        ChipEntry = ShadowEntry = -1;
      } else {
        ChipKind = c->ChipKind;
        // Each half of the sheet has one standing column plus p moving ones for kind 1, p standing
        // and p moving ones for kind 2, else just p. With p = 3 that makes 8, 12 or 6 columns. The
        // second half holds the diagonals, so a sheet without them has 4, 6 or 3.
        Columns = ChipKind == 1 ? 2 * p + 2 : ChipKind == 2 ? 4 * p : 2 * p;
        if (!c->EightDirectionChip) Columns /= 2;
        int w = 0, h = 0;
        // A negative kind is one undivided picture. If its load fails the size becomes 0 and the
        // entry -1, but the sprite is not disabled.
        if (ChipKind < 0) {
          Columns = 1;
          ChipEntry = LoadEntry(1, 1, 0, ChipFileName);
          WholeSize(ChipEntry, &w, &h);
          CellWidth = w;
          CellHeight = h;
          HalfWidth = w / 2;
          Height = h;
        } else {
          // At least one column, so that the divisions below hold even with a pattern count of 0.
          ChipEntry = LoadEntry(std::max(1, Columns), kChipRows, 0, ChipFileName);
          if (ChipEntry < 0) {
            Disabled = 1;
            return;
          }
          WholeSize(ChipEntry, &w, &h);
          CellWidth = w / std::max(1, Columns);
          CellHeight = h / kChipRows;
          HalfWidth = CellWidth / 2;
          Height = CellHeight;
        }
      }
    }
  }
  // Done even when nothing was reloaded.
  c->CellWidth = CellWidth;
  c->CellHeight = CellHeight;

  const int shadow = ShadowNumber(*c);
  // A reloaded chip brings its shadow along, since the column count may have changed with it.
  // Otherwise only a new shadow number on a character with a chip file counts.
  if (reloaded || (!c->ChipFileName.empty() && shadow != c->LoadedShadowNumber)) {
    c->LoadedShadowNumber = static_cast<int16_t>(shadow);
    // Shadow sheets have no separate standing columns, so the chip kind plays no part.
    ShadowColumns = 2 * p;
    if (!c->EightDirectionChip) ShadowColumns /= 2;
    // Emptied first, so that a number without an image leaves no old shadow behind.
    ShadowEntry = -1;
    // A shadow number without a row in the shadow list names no image.
    const bool listed = shadow != kNoShadow && g_BasicData.Option(kOptionShadows) == 1 &&
                        shadow < g_SystemDb.GetRowCount(kShadowImageType);
    const std::string name = listed ? g_SystemDb.GetString(kShadowImageType, shadow, 0) : std::string();
    if (!name.empty()) {
      ShadowEntry = LoadEntry(std::max(1, ShadowColumns), kChipRows, 0, name);
      int w = 0, h = 0;
      WholeSize(ShadowEntry, &w, &h);
      ShadowHalfWidth = w / std::max(1, ShadowColumns) / 2;
      ShadowHeight = h / kChipRows;
    }
  }

  // Nothing is done for overlays unless this mark is set; a reload request only widens the work to
  // all slots.
  if (c->OverlayChanged) {
    const bool all = ChipKind != c->ChipKind || request || OverlayEntries.size() != c->OverlayChipFileNames.size();
    LoadOverlays(all);
  }
}

// Fills the per-slot lists, which run parallel to the character's overlay names. Without `all`
// they must already have as many entries as there are names, which the caller checks by size.
void CharacterSprite::LoadOverlays(bool all) {
  Game_Character* c = Character;
  const size_t n = c->OverlayChipFileNames.size();
  if (all) {
    OverlayEntries.assign(n, -1);
    OverlayFileNames.assign(n, std::string());
    OverlayHalfWidths.assign(n, 0);
    OverlayHeights.assign(n, 0);
    OverlayCellWidths.assign(n, 0);
    OverlayCellHeights.assign(n, 0);
  }
  const bool single = ChipKind < 0;
  // The size an overlay image must have: the whole sheet, or the single picture for a negative
  // chip kind.
  const int baseW = single ? CellWidth : Columns * CellWidth;
  const int baseH = single ? CellHeight : kChipRows * CellHeight;
  for (size_t i = 0; i < n; ++i) {
    const std::string& name = c->OverlayChipFileNames[i];
    if (!all && OverlayFileNames[i] == name) continue;
    // The name is noted before the load, so a slot that fails stays empty and is not tried again
    // until its name changes or all slots are reloaded.
    OverlayFileNames[i] = name;
    OverlayEntries[i] = -1;
    if (name.empty()) continue;
    int32_t entry;
    int w = 0, h = 0;
    if (!single) {
      entry = LoadEntry(std::max(1, Columns), kChipRows, 0, name);
      if (entry < 0) {
        Disabled = 1;
        return;
      }
      WholeSize(entry, &w, &h);
      OverlayCellWidths[i] = w / std::max(1, Columns);
      OverlayCellHeights[i] = h / kChipRows;
    } else {
      entry = LoadEntry(1, 1, 0, name);
      WholeSize(entry, &w, &h);
      OverlayCellWidths[i] = w;
      OverlayCellHeights[i] = h;
    }
    OverlayHalfWidths[i] = OverlayCellWidths[i] / 2;
    OverlayHeights[i] = OverlayCellHeights[i];
    // A failed load is left out here, as it has no size to compare.
    if (entry >= 0 && (w != baseW || h != baseH)) {
      // The overlay is dropped from the character, so it is reported once.
      ReportError(true, FormatMessageText(LocalizeMessage(kOverlaySizeMessage), w, h, baseW, baseH), name,
                  FormatEventLocation());
      c->OverlayChipFileNames[i].clear();
      OverlayFileNames[i].clear();
      entry = -1;
    }
    OverlayEntries[i] = entry;
  }
  // Reached only when no sheet failed, so a return from the loop leaves the mark set.
  c->OverlayChanged = 0;
}

// True when the two neighbouring places in the row below the character's Y both carry the bush bit
// on the same layer. One on layer 1 and the other on layer 2 do not count. A character that is
// jumping or raised is never in a bush.
bool CharacterSprite::InBush() const {
  const MapState& m = g_MapState;
  const Game_Character& c = *Character;
  if (m.currentMapId == -1 || m.tileAttributes.empty()) return false;
  const auto word = [&](int32_t index) {
    const auto& a = m.tileAttributes;
    // An index outside the table takes the last word, so the table must not be empty; the check
    // above sees to that.
    return index >= 0 && static_cast<size_t>(index) < a.size() ? a[static_cast<size_t>(index)] : a.back();
  };
  for (int layer = 2; layer >= 0; --layer) {
    if ((word(m.TileIndexAt(c.X, c.Y + 1, layer)) & kTileBush) &&
        (word(m.TileIndexAt(c.X + 1, c.Y + 1, layer)) & kTileBush)) {
      return c.JumpFramesLeft == 0 && c.Height < 1;
    }
  }
  return false;
}

void CharacterSprite::UpdateAndDraw() {
  Game_Character* c = Character;
  if (!c) return;
  // Must come first: the cell below depends on the columns and kind it sets, and it may set
  // Disabled.
  LoadChipImages();
  c->Sprite = this;
  if (Disabled) return;
  // A DrawThroughMask other than 0 or 1 leaves the mask setting as it is.
  if (CurrentMapGraphics().MaskLayerExists()) {
    if (c->DrawThroughMask == 0) DxSetUseMaskScreen(0);
    if (c->DrawThroughMask == 1) DxSetUseMaskScreen(1);
  }
  const bool moving = c->WasMoving || c->Moving || c->WasMovingBefore || c->AnimateInPlace == 1;

  if (TileGraphic < 0 && ChipKind >= 0) {
    const int d = c->Direction, pat = c->Pattern, cols = Columns;
    const bool diagonal = c->EightDirectionChip && (d & 1) != 0;
    // Directions 2, 4, 6, 8 take rows 0 to 3, and the diagonals 1, 3, 7, 9 take the same rows in
    // the sheet's second half.
    const int row = diagonal ? (d == 1 ? 0 : d == 3 ? 1 : d == 7 ? 2 : 3) : (d - 2) / 2;
    const int half = diagonal ? cols / 2 : 0;
    // Kind 1 stands still on column 0 and moves on the ones after it. Kind 2 has its moving
    // patterns behind all the standing ones.
    const int column = ChipKind == 1 ? (moving ? pat + 1 : 0) : ChipKind == 2 ? pat + (moving ? Patterns() : 0) : pat;
    // With 8 columns, kind 1, moving and pattern 2, the column is 3. Direction 6 gives 2 * 8 + 0 +
    // 3 + 1 = 20, and diagonal 3 gives 1 * 8 + 4 + 3 + 1 = 16.
    Cell = row * cols + half + column + 1;
    ShadowCell = row * ShadowColumns + (diagonal ? ShadowColumns / 2 : 0) + pat + 1;
    // A fixed cell overrides direction and pattern, but only if the sheet has it.
    if (c->FixedCell >= 1 && c->FixedCell < ElementCount(ChipEntry)) Cell = c->FixedCell;
  } else if (TileGraphic < 0) {
    // The undivided picture's only cell.
    Cell = 1;
  }

  const MapState& m = g_MapState;
  // A place held at the int range's end and a map shake from a save may
  // together pass it: the sums are held too.
  ScreenX = Saturate32(int64_t{c->ScreenX(true)} + m.shakeOffsetX);
  ScreenY = Saturate32(int64_t{c->ScreenY(true)} + m.shakeOffsetY);
  // Kept apart from ScreenY, because the shadow is placed by the ground and the image by ScreenY.
  GroundY = Saturate32(int64_t{c->GroundScreenY()} + m.shakeOffsetY);

  // The part of the opacity shift still to go. Two int32 lie less than 2^32
  // apart and a frame count is at most 2^31 in size, so their product is
  // below 2^63 and is taken in 64 bits; the count it is divided by is at
  // least 1, so the quotient fits as well, and is held to the int range.
  const int64_t shiftFrames = std::max(1, static_cast<int>(c->OpacityShiftFrames));
  const int64_t shiftTarget = c->OpacityShiftTarget, framesLeft = c->OpacityShiftFramesLeft;
  // With start 0, target -100 and 4 of 10 frames left, -40 is still to go, so an opacity of 255
  // becomes 255 - 100 + 40 = 195. With no frames left the whole target applies.
  const int64_t toGo = framesLeft == 0 ? 0 : (shiftTarget - c->OpacityShiftStart) * framesLeft / shiftFrames;
  Opacity = Saturate32(std::min(255 - g_RunSettings.softMode, static_cast<int>(c->Opacity)) + shiftTarget -
                       Saturate32(toGo));
  BlendMode = c->BlendMode;
  // Cell and place are already up to date here, even though nothing is drawn.
  if (Opacity == 0) return;

  const bool bush = InBush();
  // In a bush the blend set here serves the lower part, which Draw paints first: 255 becomes 85.
  // Draw then sets the full opacity for the upper part.
  const int divisor = bush ? 3 : 1;
  switch (BlendMode) {
    case 0:
      if (Opacity == 255 && !bush) DxSetDrawBlendMode(0, 255);
      else DxSetDrawBlendMode(1, Opacity / divisor);
      break;
    case 1: DxSetDrawBlendMode(2, Opacity / divisor); break;
    case 2: DxSetDrawBlendMode(3, Opacity / divisor); break;
    case 3: DxSetDrawBlendMode(11, Opacity / divisor); break;
    default: break;
  }

  // The cell may lie outside the sheet, and then the shadow is skipped as well.
  if (ChipEntry < 0 || Element(ChipEntry, Cell) < 0) return;

  const int z = m.zoom;
  Draw(bush, z, MapZoomedPlace(ScreenX, m.zoomCenterX, z), MapZoomedPlace(ScreenY, m.zoomCenterY, z),
       MapZoomedPlace(GroundY, m.zoomCenterY, z));
}

// Expects Cell, ShadowCell and the blend mode to be set by UpdateAndDraw. The point (x, y) is the
// middle of the image's lower edge, zoomed but not yet multiplied by the screen scale, which is
// applied at each draw call.
void CharacterSprite::Draw(bool bush, int z, int64_t x, int64_t y, int64_t ground) {
  const Game_Character& c = *Character;
  const int64_t t = g_RunSettings.tileSize;
  const int64_t s = g_RunSettings.screenScale;
  const int64_t screenW = g_RunSettings.screenWidth / s, screenH = g_RunSettings.screenHeight / s;
  const auto sized = [z](int64_t v) { return v * z / 100; };
  // What reaches the platform is held to its int range.
  const auto at = [](int64_t v) { return Saturate32(v); };
  const int64_t cw = sized(CellWidth), ch = sized(CellHeight);
  // Leaves a tile of margin around the screen, and four above it measured from the ground. With
  // tiles of 16, a screen 320 wide and a cell of 32, x is drawn from -48 to 368.
  if (x + cw < -t || x - cw > screenW + t || ground < -4 * t || y - ch > screenH + t) return;

  if (ShadowEntry >= 0) {
    const int count = ElementCount(ShadowEntry);
    // Clamping needs at least one cell after the whole image, hence the count of 2.
    if (count >= 2) ShadowCell = std::clamp(ShadowCell, 1, count - 1);
    // The option is asked again here, so switching it off hides a shadow that is already loaded.
    if (g_BasicData.Option(kOptionShadows) == 1 && count >= 2) {
      const int64_t shw = sized(ShadowHalfWidth), sh = sized(ShadowHeight);
      const int64_t e = std::max(static_cast<int32_t>(c.Height), 0);
      // The shadow shrinks as the character rises. With a half width of 16 and a height of 40 the
      // sides move in by min(12, 10) = 10 and top and bottom by min(8, 5) = 5, so it is 12 wide
      // instead of 32. The caps keep some width at any height.
      const int64_t m1 = std::min(4 * shw / 5, e / 4), m2 = std::min(shw / 2, e / 8);
      const int64_t k = s >= 2 ? s : 1;
      DxDrawImageStretched(at(k * (x - shw + m1)), at(k * (ground - sh + m2)), at(k * (x + shw - m1)),
                           at(k * (ground - m2)), Element(ShadowEntry, ShadowCell), 1);
    }
  }

  int add[3] = {0, 0, 0};
  const bool colour = c.TintFramesLeft > 0 || c.FlashPeriod > 0;
  if (colour) {
    // Frame counts from a save may be any int32: the shares are taken in
    // 64 bits and the light held to the int range.
    const int64_t tint = int64_t{c.TintFramesLeft} * 1000 / std::max(1, static_cast<int>(c.TintFrames));
    const int64_t period = std::max(1, static_cast<int>(c.FlashPeriod));
    const int64_t phase = c.FlashPhase;
    // Mode 0 falls from 1000 to 0 over one period and rises again after it: with a period of 20,
    // phase 10 and phase 30 both give 500. Mode 1 falls in a straight line, and any other mode
    // follows the tint.
    const int64_t flash = c.FlashMode == 0   ? std::abs(phase - c.FlashPeriod) * 1000 / period
                          : c.FlashMode == 1 ? (c.FlashPeriod - phase) * 1000 / period
                                             : tint;
    for (int k = 0; k < 3; ++k) {
      // A stored 100 is neutral. A stored 140 is 40 above it, which at a full share of 1000 adds
      // about 102 and at 500 about 51.
      const double tintPart = static_cast<double>(SaturateDouble32(
          static_cast<double>((Channel(c.TintColor, k) - 100) * tint / 1000) * 2.55));
      add[k] = SaturateDouble32(static_cast<double>((Channel(c.FlashColor, k) - 100) * flash / 1000) * 2.55 + tintPart);
    }
    // Only the negative sums dim the image here; positive ones are added by a second pass below.
    DxSetDrawBright(255 + std::min(add[0], 0), 255 + std::min(add[1], 0), 255 + std::min(add[2], 0));
  }

  // The base comes first, so overlays lie over it in slot order. All use the same Cell, and an
  // overlay without that cell is left out.
  std::vector<Piece> pieces{{ChipEntry, CellWidth, CellHeight, HalfWidth, Height}};
  for (size_t k = 0; k < OverlayEntries.size(); ++k) {
    if (OverlayEntries[k] < 0 || Element(OverlayEntries[k], Cell) < 0) continue;
    pieces.push_back({OverlayEntries[k], OverlayCellWidths[k], OverlayCellHeights[k], OverlayHalfWidths[k],
                      OverlayHeights[k]});
  }
  const bool plain = s == 1 && z == 100;
  const auto drawWhole = [&] {
    for (const Piece& p : pieces) {
      const int img = Element(p.entry, Cell);
      const int64_t phw = sized(p.halfW), ph = sized(p.height);
      if (plain) DxDrawImage(at(x - phw), at(y - ph), img, 1);
      else DxDrawImageStretched(at(s * (x - phw)), at(s * (y - ph)), at(s * (x + phw)), at(s * y), img, 1);
    }
  };
  // The lower part is the cell's bottom half tile of rows, the upper part
  // the rest; both come from the whole image.
  const auto drawPart = [&](bool lower) {
    for (const Piece& p : pieces) {
      const int whole = Element(p.entry, 0);
      // Undoes the numbering from 1: cell 20 of 8 columns is column 3, row 2.
      const int col = (Cell - 1) % std::max(1, Columns), row = (Cell - 1) / std::max(1, Columns);
      const int sx = at(int64_t{col} * p.cellW);
      // With a cell 32 high and tiles of 16, the lower part is the last 8 rows and the upper part
      // the first 24.
      const int sy = at(lower ? (int64_t{row} + 1) * p.cellH - t / 2 : int64_t{row} * p.cellH);
      const int sh = at(lower ? t / 2 : p.cellH - t / 2);
      const int64_t phw = sized(p.halfW), ph = sized(p.height), pcw = sized(p.cellW), pch = sized(p.cellH);
      if (plain) {
        DxDrawImagePart(at(x - phw), at(lower ? y - ph + pch - t / 2 : y - ph), sx, sy, p.cellW, sh, whole, 1);
        continue;
      }
      // Half a tile after zooming: 12 for a tile of 16 at zoom 150. Both parts use it for their
      // shared edge, so they meet without a gap.
      const int64_t zt = z * t / 200;
      const int64_t top = lower ? y - ph + pch - zt : y - ph;
      const int64_t bottom = lower ? y - ph + pch : y - ph + pch - zt;
      const int sub = DxCreateSubImage(sx, sy, p.cellW, sh, whole);
      DxDrawImageStretched(at(s * (x - phw)), at(s * top), at(s * (x - phw + pcw)), at(s * bottom), sub, 1);
      // The cut-out is made anew for each draw, so its handle must be released here or every frame
      // would leave some behind.
      DxDeleteHandle(sub);
    }
  };

  if (!bush) {
    drawWhole();
    if (colour) {
      DxSetDrawBlendMode(2, 255);
      DxSetDrawBright(std::min(add[0], 255), std::min(add[1], 255), std::min(add[2], 255));
      drawWhole();
    }
  } else {
    // Must precede the blend change below, since it relies on the reduced opacity set by
    // UpdateAndDraw.
    drawPart(true);
    DxSetDrawBlendMode(BlendMode + 1, Opacity);
    drawPart(false);
    if (colour) {
      DxSetDrawBright(std::min(add[0], 255), std::min(add[1], 255), std::min(add[2], 255));
      DxSetDrawBlendMode(2, 255);
      drawPart(true);
      DxSetDrawBlendMode(2, Opacity);
      drawPart(false);
    }
  }
  if (colour) {
    // Back to the brightness the screen tone asks for, whatever the tone.
    const auto& tone = g_SystemState.effects.tone;
    // A tone of -55 gives 200, while 0 and above give 255.
    const auto back = [&](size_t k) { return tone[k] <= 0 ? 255 + tone[k] : 255; };
    // Brightness is a shared drawing setting, so without this the tint would carry over to
    // whatever is drawn next. The blend mode is not put back.
    DxSetDrawBright(back(0), back(1), back(2));
  }
}

}  // namespace narv

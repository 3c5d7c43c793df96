// The character record: construction, the basic-data settings, the chip
// setters and the character's part of a save.
#include "map/game_character.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "data/basic_data.h"
#include "data/data_file.h"
#include "data/save_fields.h"
#include "data/text_helpers.h"
#include "map/map_host.h"
#include "state/run_settings.h"

namespace narv {
namespace {
// Save formats that added fields to the character's part.
constexpr int kSaveAnimationFlags = 112;
constexpr int kSaveFlash = 115;
constexpr int kSaveStepSize = 120;
constexpr int kSaveOpacityShift = 133;
constexpr int kSaveOverlays = 138;
constexpr int kSaveAnimateInPlace = 139;
constexpr int kSavePageDirection = 140;

constexpr size_t kMaxOverlayNameBytes = 259;

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

Game_Character::Game_Character() {
  SetGraphic("");
  Pattern = g_BasicData.Option(kOptionHeroPatterns) == 5 ? 2 : 1;
  EightDirectionChip = g_BasicData.Option(kOptionEightDirectionChips) == 8 ? 1 : 0;
  ApplyBasicSettings();
}

void Game_Character::ApplyBasicSettings() {
  HalfTileCollision = g_BasicData.Option(kOptionCollision) == 1 ? 1 : 0;
  StepSize = g_BasicData.Option(kOptionWholeTileSteps) == 1 ? 2 : 1;
  switch (g_BasicData.Option(kOptionHeroPatterns)) {
    case 3: PatternBase = BasePattern = 1; break;
    case 5: PatternBase = BasePattern = 2; break;
    default: break;
  }
}

void Game_Character::SetGraphic(std::string name) {
  ChipFileName = std::move(name);
  // Only these two spellings of each suffix count; the later match wins.
  ChipKind = 0;
  if (Contains(ChipFileName, "T.png") || Contains(ChipFileName, "T.PNG")) ChipKind = 1;
  if (Contains(ChipFileName, "TX.png") || Contains(ChipFileName, "TX.PNG")) ChipKind = 2;
  if (Contains(ChipFileName, "$.png") || Contains(ChipFileName, "$.PNG")) ChipKind = -1;
}

void Game_Character::SetOverlayChip(const std::string& name, int slot) {
  slot = std::clamp(slot, 1, kMaxOverlayChips);
  if (OverlayChipFileNames.size() < static_cast<size_t>(slot)) OverlayChipFileNames.resize(static_cast<size_t>(slot));
  OverlayChipFileNames[static_cast<size_t>(slot - 1)] = name;
  OverlayChanged = 1;
  while (!OverlayChipFileNames.empty() && OverlayChipFileNames.back().empty()) OverlayChipFileNames.pop_back();
}

namespace {

// A save can hold any position or offset. The motion works in quarter
// pixels, four times a position's pixels plus four times its offset, so
// each is held where that sum fits the int range: far beyond the edge of
// any map, where nothing is drawn either way.
int32_t HeldPosition(int32_t v, int tile) {
  const int32_t bound = INT32_MAX / (8 * std::max(tile, 1));
  return std::clamp(v, -bound, bound);
}
int32_t HeldOffset(int32_t v) { return std::clamp(v, -(INT32_MAX / 16), INT32_MAX / 16); }

// Every field of the character's part in the order of the file; each format
// from 112 on added fields at the end.
template <typename S, typename Character>
bool CharacterFields(S& s, Character& c) {
  const auto all16 = [&s](std::initializer_list<decltype(&c.Opacity)> fields) {
    for (auto* v : fields) {
      if (!s.I16(*v)) return false;
    }
    return true;
  };
  const auto all32 = [&s](std::initializer_list<decltype(&c.FlashColor)> fields) {
    for (auto* v : fields) {
      if (!s.I32(*v)) return false;
    }
    return true;
  };
  if (!s.I32(c.Id) || !s.I32(c.X) || !s.I32(c.Y)) return false;
  if constexpr (S::kReading) {
    // A character saved in mid-step comes back standing on its target.
    const int tile = g_RunSettings.tileSize;
    c.X = HeldPosition(c.X, tile);
    c.Y = HeldPosition(c.Y, tile);
    c.DrawX = 2 * tile * c.X;
    c.DrawY = 2 * tile * c.Y;
  }
  if (!s.I32(c.Height) || !s.U8(c.Erased) || !s.I32(c.TileGraphic)) return false;
  if constexpr (S::kReading) {
    std::string name;
    if (!s.FileName(name, 2)) return false;
    c.SetGraphic(std::move(name));
  } else {
    s.FileName(c.ChipFileName, 2);
  }
  if (!all16({&c.Opacity, &c.BlendMode, &c.Direction, &c.Pattern})) return false;
  if (!s.U8(c.ForcedRouteActive) || !s.U8(c.Through)) return false;
  if constexpr (S::kReading) {
    const auto read = [](SaveReader& in, MoveRoute& route) { return route.Read(in); };
    if (!s.Whole(c.Route, read) || !s.Whole(c.SavedRoute, read)) {
      s.Fail();
      return false;
    }
  } else {
    c.Route.WriteSave(s.Stream());
    c.SavedRoute.WriteSave(s.Stream());
  }
  if (!all16({&c.MoveType, &c.Speed, &c.Frequency, &c.AnimationSpeed})) return false;
  // The route positions are stored in 16 bits, read back without a sign.
  for (auto* index : {&c.RouteIndex, &c.SavedRouteIndex}) {
    int16_t stored = static_cast<int16_t>(static_cast<uint16_t>(*index));
    if (!s.I16(stored)) return false;
    if constexpr (S::kReading) *index = static_cast<uint16_t>(stored);
  }
  if (!s.U8(c.DirectionFix) || !s.U8(c.AlwaysOnTop) || !s.U8(c.TurnedForEvent)) return false;
  int32_t count = static_cast<int32_t>(c.ExtraValues.size());
  if (!s.Count(count, 4)) return false;
  if constexpr (S::kReading) c.ExtraValues.assign(static_cast<size_t>(count), 0);
  for (auto& v : c.ExtraValues) {
    if (!s.I32(v)) return false;
  }
  if (s.From(kSaveAnimationFlags) && (!s.U8(c.WalkingAnimation) || !s.U8(c.SteppingAnimation))) return false;
  if (s.From(kSaveFlash) && !all32({&c.FlashColor, &c.FlashPeriod, &c.FlashPhase, &c.FlashMode})) return false;
  if (s.From(kSaveStepSize) && !s.I32(c.StepSize)) return false;
  if (s.From(kSaveOpacityShift) &&
      !all32({&c.OpacityShiftTarget, &c.OpacityShiftFrames, &c.OpacityShiftFramesLeft})) {
    return false;
  }
  if (s.From(kSaveOverlays)) {
    int16_t overlays = static_cast<int16_t>(std::min(c.OverlayChipFileNames.size(), static_cast<size_t>(kMaxOverlayChips)));
    if (!s.I16(overlays)) return false;
    if constexpr (S::kReading) {
      // Each overlay takes at least its count and its zero.
      if (overlays < 0 || !s.Holds(int64_t{overlays} * 3)) {
        s.Fail();
        return false;
      }
      c.OverlayChipFileNames.clear();
      for (int i = 0; i < overlays; ++i) {
        std::string overlay;
        if (!s.FileName(overlay, 2)) return false;
        // The editor never writes longer names; a longer one is cut there.
        if (overlay.size() > kMaxOverlayNameBytes) overlay.resize(kMaxOverlayNameBytes);
        c.SetOverlayChip(overlay, i + 1);
      }
    } else {
      for (int i = 0; i < overlays; ++i) {
        const std::string& name = c.OverlayChipFileNames[static_cast<size_t>(i)];
        s.FileName(name.substr(0, std::min(name.find('\0'), kMaxOverlayNameBytes)), 2);
      }
    }
    if (!s.I32(c.FixedCell) || !s.U8(c.DrawThroughMask) || !s.I32(c.PixelOffsetX) || !s.I32(c.PixelOffsetY)) {
      return false;
    }
    if constexpr (S::kReading) {
      c.PixelOffsetX = HeldOffset(c.PixelOffsetX);
      c.PixelOffsetY = HeldOffset(c.PixelOffsetY);
      c.DrawX += 4 * c.PixelOffsetX;
      c.DrawY += 4 * c.PixelOffsetY;
    }
  }
  if (s.From(kSaveAnimateInPlace) && !s.I32(c.AnimateInPlace)) return false;
  if (s.From(kSavePageDirection) && (!s.I16(c.BasePattern) || !s.I16(c.PageDirection))) return false;
  return true;
}

}  // namespace

void Game_Character::WriteSave(SaveWriter& out) const {
  SaveFieldWriter s(out);
  CharacterFields(s, *this);
}

bool Game_Character::ReadSave(SaveReader& in) {
  SaveFieldReader s(in);
  return ReadSave(s);
}

bool Game_Character::ReadSave(SaveFieldReader& s) { return CharacterFields(s, *this); }

int32_t CharacterSpeed(int speedIndex, bool heroOrFollower) {
  const int i = std::clamp(speedIndex, 0, kSpeedCount - 1);
  const size_t setting = static_cast<size_t>(2 * i + (heroOrFollower ? 1 : 2));
  if (setting < g_BasicData.settings.size()) return g_BasicData.settings[setting];
  return int32_t{1} << i;
}

}  // namespace narv

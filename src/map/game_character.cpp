// The character record: construction, the basic-data settings, the chip
// setters and the character's part of a save.
#include "map/game_character.h"

#include <algorithm>
#include <cstdint>

#include "data/basic_data.h"
#include "data/data_file.h"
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

// A file name of the save: a 16-bit count with the zero, in the locale's
// code page unless the save's strings are UTF-8. Names hold no control
// escapes, so they are not upgraded as message texts are.
bool ReadFileName(SaveReader& in, std::string* out) {
  std::string text;
  if (!in.ReadString(&text, 2)) {
    in.Fail();
    return false;
  }
  *out = in.TextIsUtf8() ? std::move(text) : CodePageToUtf8(text.c_str(), CurrentLocaleName());
  return true;
}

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

void Game_Character::WriteSave(SaveWriter& out) const {
  out.WriteInt32(Id);
  out.WriteInt32(X);
  out.WriteInt32(Y);
  out.WriteInt32(Height);
  out.WriteByte(Erased);
  out.WriteInt32(TileGraphic);
  out.WriteString(ChipFileName, 2);
  for (int16_t v : {Opacity, BlendMode, Direction, Pattern}) out.WriteInt16(v);
  out.WriteByte(ForcedRouteActive);
  out.WriteByte(Through);
  Route.WriteSave(out);
  SavedRoute.WriteSave(out);
  for (int16_t v : {MoveType, Speed, Frequency, AnimationSpeed}) out.WriteInt16(v);
  for (int32_t index : {RouteIndex, SavedRouteIndex}) {
    out.WriteInt16(static_cast<int16_t>(static_cast<uint16_t>(index)));
  }
  out.WriteByte(DirectionFix);
  out.WriteByte(AlwaysOnTop);
  out.WriteByte(TurnedForEvent);
  out.WriteInt32(static_cast<int32_t>(ExtraValues.size()));
  for (int32_t v : ExtraValues) out.WriteInt32(v);
  out.WriteByte(WalkingAnimation);
  out.WriteByte(SteppingAnimation);
  for (int32_t v : {FlashColor, FlashPeriod, FlashPhase, FlashMode}) out.WriteInt32(v);
  out.WriteInt32(StepSize);
  for (int32_t v : {OpacityShiftTarget, OpacityShiftFrames, OpacityShiftFramesLeft}) out.WriteInt32(v);
  const size_t overlays = std::min(OverlayChipFileNames.size(), static_cast<size_t>(kMaxOverlayChips));
  out.WriteInt16(static_cast<int16_t>(overlays));
  for (size_t i = 0; i < overlays; ++i) {
    const std::string& name = OverlayChipFileNames[i];
    out.WriteString(name.substr(0, std::min(name.find('\0'), kMaxOverlayNameBytes)), 2);
  }
  out.WriteInt32(FixedCell);
  out.WriteByte(DrawThroughMask);
  out.WriteInt32(PixelOffsetX);
  out.WriteInt32(PixelOffsetY);
  out.WriteInt32(AnimateInPlace);
  out.WriteInt16(BasePattern);
  out.WriteInt16(PageDirection);
}

bool Game_Character::ReadSave(SaveReader& in) {
  auto Read8 = [&in](uint8_t* out) { return in.ReadByte(out); };
  auto Read16 = [&in](int16_t* out) { return in.ReadInt16(out); };
  auto Read32 = [&in](int32_t* out) { return in.ReadInt32(out); };
  auto Fail = [&in] {
    in.Fail();
    return false;
  };
  const int version = in.FormatVersion();
  const int tile = g_RunSettings.tileSize;
  if (!Read32(&Id) || !Read32(&X) || !Read32(&Y)) return false;
  // A character saved in mid-step comes back standing on its target. A
  // damaged save can hold any position or offset, so the drawn position is
  // worked out wide and held to the range.
  const auto held = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  DrawX = held(int64_t{2} * tile * X);
  DrawY = held(int64_t{2} * tile * Y);
  if (!Read32(&Height) || !Read8(&Erased) || !Read32(&TileGraphic)) return false;
  std::string name;
  if (!ReadFileName(in, &name)) return false;
  SetGraphic(std::move(name));
  for (int16_t* f : {&Opacity, &BlendMode, &Direction, &Pattern}) {
    if (!Read16(f)) return false;
  }
  if (!Read8(&ForcedRouteActive) || !Read8(&Through)) return false;
  if (!Route.Read(in) || !SavedRoute.Read(in)) return Fail();
  for (int16_t* f : {&MoveType, &Speed, &Frequency, &AnimationSpeed}) {
    if (!Read16(f)) return false;
  }
  for (int32_t* index : {&RouteIndex, &SavedRouteIndex}) {
    int16_t stored = 0;
    if (!Read16(&stored)) return false;
    *index = static_cast<uint16_t>(stored);
  }
  if (!Read8(&DirectionFix) || !Read8(&AlwaysOnTop) || !Read8(&TurnedForEvent)) return false;
  int32_t count = 0;
  if (!in.ReadCount(&count, 4)) return false;
  ExtraValues.assign(static_cast<size_t>(count), 0);
  for (int32_t& v : ExtraValues) {
    if (!Read32(&v)) return false;
  }
  if (version >= kSaveAnimationFlags && (!Read8(&WalkingAnimation) || !Read8(&SteppingAnimation))) return false;
  if (version >= kSaveFlash) {
    for (int32_t* f : {&FlashColor, &FlashPeriod, &FlashPhase, &FlashMode}) {
      if (!Read32(f)) return false;
    }
  }
  if (version >= kSaveStepSize && !Read32(&StepSize)) return false;
  if (version >= kSaveOpacityShift) {
    for (int32_t* f : {&OpacityShiftTarget, &OpacityShiftFrames, &OpacityShiftFramesLeft}) {
      if (!Read32(f)) return false;
    }
  }
  if (version >= kSaveOverlays) {
    int16_t overlays = 0;
    if (!Read16(&overlays)) return false;
    // Each overlay takes at least its count and its zero.
    if (overlays < 0 || int64_t{overlays} * 3 > in.Remaining()) return Fail();
    OverlayChipFileNames.clear();
    for (int i = 0; i < overlays; ++i) {
      std::string overlay;
      if (!ReadFileName(in, &overlay)) return false;
      // The editor never writes longer names; a longer one is cut there.
      if (overlay.size() > kMaxOverlayNameBytes) overlay.resize(kMaxOverlayNameBytes);
      SetOverlayChip(overlay, i + 1);
    }
    if (!Read32(&FixedCell) || !Read8(&DrawThroughMask) || !Read32(&PixelOffsetX) || !Read32(&PixelOffsetY))
      return false;
    DrawX = held(DrawX + int64_t{4} * PixelOffsetX);
    DrawY = held(DrawY + int64_t{4} * PixelOffsetY);
  }
  if (version >= kSaveAnimateInPlace && !Read32(&AnimateInPlace)) return false;
  if (version >= kSavePageDirection && (!Read16(&BasePattern) || !Read16(&PageDirection))) return false;
  return true;
}

int32_t CharacterSpeed(int speedIndex, bool heroOrFollower) {
  const int i = std::clamp(speedIndex, 0, kSpeedCount - 1);
  const size_t setting = static_cast<size_t>(2 * i + (heroOrFollower ? 1 : 2));
  if (setting < g_BasicData.settings.size()) return g_BasicData.settings[setting];
  return int32_t{1} << i;
}

}  // namespace narv

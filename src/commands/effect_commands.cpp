// The effect command: effects on a range of pictures, on one character, on
// the map view's zoom and on the mask layer. It only starts them; they run
// frame by frame in the pictures, the characters and the map.
#include <algorithm>
#include <cstdint>
#include <string>

#include "catalogue/message_catalogue.h"
#include "commands/command_operands.h"
#include "commands/families.h"
#include "commands/mask_commands.h"
#include "interpreter/debug_watch.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "map/game_character.h"
#include "map/map_state.h"
#include "message/control_expansion.h"
#include "pictures/picture_list.h"
#include "pictures/picture_watch.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// The targets of the option word's low four bits.
enum EffectTarget { kPictures = 0, kCharacter = 1, kMapZoom = 2, kMaskAndDisplay = 3 };

// The character effects (bits 4-11 of the option word).
enum CharacterEffect {
  kTint = 0,
  kShake = 1,
  kCycleFade = 2,
  kCycleDrop = 3,
  kOpacityShift = 4,
  kFixedCell = 5,
  kHeight = 6,
  kPixelMove = 7,
  kAnimateInPlace = 8,
  kGraphic = 50,
  kOverlay = 51,
};

// A colour component held to -100..100 and stored as 100 + it, packed red,
// green, blue from the high byte down.
int32_t PackCharacterColour(int32_t r, int32_t g, int32_t b) {
  const auto channel = [](int32_t v) { return std::clamp(v, -100, 100) + 100; };
  return channel(r) << 16 | channel(g) << 8 | channel(b);
}

// The watch trace of the debug window: one line per watched picture of the
// range, in the order of the watch list.
void TraceEffect(int32_t first, int32_t last) {
  if (g_WatchedPictures.empty() || !CurrentInterpreterShellHost().DebugWindowOpen()) return;
  const std::string word = LocalizeMessage("Effect");
  for (int32_t number : g_WatchedPictures) {
    if (number < first || number > last) continue;
    CurrentInterpreterShellHost().AppendDebugText((FormatPictureWatchLine(number, word) + "\r\n").c_str());
  }
}

void ApplyPicturesEffect(EventInterpreter& in, const EventCommand& c, int32_t code) {
  int32_t first = in.ReadInt(Arg(c, 3)), last = in.ReadInt(Arg(c, 4));
  if (first > last) std::swap(first, last);
  // The arguments are read from the last to the first, the order in which
  // random and reported operands have always been read.
  PictureEffect effect;
  effect.frames = in.ReadInt(Arg(c, 2));
  effect.arg3 = in.ReadInt(Arg(c, 7));
  effect.arg2 = in.ReadInt(Arg(c, 6));
  effect.arg1 = in.ReadInt(Arg(c, 5));
  effect.code = code;
  ApplyPictureEffect(first, last, effect);
  TraceEffect(first, last);
}

// A file name of the command's text, expanded for the running event.
std::string ExpandedName(EventInterpreter& in, const EventCommand& c) {
  return ExpandControlCodes(in.mapEventId, in.commonEventId, in.selfMapId, Text(c, 0));
}

void ApplyCharacterEffect(EventInterpreter& in, const EventCommand& c, int32_t code) {
  Game_Character* ch = in.FindCharacter(Arg(c, 3));
  if (!ch) return;
  const auto read = [&](size_t i) { return in.ReadInt(Arg(c, i)); };
  switch (code) {
    case kTint:
      ch->TintColor = PackCharacterColour(read(5), read(6), read(7));
      ch->TintFrames = ch->TintFramesLeft = read(2);
      break;
    case kShake:
      ch->ShakeAmplitudeX = read(5);
      ch->ShakeAmplitudeY = read(6);
      ch->ShakeCount = read(7);
      ch->ShakeHalfPeriod = std::max(read(2), 1);
      ch->ShakePhase = static_cast<int32_t>(std::min<int64_t>(int64_t{ch->ShakeHalfPeriod} * 2, INT32_MAX));
      break;
    case kCycleFade:
    case kCycleDrop:
      ch->FlashColor = PackCharacterColour(read(5), read(6), read(7));
      ch->FlashPeriod = read(2);
      ch->FlashPhase = 0;
      ch->FlashMode = code == kCycleFade ? 0 : 1;
      break;
    case kOpacityShift: {
      // The change starts from the offset shown now.
      const int32_t left = std::max(ch->OpacityShiftFramesLeft, 0);
      ch->OpacityShiftStart = Saturate32(ch->OpacityShiftTarget - MulDiv64(int64_t{ch->OpacityShiftTarget} - ch->OpacityShiftStart,
                                                                            left, std::max(ch->OpacityShiftFrames, 1)));
      ch->OpacityShiftTarget = read(5);
      ch->OpacityShiftFramesLeft = ch->OpacityShiftFrames = read(2);
      break;
    }
    case kFixedCell:
      ch->FixedCell = read(5);
      break;
    case kHeight:
      ch->Height = read(5);
      break;
    case kPixelMove:
      ch->MoveByPixels(read(5), read(6));
      break;
    case kAnimateInPlace:
      ch->AnimateInPlace = std::clamp(Arg(c, 5), 0, 1);
      break;
    case kGraphic:
      ch->SetGraphic(ExpandedName(in, c));
      break;
    case kOverlay:
      ch->SetOverlayChip(ExpandedName(in, c), read(5));
      break;
    default:
      break;
  }
}

// Only code 0 zooms the map view: toward the percentage about the point,
// starting from the zoom shown now.
void ApplyMapZoom(EventInterpreter& in, const EventCommand& c, int32_t code) {
  if (code != 0) return;
  MapState& m = g_MapState;
  const int32_t zoom = std::max(in.ReadInt(Arg(c, 7)), 1);
  const int32_t frames = in.ReadInt(Arg(c, 2));
  const int32_t centreX = in.ReadInt(Arg(c, 5)), centreY = in.ReadInt(Arg(c, 6));
  const int32_t left = std::max(m.zoomFramesLeft, 0), total = std::max(m.zoomFrames, 1);
  const auto current = [&](int32_t target, int32_t start) {
    return Saturate32(target - MulDiv64(int64_t{target} - start, left, total));
  };
  m.zoomStart = current(m.zoomTarget, m.zoomStart);
  if (m.zoomStart == 100) {
    m.zoomCenterXStart = centreX;
    m.zoomCenterYStart = centreY;
  } else {
    m.zoomCenterXStart = current(m.zoomCenterXTarget, m.zoomCenterXStart);
    m.zoomCenterYStart = current(m.zoomCenterYTarget, m.zoomCenterYStart);
  }
  m.zoomCenterXTarget = centreX;
  m.zoomCenterYTarget = centreY;
  m.zoomTarget = zoom;
  m.zoomFramesLeft = m.zoomFrames = frames;
}

bool ApplyEffect(EventInterpreter& in) {
  const EventCommand* c = in.currentCommand;
  if (!c) return true;
  const int32_t word = Arg(*c, 1);
  const int32_t code = (word >> 4) & 0xFF;
  switch (word & 15) {
    case kPictures:
      ApplyPicturesEffect(in, *c, code);
      break;
    case kCharacter:
      ApplyCharacterEffect(in, *c, code);
      break;
    case kMapZoom:
      ApplyMapZoom(in, *c, code);
      break;
    case kMaskAndDisplay:
      ApplyMaskEffect(in, code);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

void RegisterEffectCommands() {
  RegisterFamily({
      {Code::Effect, &ApplyEffect, CommandExit::kResult},
  });
}

}  // namespace narv::commands

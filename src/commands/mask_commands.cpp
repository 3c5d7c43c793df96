/*
 * Carries out one mask option of the effect command, chosen by a code the caller passes in. Some
 * options mark pictures, characters or tile layers to draw through the mask layer or not; the
 * others fill that layer or draw an image into it. ApplyMaskEffect reads the operands from the
 * interpreter's current command and passes them on, with MarkCharacters setting the flags of
 * characters.
 */
#include "commands/mask_commands.h"

#include <algorithm>
#include <limits>
#include <string>

#include "commands/command_operands.h"
#include "map/map_settings.h"
#include "map/map_state.h"
#include "screen/mask_layer.h"
#include "pictures/picture_list.h"
#include "state/game_state.h"

namespace narv::commands {
namespace {

enum MaskCode : int32_t {
  kLeaveAll = 0,
  kPicturesEnter = 1,
  kPicturesLeave = 2,
  kFillPass = 3,
  kFillBlock = 4,
  kCopyMaskImage = 5,
  kAddMaskImage = 6,
  kCharactersEnter = 7,
  kCharactersLeave = 8,
  kTilesEnter = 9,
  kTilesLeave = 10,
};

// The characters of the reference range first..last: followers -7..-3, the
// hero -2, the running map event -1, and every map event whose id lies in
// it.
void MarkCharacters(EventInterpreter& in, int32_t first, int32_t last, uint8_t through) {
  // The clamp keeps the loop within -7..-1: a range -10..5 visits -7 to -1, and 3..8 visits
  // nothing here.
  for (int32_t ref = std::max(first, -7); ref <= std::min(last, -1); ++ref) {
    if (Game_Character* c = in.FindCharacter(ref)) c->DrawThroughMask = through;
  }
  for (Game_Event& e : g_MapState.events) {
    if (e.Id >= first && e.Id <= last && e.Id >= 0) e.DrawThroughMask = through;
  }
}

}  // namespace

void ApplyMaskEffect(EventInterpreter& in, int32_t code) {
  const EventCommand* c = in.currentCommand;
  if (!c) return;
  const auto range = [&](int32_t* first, int32_t* last) {
    // The two operands may come in either order: 9 and 4 give the range 4..9.
    const int32_t a = in.ReadInt(Arg(*c, 3)), b = in.ReadInt(Arg(*c, 4));
    *first = std::min(a, b);
    *last = std::max(a, b);
  };
  int32_t first = 0, last = 0;
  switch (code) {
    case kLeaveAll:
      // Effect 1002 is 1000 + kPicturesLeave, here applied to the widest possible range of
      // numbers.
      ApplyPictureEffect(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), {1002, 0, 0, 0, 0});
      ClearMasks();
      return;
    case kPicturesEnter:
    case kPicturesLeave:
      range(&first, &last);
      ApplyPictureEffect(first, last, {1000 + code, 0, 0, 0, 0});
      return;
    case kFillPass:
    case kFillBlock:
      FillMaskLayer(code == kFillPass ? 0 : 1);
      return;
    case kCopyMaskImage:
    case kAddMaskImage: {
      const int32_t x = in.ReadInt(Arg(*c, 5)), y = in.ReadInt(Arg(*c, 6));
      const std::string name =
          ExpandControlCodes(in.mapEventId, in.commonEventId, in.selfMapId, Text(*c, 0), {.valuesOnly = true});
      // Argument 7 is passed as it stands, while x and y go through ReadInt.
      g_MaskLayer.DrawMaskImage(x, y, code == kCopyMaskImage ? 0 : 1, Arg(*c, 7), name);
      return;
    }
    case kCharactersEnter:
    case kCharactersLeave:
      range(&first, &last);
      MarkCharacters(in, first, last, code == kCharactersEnter ? 1 : 0);
      return;
    case kTilesEnter:
    case kTilesLeave:
      SetTilesUnderMask(code == kTilesEnter);
      return;
    default:
      return;
  }
}

}  // namespace narv::commands

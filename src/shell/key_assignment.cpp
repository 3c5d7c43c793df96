#include "shell/key_assignment.h"

#include <array>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "picture/state/game_state.h"
#include "shell/shell_globals.h"

namespace narv {
namespace {
// The mask of a pad code 301-320: the button bits in order, but 318 and 319
// name the bits of 307 and 310 again and 320 one past 317.
int32_t PadMask(int32_t code) {
  if (code == 318) return 0x400;
  if (code == 319) return 0x2000;
  if (code == 320) return 0x400000;
  return int32_t{0x10} << (code - 301);
}
}  // namespace

void SetKeyAssignment(int32_t code, int button, bool keyboard, SystemState* state) {
  SystemState& s = state ? *state : g_SystemState;
  const bool valid = keyboard ? (code != 0 && code >= 100 && code <= 355) : (code >= 301 && code <= 320);
  if (!valid || button < 0 || button > 2) {
    if (!valid && g_TestPlay) {
      ReportError(true,
                  LocalizeMessage(keyboard ? "ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました"
                                           : "ERROR:キー設定(パッド)で範囲外(301～308外)の値を与えました"),
                  "", "");
    }
    return;
  }
  std::array<int32_t, 3>& slots = keyboard ? s.keyboardCodes : s.padMasks;
  const int32_t value = keyboard ? code : PadMask(code);
  const int32_t old = slots[static_cast<size_t>(button)];
  for (size_t i = 0; i < slots.size(); ++i) {
    if (static_cast<int>(i) != button && slots[i] == value) slots[i] = old;
  }
  slots[static_cast<size_t>(button)] = value;
}

int32_t GetKeyAssignment(int button, bool keyboard, const SystemState* state) {
  const SystemState& s = state ? *state : g_SystemState;
  if (button < 0 || button > 2) return 0;
  if (keyboard) return s.keyboardCodes[static_cast<size_t>(button)];
  const int32_t mask = s.padMasks[static_cast<size_t>(button)];
  for (int n = 0; n < 15; ++n) {
    if (mask == (int32_t{0x10} << n)) return 301 + n;
  }
  return 0;
}

}  // namespace narv

/*
 * Translates between the codes callers use for keys and pad buttons and the values kept in the
 * system state, and turns those values into display names. Keyboard codes are stored unchanged,
 * but pad codes are stored as bit masks, so reading a pad button means searching for the bit that
 * matches. Setting and reading a code work on the given state, or on g_SystemState for null, while
 * the name of an assignment comes from g_SystemState alone.
 */
#include "shell/key_assignment.h"

#include <array>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "state/game_state.h"
#include "shell/shell_globals.h"
#include "state/run_settings.h"

namespace narv {
namespace {
// The mask of a pad code 301-320: the button bits in order, but 318 and 319
// name the bits of 307 and 310 again and 320 one past 317.
int32_t PadMask(int32_t code) {
  // Code 301 gives 0x10 and 307 gives 0x10 << 6 = 0x400. As 318 yields that same mask, a button
  // set with 318 reads back as 307, and one set with 319 as 310.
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
    // A bad button number with a good code returns without a report.
    if (!valid && g_RunSettings.testPlay) {
      ReportError(true,
                  LocalizeMessage(keyboard ? "ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました"
                                           : "ERROR:キー設定(パッド)で範囲外(301～308外)の値を与えました"),
                  "", "");
    }
    return;
  }
  std::array<int32_t, 3>& slots = keyboard ? s.keyboardCodes : s.padMasks;
  const int32_t value = keyboard ? code : PadMask(code);
  // The old value has to be read before any slot changes, because a clashing slot takes it over.
  // With {144, 145, 146}, giving 145 to button 0 leaves {145, 144, 146}. Clashes are found by
  // stored value, so two pad codes with one mask count as the same.
  const int32_t old = slots[static_cast<size_t>(button)];
  for (size_t i = 0; i < slots.size(); ++i) {
    if (static_cast<int>(i) != button && slots[i] == value) slots[i] = old;
  }
  slots[static_cast<size_t>(button)] = value;
}

namespace {
struct KeyName {
  int index;
  const char* name;
  bool localized;  // looked up in the message catalogue
};

// Indexes here are keyboard codes minus 100. The digits 1 to 9 (2-10) and F1 to F10 (59-68) are
// absent because GetKeyName computes them before it searches.
constexpr KeyName kKeyNames[] = {
    {1, "ESC", false},       {11, "0", false},        {12, "-", false},       {14, "BS", false},
    {15, "TAB", false},      {16, "Q", false},        {17, "W", false},       {18, "E", false},
    {19, "R", false},        {20, "T", false},        {21, "Y", false},       {22, "U", false},
    {23, "I", false},        {24, "O", false},        {25, "P", false},       {26, "[", false},
    {27, "]", false},        {28, "Enter", false},    {29, "左Ctrl", true},   {30, "A", false},
    {31, "S", false},        {32, "D", false},        {33, "F", false},       {34, "G", false},
    {35, "H", false},        {36, "J", false},        {37, "K", false},       {38, "L", false},
    {39, ";", true},         {42, "左Shift", true},   {43, "\\", false},    {125, "\\", false},
    {44, "Z", false},        {45, "X", false},        {46, "C", false},       {47, "V", false},
    {48, "B", false},        {49, "N", false},        {50, "M", false},       {51, ",", true},
    {52, ".", false},        {53, "/", false},        {54, "右Shift", true},  {55, "Num *", false},
    {56, "左Alt", true},     {57, "SPACE", false},    {58, "Caps", false},    {69, "NumLock", false},
    {70, "Scroll", false},   {71, "Num 7", false},    {72, "Num 8", false},   {73, "Num 9", false},
    {74, "Num -", false},    {75, "Num 4", false},    {76, "Num 5", false},   {77, "Num 6", false},
    {78, "Num +", false},    {79, "Num 1", false},    {80, "Num 2", false},   {81, "Num 3", false},
    {82, "Num 0", false},    {83, "Num .", false},    {87, "F11", false},     {88, "F12", false},
    {144, "^", false},       {145, "@", false},       {146, ":", true},       {156, "Num Enter", false},
    {157, "右Ctrl", true},   {181, "Num /", false},   {184, "右Alt", true},   {197, "Pause", false},
    {199, "HOME", false},    {200, "↑", true},        {201, "PageUp", false}, {203, "←", true},
    {205, "→", true},        {207, "END", false},     {208, "↓", true},       {209, "PageDown", false},
    {211, "DEL", false},
};
}  // namespace

std::string GetKeyName(int index) {
  // Index 2 is "1" and index 10 is "9"; the 0 key follows at 11 and so comes from the table.
  if (index >= 2 && index <= 10) return std::to_string(index - 1);
  if (index >= 59 && index <= 68) return "F" + std::to_string(index - 58);
  for (const KeyName& k : kKeyNames) {
    if (k.index == index) return k.localized ? LocalizeMessage(k.name) : k.name;
  }
  return "???";
}

std::string GetKeyAssignmentName(int button, bool keyboard) {
  if (button < 0 || button > 2) return std::string();
  if (keyboard) return GetKeyName(g_SystemState.keyboardCodes[static_cast<size_t>(button)] - 100);
  const int32_t mask = g_SystemState.padMasks[static_cast<size_t>(button)];
  for (int n = 1; n <= 15; ++n) {
    // Mask 0x400 matches at n = 7. The text is looked up with its number already joined, so the
    // catalogue needs an entry for each number to translate it.
    if (mask == (int32_t{0x10} << (n - 1))) return LocalizeMessage("ボタン" + std::to_string(n));
  }
  return std::string();
}

int32_t GetKeyAssignment(int button, bool keyboard, const SystemState* state) {
  const SystemState& s = state ? *state : g_SystemState;
  if (button < 0 || button > 2) return 0;
  if (keyboard) return s.keyboardCodes[static_cast<size_t>(button)];
  const int32_t mask = s.padMasks[static_cast<size_t>(button)];
  // Reverses PadMask for fifteen bits: 0x2000 matches at n = 9 and gives 310. The masks of codes
  // 316, 317 and 320 lie above this range and give 0.
  for (int n = 0; n < 15; ++n) {
    if (mask == (int32_t{0x10} << n)) return 301 + n;
  }
  return 0;
}

}  // namespace narv

#include "shell/key_input_display.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "data/database.h"
#include "interpreter/event_interpreter.h"
#include "map/game_event.h"
#include "map/map_state.h"
#include "platform/dx.h"
#include "platform/dx_key_input.h"
#include "platform/dx_text.h"
#include "shell/shell_globals.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// The system database's colour list; rows 10, 11 and 12 colour the input.
constexpr int kColourType = 12;
constexpr int kTextRow = 10, kCaretRow = 11, kCandidateRow = 12;

// A cell the colour list lacks takes the value a read would give, without
// the report a read makes: the input is drawn every frame, and a report
// each frame would stop the player typing.
int32_t ColourPart(int row, int field) {
  const Database& db = g_SystemDb;
  if (db.GetRowCount(kColourType) < 0) return 0;
  if (row >= db.GetRowCount(kColourType)) {
    return kColourType < static_cast<int>(db.types.size()) ? db.types[kColourType].DefaultOf(field) : 0;
  }
  if (field >= db.GetFieldCount(kColourType)) return 0;
  return db.GetInt(kColourType, row, field);
}

unsigned RowColour(int row) {
  const auto part = [row](int field) { return std::max(0, ColourPart(row, field)); };
  return DxGetColor(part(0), part(1), part(2));
}

// Positions 1-34 of the key input's colour list (entry p - 1): the odd ones
// up to 13 are colours, the even ones up to 14 their edges and 15-20 the
// backgrounds, all set; 21 on are left as they are (-1).
std::array<int, 34> InputColours() {
  std::array<int, 34> c{};
  std::fill(c.begin() + 20, c.end(), -1);
  const int text = static_cast<int>(RowColour(kTextRow));
  const int caret = static_cast<int>(RowColour(kCaretRow));
  const int candidate = static_cast<int>(RowColour(kCandidateRow));
  for (int p : {1, 3, 7, 11}) c[static_cast<size_t>(p - 1)] = text;
  c[5 - 1] = caret;
  for (int p : {9, 13}) c[static_cast<size_t>(p - 1)] = candidate;
  return c;
}

// The font type for the text-input smoothing setting (0 plain, 1 smoothed,
// 2 edged, 3 both); -1 for a value that leaves the font as it is.
int FontTypeFor(int32_t smoothing) {
  switch (smoothing) {
    case 0: return kDxFontTypeNormal;
    case 1: return kDxFontTypeAntialiasing8x8;
    case 2: return kDxFontTypeEdge;
    case 3: return kDxFontTypeAntialiasing8x8Edge;
    default: return -1;
  }
}

}  // namespace

void ApplyKeyInputColors(EventInterpreter& interpreter) {
  // Only the innermost called event types: an input its caller opened
  // waits undrawn until the call returns.
  EventInterpreter* it = &interpreter;
  while (!it->children.empty() && it->children.front()) it = it->children.front().get();
  if (it->textInputHandle == 0) return;
  DxSetKeyInputColors(InputColours());
  const SystemState& s = g_SystemState;
  const int type = FontTypeFor(s.keyInputTextSmoothing);
  if (type >= 0) DxSetDefaultFontType(type);
  DxDrawKeyInput(s.keyInputTextX * g_RunSettings.screenScale, s.keyInputTextY * g_RunSettings.screenScale,
                 it->textInputHandle, 1);
}

void DrawOpenKeyInputs() {
  ApplyKeyInputColors(g_MainInterpreter);
  for (Game_Event& event : g_MapState.events) {
    for (EventInterpreter& interpreter : event.Interpreters) ApplyKeyInputColors(interpreter);
  }
  for (ParallelCommonEventSlot& slot : g_MapState.parallelCommonEvents) {
    for (EventInterpreter& interpreter : slot.interpreters) ApplyKeyInputColors(interpreter);
  }
}

}  // namespace narv

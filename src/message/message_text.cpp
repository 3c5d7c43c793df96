/*
 * Starts a message text anew, records the size of its lines during layout and measures the result;
 * it also limits font sizes. BeginMessage empties the line lists, Render's layout pass fills them
 * through RecordLineMetrics, and Measure folds them into one width and height.
 */
#include "message/message_text.h"

#include <algorithm>

#include "data/basic_data.h"
#include "interpreter/integer_math.h"
#include "message/message_host.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/dx_text.h"
#include "state/run_settings.h"

namespace narv {

// These are defaults of the platform, not of this object: each new text sets them again for
// everyone.
MessageText::MessageText() {
  DxSetDefaultFontType(kDxFontTypeAntialiasing8x8);
  DxSetDefaultFontThickness(5);
}

void MessageText::BeginMessage() {
  // Kept to compare with SourceText; the windows clear it to force a fresh start even for the same
  // text.
  BegunText = SourceText;
  LineWidths.clear();
  LineTops.clear();
  LineSizes.clear();
  MaxLineWidth = 0;
  MaxLineRawWidth = 0;
  if (Instant) {
    TypePos = 1'000'000.0;
  } else {
    PrevTypePos = 0.0;
    TypePos = 0.0;
  }
  WorkText = SourceText;
  WaitPos = WaitFrames = PausePos = UntypedBytes = 0;
  Paused = AutoClose = 0;
  // The first frame must not type past the first speed escape before it
  // takes effect.
  static constexpr char kSpeedEscape[] = {0x01, 0x06, 0x0C};
  const size_t p = WorkText.find(std::string_view(kSpeedEscape, 3));
  // A frame types frameStep * speed / 30 bytes. With the escape at byte 9 and a step of 2, the cap
  // is 10 * 30 / 2 = 150, which types just 10 bytes.
  if (p != std::string::npos)
    TypingSpeed = std::max(1.0, std::min(TypingSpeed, (static_cast<double>(p) + 1) * 30.0 / g_RunSettings.frameStep));
}

void MessageText::RecordLineMetrics(int size) {
  const size_t n = static_cast<size_t>(std::max(0, LineIndex)) + 1;
  for (auto* list : {&LineWidths, &LineTops, &LineSizes, &LineRawWidths})
    if (list->size() < n) list->resize(n, 0);
  const size_t line = n - 1;
  const int div = std::max(1, ScaleDiv);
  // Widened before doubling so a huge pen position cannot overflow; a divisor below 1 counts as 1.
  const int w = Saturate32(int64_t{PenX} * 2 / div);
  // Width keeps the furthest pen position of the line, while top and size below take the latest
  // call.
  if (LineWidths[line] < w) {
    LineWidths[line] = w;
    LineRawWidths[line] = PenX;
    MaxLineWidth = std::max(MaxLineWidth, LineWidths[line]);
    MaxLineRawWidth = std::max(MaxLineRawWidth, LineRawWidths[line]);
  }
  LineTops[line] = Saturate32(int64_t{PenY} * 2 / div);
  LineSizes[line] = size;
}

void MessageText::Measure(int* width, int* height) {
  Render(0, 0.0, 1.0, 1.0);
  int w = 0, h = 0;
  for (size_t i = 0; i < LineWidths.size(); ++i) {
    w = std::max(w, LineWidths[i]);
    const int size = i < LineSizes.size() ? LineSizes[i] : 0;
    const int top = i < LineTops.size() ? LineTops[i] : 0;
    // Tops 0 and 30 with sizes 24 and 40 give a height of 70.
    h = std::max(h, Saturate32(int64_t{top} + size));
  }
  if (width) *width = w;
  if (height) *height = h;
}

int MessageText::ColorAt(int row) const {
  if (row >= 0 && static_cast<size_t>(row) < ColorTable.size()) return ColorTable[row];
  return static_cast<int>(DxGetColor(0, 0, 0));
}

int ClampFontSize(int size) {
  const int scale = g_RunSettings.screenScale;
  const bool old = g_BasicData.DataVersion() < 220;
  // No platform id of the old system family exists here, so the remapping
  // of sizes it could not draw never applies.
  if (scale >= 2) {
    if (old) size = std::min(size, 80);
    size = std::max(size, 2);
    // At scale 2 a request for 100 becomes 64, so the scaled glyph stays within 128.
    return std::min(size, 128 / scale);
  }
  // A size of 5 becomes 7 for data before 220 and stays 5 for newer data.
  if (old) size = std::clamp(size, 7, 128);
  else size = std::max(size, 4);
  return std::min(size, 128);
}

int GetFontThickness() { return g_SystemState.message.FontThickness; }

}  // namespace narv

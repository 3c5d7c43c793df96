/*
 * Measures how fast the frame loop runs and how many frames it draws, advances the play time, and
 * keeps the window caption current. FrameLoop counts a pass after each update, and the resulting
 * MeasuredFps decides which pacing the next pass uses. DrawStatusOverlay runs inside a drawn pass,
 * before that pass is counted: the scale hint may claim the caption first, otherwise
 * statusDisplayMode picks the title, test-play or frame-rate line. Both paths share g_rate, which
 * also remembers what the caption shows, so the title and frame-rate lines are not rewritten on
 * every frame.
 */
#include "shell/frame_rate.h"

#include <algorithm>
#include <array>
#include <string>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/integer_math.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "shell/debug_page.h"
#include "shell/input_state.h"
#include "shell/replay_record.h"
#include "shell/shell_globals.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr int kNoMode = -999999;  // unlike any display mode: rebuild the caption

struct FrameRateState {
  // Internal rate and play time.
  bool started = false;
  int passes = 0;
  // Passes counted in the last two finished half seconds; the half still running is in passes.
  std::array<int, 2> slots{};
  int slot = 0;
  int slotStartMs = 0;
  int secondStartMs = 0;

  // Drawn frames.
  bool drawStarted = false;
  int drawnCounter = 0;
  int drawnFps = 0;
  int drawStartMs = 0;

  // Caption.
  int previousMode = kNoMode;
  int shownMode = kNoMode, shownDrawnFps = -1, shownFps = -1, shownFrameSkip = -1;
  double lastScale = 1.0;
  int hintEndMs = 0;
  int hintSeconds = 0;  // 0 none shown, -1 cancelled

  // Newest first; the test-play line shows the largest, so a short peak stays readable for several
  // updates.
  std::array<int32_t, 5> stepSamples{};
};

FrameRateState g_rate;

// The title line took the caption: the frame-rate line is no longer what
// it shows, so the next one is written whatever its numbers.
void ForgetFrameRateLine() {
  // No display mode equals kNoMode, so the comparison in SetFrameRateLine is sure to fail next
  // time.
  g_rate.shownMode = kNoMode;
  g_rate.shownDrawnFps = g_rate.shownFps = g_rate.shownFrameSkip = -1;
}

const char* OnOff(int v) { return v == 1 ? "ON" : "OFF"; }

void SetTitleLine() {
  const GameStateBlock& b = g_GameStateBlock;
  const std::string soft = g_RunSettings.softMode >= 1 ? LocalizeMessage("【ソフトウェアモード】") : "";
  const std::string& title = g_BasicData.String(kStringTitle);
  const std::string& suffix = g_BasicData.String(kStringTitleSuffix);
  const std::string text =
      b.CursorClipEnabled == 1
          ? FormatMessageText(LocalizeMessage("%s%s 　%s　 F4:画面変更 / F8:情報変更 / F9:カーソルロック[%s]"),
                              title.c_str(), suffix.c_str(), soft.c_str(), OnOff(b.CursorClipSetting))
          : FormatMessageText(LocalizeMessage("%s%s 　%s　 F4:画面変更 / F8:情報変更"), title.c_str(),
                              suffix.c_str(), soft.c_str());
  DxSetWindowTitle(text.c_str());
  ForgetFrameRateLine();
}

// The bar after the update time: one mark per whole millisecond, sparser
// as the time grows, at most 21 marks.
std::string UpdateTimeText() {
  int64_t m = 0;
  // EndUpdateTiming has already turned entry 0 from a start time into a duration when drawing
  // begins, so the entries can be compared as lengths.
  for (int64_t d : g_GameStateBlock.FrameStartMicros) m = std::max(m, d);
  std::string text = FormatMessageText("%I64d.%I64d", m / 1000, (m % 1000) / 100) + "ms";
  int marks = 0;
  // For 16 ms, i runs from 0 to 15: ten bars, then squares at 12 and 15, twelve marks in all. The
  // limit of 21 is reached at i = 55.
  for (int64_t i = 0; i < m / 1000 && marks < 21; ++i) {
    if (i < 10) {
      text += "|";
    } else if (i <= 25) {
      if (i % 3 != 0) continue;
      text += LocalizeMessage("■");
    } else {
      if (i % 5 != 0) continue;
      text += LocalizeMessage("★");
    }
    ++marks;
  }
  return text;
}

void SetTestPlayLine(int mouseX, int mouseY) {
  static constexpr const char* kSkip[] = {"NoSkip", "Skipx2", "Skipx3"};
  const int skip = std::clamp(g_SystemState.frameSkip, 0, 2);
  // Rotating through reverse iterators moves each sample one place back and brings the oldest to
  // the front, where the next line overwrites it.
  std::rotate(g_rate.stepSamples.rbegin(), g_rate.stepSamples.rbegin() + 1, g_rate.stepSamples.rend());
  g_rate.stepSamples[0] = g_CommandStepCounter;
  int32_t steps = 0;
  for (int32_t s : g_rate.stepSamples) steps = std::max(steps, s);
  // Brings the mouse position down to unscaled coordinates; the lower bound of 1 also prevents a
  // division by zero.
  const int scale = g_RunSettings.screenScale < 2 ? 1 : g_RunSettings.screenScale;
  const int64_t draw = g_Shell.clock.drawMicros;
  const std::string text = FormatMessageText(
      LocalizeMessage("FPS[描画%d=%I64d.%I64dms<%s>/内部%d]ﾏｳｽX%d Y%d/ｽﾌﾟﾗｲﾄ%d枚 [(%d.%dk)Ev処理]=%s"), g_rate.drawnFps,
      draw / 1000, (draw % 1000) / 100, kSkip[skip], CountFpsAndPlayTime(false), mouseX / scale, mouseY / scale,
      DxGetImageHandleCount(), steps / 1000, (steps % 1000) / 100, UpdateTimeText().c_str());
  DxSetWindowTitle(text.c_str());
}

void SetFrameRateLine() {
  const GameStateBlock& b = g_GameStateBlock;
  const int fps = CountFpsAndPlayTime(false);
  const int skip = g_SystemState.frameSkip;
  if (g_rate.shownMode == b.statusDisplayMode && g_rate.shownDrawnFps == g_rate.drawnFps && g_rate.shownFps == fps &&
      g_rate.shownFrameSkip == skip) {
    return;
  }
  static constexpr const char* kSkipNames[] = {"高スペック用/なめらか", "中スペック用/ノーマル", "低スペック用/ガクガク"};
  // An index outside the table gives an empty name instead of a read past its end.
  const char* skipName = skip >= 0 && skip <= 2 ? LocalizeMessage(kSkipNames[skip]) : "";
  const std::string text =
      b.CursorClipEnabled == 1
          ? FormatMessageText(LocalizeMessage("[描画FPS%d/内部FPS%d] [%s%s]　 F8:情報変更 / F9:カーソルロック[%s]"),
                              g_rate.drawnFps, fps, skipName, "", OnOff(b.CursorClipSetting))
          : FormatMessageText(LocalizeMessage("[描画FPS%d/内部FPS%d] [%s%s]　 F8:情報変更"), g_rate.drawnFps, fps,
                              skipName, "");
  DxSetWindowTitle(text.c_str());
  g_rate.shownMode = b.statusDisplayMode;
  g_rate.shownDrawnFps = g_rate.drawnFps;
  g_rate.shownFps = fps;
  g_rate.shownFrameSkip = skip;
}

// Answers false when the hint owns the caption this frame.
bool ShowScaleHint(int now) {
  const double scale = DxGetWindowScale();
  // A new scale restarts the 3.5 seconds. Going back to 1.0 also lands here, but the next test
  // then ends the hint at once.
  if (scale != g_rate.lastScale) {
    g_rate.hintEndMs = now + 3500;
    g_rate.lastScale = scale;
  }
  if (now < g_rate.hintEndMs && scale != 1.0) {
    // previousMode is the mode at the last overlay that ran to its end, so a difference means the
    // display was switched during the hint, and the hint gives way.
    if (g_GameStateBlock.statusDisplayMode != g_rate.previousMode) {
      g_rate.hintEndMs = now;
      g_rate.hintSeconds = -1;
      return true;
    }
    const int left = (g_rate.hintEndMs - now) / 1000;
    // The caption is written only when the whole second changes: 3500 ms left shows 3, then 2, 1
    // and 0.
    if (left != g_rate.hintSeconds) {
      g_rate.hintSeconds = left;
      const std::string text = FormatMessageText(
          LocalizeMessage(
              "画面が停止した場合は「F4:元サイズ」か「F11：全画面化」を押してプレイを続けてください。[消去まで %d 秒]"),
          left);
      DxSetWindowTitle(text.c_str());
    }
    if (left >= 1) return false;
    // Below one second the normal caption takes over; forgetting the previous mode makes mode 0
    // write its title again.
    g_rate.previousMode = kNoMode;
  } else if (g_rate.hintSeconds != 0) {
    g_rate.hintSeconds = 0;
    g_rate.previousMode = kNoMode;
  }
  return true;
}

}  // namespace

// With count false no pass is added, but elapsed time still goes into the play time, so a caption
// may ask at any moment. The first call only starts the clocks.
int32_t CountFpsAndPlayTime(bool count) {
  const int now = DxGetTickMs();
  if (!g_rate.started) {
    g_rate.started = true;
    g_rate.slotStartMs = g_rate.secondStartMs = now;
  }
  if (count) {
    ++g_rate.passes;
    if (now - g_rate.slotStartMs >= 500) {
      g_rate.slots[g_rate.slot] = g_rate.passes;
      // The next half second overwrites the older slot.
      g_rate.slot ^= 1;
      g_rate.passes = 0;
      g_rate.slotStartMs = now;
    }
  }
  if (now - g_rate.secondStartMs >= 1000) {
    // Whole seconds only: the fraction stays for the next count.
    const int seconds = (now - g_rate.secondStartMs) / 1000;
    // A play time from a save may stand at the top of the int range already.
    g_SystemState.playTimeSeconds = Saturate32(int64_t{g_SystemState.playTimeSeconds} + seconds);
    // After 2300 ms, 2 seconds are added and the start moves by 2000, leaving 300 for playTimeMs.
    g_rate.secondStartMs += seconds * 1000;
  }
  g_Shell.clock.secondStartMs = g_rate.secondStartMs;
  g_SystemState.playTimeMs = now - g_rate.secondStartMs;
  // Two halves of 30 and 29 passes give 59. Until both slots are filled the sum is low, and
  // FrameLoop paces by catching up.
  g_SystemState.MeasuredFps = g_rate.slots[0] + g_rate.slots[1];
  return g_SystemState.MeasuredFps;
}

void DrawStatusOverlay() {
  ++g_rate.drawnCounter;
  const int now = DxGetTickMs();
  if (!g_rate.drawStarted) {
    g_rate.drawStarted = true;
    g_rate.drawStartMs = now;
  }
  // While the hint holds the caption, the rest of the overlay is skipped too, and previousMode
  // keeps its value.
  if (!ShowScaleHint(now)) return;

  if (now - g_rate.drawStartMs >= 1000) {
    g_rate.drawnFps = g_rate.drawnCounter;
    g_rate.drawnCounter = 0;
    g_rate.drawStartMs = now;
  }

  if (g_Shell.replay.active) {
    // Played frames count as 60 to the second, 216000 to the hour: 223330 shows as 01:02:02.
    const int f = g_Shell.replay.record.playedFrames;
    DxDrawFormatString(530, 460, DxGetColor(235, 235, 255), "%.2i:%.2i:%.2i", f / 216000, (f % 216000) / 3600,
                       (f % 3600) / 60);
  }

  int mouseX = 0, mouseY = 0;
  DxGetMousePosition(&mouseX, &mouseY);

  GameStateBlock& b = g_GameStateBlock;
  switch (b.statusDisplayMode) {
    case 0:
      // The title is written on entering mode 0, not on each frame; -10 forces a rewrite and then
      // settles to 0.
      if (g_rate.previousMode == 0) break;
      [[fallthrough]];
    case -10:
      SetTitleLine();
      b.statusDisplayMode = 0;
      break;
    case 1:
    case -11:
      if (g_RunSettings.testPlay) {
        b.statusDisplayMode = 1;
        // The counter is also 0 right after a new drawnFps is taken, so a fresh rate is shown at
        // once.
        if (g_rate.drawnCounter % 5 == 0) SetTestPlayLine(mouseX, mouseY);
      } else {
        SetFrameRateLine();
      }
      break;
    default:
      break;
  }

  if (g_RunSettings.testPlay && g_Input.f8Held) DrawTestPlayDebugPage();

  // Taken after the switch, so a forced -10 is remembered as 0 and the title is not written again
  // next frame.
  g_rate.previousMode = b.statusDisplayMode;
  g_SystemState.drawnFps = g_rate.drawnFps;
}

// Clearing the started flags makes both clocks begin at their next call, so time before it is not
// counted. The play time itself stays as it is.
void ResetFrameRateState() { g_rate = FrameRateState(); }

}  // namespace narv

#include "shell/frame_loop.h"

#include "picture/game_state.h"
#include "platform/dx.h"
#include "shell/entry.h"

namespace narv {
namespace {
constexpr int64_t kFrameMicros = 16'650;

// Waits out the rest of the frame: milliseconds first, then the microsecond
// counter.
void PaceFrame(int64_t frameStart) {
  const int64_t elapsed = DxGetTickMicros() - frameStart;
  if (elapsed >= kFrameMicros) return;
  const int ms = static_cast<int>((kFrameMicros - elapsed) / 1000);
  if (ms > 1) DxWait(ms - 1);
  while (DxGetTickMicros() - frameStart < kFrameMicros) {
    if (DxProcessMessages() != 0) return;
  }
}
}  // namespace

// The paced loop and the per-frame update are not part of this build yet: a
// pass clears the screen, presents it and waits out its frame.
void FrameLoop(GameScene&) {
  int64_t frameStart = DxGetTickMicros();
  while (g_GameStateBlock.RunState == 1 && DxProcessMessages() == 0) {
    DxSetDrawScreen(kDxBackScreen);
    DxClearDrawScreen();
    DxFlipScreen();
    NotifyFramePass();
    PaceFrame(frameStart);
    frameStart = DxGetTickMicros();
  }
}

}  // namespace narv

#include "shell/frame_loop.h"

#include <algorithm>

#include "state/game_state.h"
#include "state/run_requests.h"
#include "platform/dx.h"
#include "shell/entry.h"
#include "shell/frame_rate.h"
#include "shell/game_scene.h"
#include "shell/input_state.h"
#include "shell/midi_player_loader.h"
#include "shell/replay_record.h"
#include "shell/shell_globals.h"
#include "shell/shell_steps.h"
#include "sound/sound_manager.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr int kPreciseFps = 54;  // from this measured rate on every pass is held to its time
constexpr int64_t kPassMicros = 16'650;
constexpr int kFastReplayMs = 5;
constexpr int kFastestReplayMs = 1;

struct Pacing {
  int skipCount = 0;
  int balance = 0;  // ms behind time in the catch-up regime
};

void ShiftDurations(GameScene& scene, int newest) {
  auto& d = scene.frameDurations;
  d[2] = d[1];
  d[1] = d[0];
  d[0] = newest;
}

// Above the threshold rate: a coarse millisecond wait that ends early, then
// a busy wait on the microsecond counter to the pass's end.
void PacePrecisely(GameScene& scene, Pacing& p) {
  GameStateBlock& b = g_GameStateBlock;
  ShiftDurations(scene, DxGetTickMs() - scene.lastStartMs);
  p.balance = 0;
  DxWait(std::max(0, b.WaitCarry - scene.frameDurations[0] + 16));
  while (DxProcessMessages() == 0 && DxGetTickMicros() - scene.lastStartMicros <= kPassMicros) {
  }
  b.WaitCarry = 0;
  if (scene.drawAccumulator >= 1.0f) scene.drawThisFrame = 1;
}

// Below the threshold rate: lateness is kept as a balance, and a pass that is
// behind time goes undrawn so the next ones catch up.
void PaceCatchingUp(GameScene& scene, Pacing& p) {
  GameStateBlock& b = g_GameStateBlock;
  const int now = DxGetTickMs();
  const int late = now - scene.frameInterval - scene.lastStartMs;
  p.balance += std::max(0, late);
  if (!scene.presentPending) p.balance = late;
  ShiftDurations(scene, now - scene.lastStartMs);

  if (p.balance > 0) {
    ++p.skipCount;
    if (p.skipCount > 1) {
      // Never two undrawn passes in a row for lateness alone.
      if (scene.drawAccumulator >= 1.0f) scene.drawThisFrame = 1;
      p.balance = 0;
      p.skipCount = 0;
    }
    if (b.WaitCarry >= 1) {
      if (b.WaitCarry >= p.balance) {
        b.WaitCarry -= p.balance;
        p.balance = 0;
      } else {
        p.balance -= b.WaitCarry;
        b.WaitCarry = 0;
      }
    }
  } else {
    if (scene.presentPending) {
      auto& d = scene.frameDurations;
      const int w = std::max(0, scene.tripleInterval - (d[0] + d[1] + d[2]));
      DxWait(w);
      d[0] += w;
      b.WaitCarry -= w;
    }
    p.skipCount = 0;
    if (scene.drawAccumulator >= 1.0f) scene.drawThisFrame = 1;
  }
  if (b.WaitCarry >= 1) {
    DxWait(b.WaitCarry);
    b.WaitCarry = 0;
  }
}

void CloseWindows(GameScene& scene, ShellSteps& steps) {
  steps.CloseMessageWindow(scene.messageWindow);
  steps.ResetChoiceWindow(scene.choiceWindow);
}

// Tells the observer a pass ended, however it ended.
struct PassNotice {
  ~PassNotice() { NotifyFramePass(); }
};

}  // namespace

void FrameLoop(GameScene& scene) {
  GameStateBlock& b = g_GameStateBlock;
  ShellSteps& steps = CurrentShellSteps();

  scene.drawAccumulator = 0.0f;
  scene.lastStartMs = DxGetTickMs();
  steps.RebuildCharacterSprites(scene);
  scene.nominalInterval = static_cast<int>(g_RunSettings.frameStep * 16.6 + 0.5);
  scene.tripleInterval = static_cast<int>(g_RunSettings.frameStep * 16.6 * 3.0 + 0.5);
  scene.frameInterval = scene.nominalInterval;
  scene.frameDurations.fill(scene.nominalInterval);
  Pacing pacing;

  // A hat that is not centred now may be stuck or badly calibrated: it gives
  // no direction until it has once read centred.
  DxProcessMessages();
  g_Input.hatTrusted = 1;
  DxProcessMessages();
  PadDirectState pad{};
  if (DxGetPadDirectInputState(1, &pad) == 0 && pad.pov[0] != -1) g_Input.hatTrusted = 0;

  for (;;) {
    if (DxProcessMessages() != 0) return;
    scene.drawThisFrame = 0;
    scene.drawAccumulator += g_SystemState.drawStep;
    if (g_SystemState.MeasuredFps >= kPreciseFps) {
      PacePrecisely(scene, pacing);
    } else {
      PaceCatchingUp(scene, pacing);
    }

    scene.lastStartMs = DxGetTickMs();
    scene.lastStartMicros = DxGetTickMicros();
    // What the previous pass drew is shown only now, after the wait, so
    // frames appear at an even pace.
    if (scene.presentPending) DxFlipScreen();
    PassNotice notice;

    b.frameCounter = 0;
    g_Shell.inputPoller.Poll(g_Input);
    if (g_Shell.replay.active && g_Shell.replay.finished) {
      g_Shell.replay.active = 0;
      g_Shell.replay.finished = 0;
      RequestReturnToTitle();
      CloseWindows(scene, steps);
      return;
    }

    auto& starts = b.FrameStartMicros;
    std::copy_backward(starts.begin(), starts.end() - 1, starts.end());
    starts[0] = DxGetTickMicros();
    scene.UpdateFrame();
    if (b.RunState == -1) return;

    HandleHotkeys();
    CountFpsAndPlayTime(true);

    if (b.RunState != 1) {
      CloseWindows(scene, steps);
      if (g_MidiPlayerApi.stop) g_MidiPlayerApi.stop(0);
      steps.StopSe(0);
      steps.ReleaseLoadedSounds(true);
      return;
    }

    scene.frameInterval = scene.nominalInterval;
    if (g_Shell.replay.active) {
      if (g_Input.liveButtonHeld[0]) scene.frameInterval = g_Input.liveButtonHeld[2] ? kFastestReplayMs : kFastReplayMs;
      if (g_Input.liveButtonHeld[1]) g_Shell.replay.finished = 1;
    }
  }
}

}  // namespace narv

#include "screen/transitions.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "data/database.h"
#include "interpreter/event_interpreter.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/services.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr int kRuleImageTable = 11;  // system database type of the rule images
constexpr int kWipeEdge = 64;        // grey levels over which a wiped pixel fades

void DeleteImage(int32_t handle) {
  if (handle > 0) DxDeleteHandle(handle);
}

void CaptureInto(int32_t image) {
  DxCaptureScreenToImage(0, 0, g_RunSettings.screenWidth, g_RunSettings.screenHeight, image);
}

}  // namespace

void ResetGameStateBlockForReload() {
  // The fresh block must not lower a pending restart: the first frame
  // after the reload acts on it. The old block's images go with it, and
  // the fresh block makes its screens at once.
  const uint8_t restartPending = g_GameStateBlock.RestartPending;
  ReplaceGameStateBlock(g_GameStateBlock, GameStateBlock());
  g_GameStateBlock.RestartPending = restartPending;
  CreateTransitionScreens(g_GameStateBlock.transition);
}

void ReplaceGameStateBlock(GameStateBlock& block, GameStateBlock&& fresh) {
  if (&block == &fresh) return;
  TransitionState& transition = block.transition;
  DeleteImage(transition.TransitionScreen);
  DeleteImage(transition.FrozenScreen);
  if (transition.PreparedRuleImage != transition.TransitionImage) DeleteImage(transition.PreparedRuleImage);
  DeleteImage(transition.TransitionImage);
  block = std::move(fresh);
}

void RemakeTransitionScreens(TransitionState& transition) {
  DeleteImage(transition.TransitionScreen);
  DeleteImage(transition.FrozenScreen);
  const int s = std::max(1, g_RunSettings.screenScale);
  const int w = s * (g_RunSettings.screenWidth / s), h = s * (g_RunSettings.screenHeight / s);
  transition.TransitionScreen = DxCreateBlankImage(w, h);
  transition.FrozenScreen = DxCreateBlankImage(w, h);
}

void CreateTransitionScreens(TransitionState& transition) {
  g_ReservedCommonEvent = -1;
  RemakeTransitionScreens(transition);
}

void SetTransitionImage(TransitionState& transition, int index, int frames, int wait) {
  if (index == -2) {
    // The platform lost its images: the rule image is loaded again, and a
    // running wipe goes on with the new one.
    if (transition.TransitionImageName.empty()) return;
    const int32_t old = transition.PreparedRuleImage;
    transition.PreparedRuleImage = DxLoadBlendImageFile(transition.TransitionImageName.c_str());
    if (old == transition.TransitionImage) transition.TransitionImage = transition.PreparedRuleImage;
    DeleteImage(old);
    return;
  }
  if (transition.PreparedRuleImage >= 1 && transition.PreparedRuleImage != transition.TransitionImage) DeleteImage(transition.PreparedRuleImage);
  transition.PreparedRuleImage = 0;
  if (index >= 0) {
    transition.TransitionImageName = g_RunSettings.dataFolderPath + g_SystemDb.GetString(kRuleImageTable, index, 0);
    transition.PreparedRuleImage = DxLoadBlendImageFile(transition.TransitionImageName.c_str());
    transition.PreparedCrossFade = 0;
  } else {
    transition.TransitionImageName.clear();
    transition.PreparedCrossFade = 1;
  }
  transition.PreparedFrames = frames;
  transition.TransitionWait = static_cast<uint8_t>(wait != 0);
}

void CaptureTransitionScreen(TransitionState& transition) { CaptureInto(transition.TransitionScreen); }

void HoldTransitionScreen(TransitionState& transition) {
  transition.TransitionScreenHeld = 1;
  CaptureTransitionScreen(transition);
}

void StartTransition(TransitionState& transition) {
  transition.TransitionScreenHeld = 0;
  transition.TransitionActive = 1;
  transition.TransitionCounter = transition.PreparedFrames;
  if (transition.TransitionImage != transition.PreparedRuleImage) DeleteImage(transition.TransitionImage);
  transition.TransitionMode = transition.PreparedCrossFade;
  transition.TransitionImage = transition.PreparedRuleImage;
  transition.TransitionFrames = transition.TransitionFramesLeft = transition.PreparedFrames;
}

void StartTransferTransition(GameStateBlock& block, int option) {
  if (option != 1 && option != 2) return;
  // The two-phase flag goes up only with a transition that starts: raised
  // alone it would keep every frame blank (the frame then draws nothing but
  // the transition) until some later transition ended.
  TransitionState& transition = block.transition;
  if (block.message.WindowOpen || transition.TransitionActive) return;
  if (option == 2) transition.TransitionCapturePending = 1;
  CaptureTransitionScreen(transition);
  StartTransition(transition);
}

bool TransitionHoldsEvents(const TransitionState& transition) {
  return transition.TransitionActive && (transition.TransitionWait || transition.TransitionCapturePending);
}

void EndHoldingTransition(TransitionState& transition) {
  if (!transition.TransitionActive || !(transition.TransitionWait || transition.TransitionCapturePending)) return;
  transition.TransitionCapturePending = 0;
  transition.TransitionActive = 0;
  transition.TransitionMode = -1;
  if (transition.TransitionImage != transition.PreparedRuleImage) {
    DeleteImage(transition.TransitionImage);
    transition.TransitionImage = -1;
  }
}

void StepTransition(TransitionState& transition, int frameStep) {
  // The frames come from a command's variable or a save and may be any
  // int32: the step is taken wide, and the result is never below -10.
  const auto stepped = [frameStep](int32_t v) {
    return static_cast<int32_t>(std::max<int64_t>(-10, int64_t{v} - frameStep));
  };
  transition.TransitionCounter = stepped(transition.TransitionCounter);
  // Meant: the frames left follow the counter one step behind, so the
  // first frame of a transition is already drawn partly faded.
  transition.TransitionFramesLeft = stepped(transition.TransitionCounter);
}

void DrawTransition(TransitionState& transition) {
  if (!transition.TransitionActive) return;
  DxSetDrawBright(255, 255, 255);
  if (transition.TransitionFramesLeft >= 0 && transition.TransitionFrames > 0) {
    const int a = static_cast<int>(static_cast<int64_t>(transition.TransitionFramesLeft) * 255 / transition.TransitionFrames);
    // A wipe whose rule image failed to load (or was never given) fades
    // instead of showing nothing or the whole old screen.
    int rw = 0, rh = 0;
    if (transition.TransitionMode == 0 && transition.TransitionImage > 0 && DxGetImageSize(transition.TransitionImage, &rw, &rh) != -1) {
      DxSetDrawBlendMode(1, 255);
      DxDrawBlendImage(0, 0, transition.TransitionScreen, 0, transition.TransitionImage, 255 - a, kWipeEdge);
    } else {
      DxSetDrawBlendMode(1, a);
      DxDrawImage(0, 0, transition.TransitionScreen, 0);
    }
    DxSetDrawBlendMode(0, 255);
    return;
  }
  if (transition.TransitionCapturePending) {
    // The first phase is over: the cleared screen it ended on fades out
    // over the new scene in the second.
    transition.TransitionCapturePending = 0;
    CaptureTransitionScreen(transition);
    transition.TransitionScreenHeld = 0;
    transition.TransitionActive = 1;
    transition.TransitionCounter = transition.TransitionFramesLeft = transition.TransitionFrames;
    return;
  }
  transition.TransitionActive = 0;
  transition.TransitionMode = -1;
  if (transition.TransitionImage != transition.PreparedRuleImage) {
    DeleteImage(transition.TransitionImage);
    transition.TransitionImage = -1;
  }
}

void FreezeScreen(TransitionState& transition) { CaptureInto(transition.FrozenScreen); }

void UpdateCursorClip(GameStateBlock& block, int setting) {
  if (setting != -1) block.CursorClipSetting = setting >= 2 ? 1 : (setting < 0 ? 0 : setting);
  if (g_RunSettings.windowMode != 0 && block.CursorClipSetting && block.CursorClipEnabled) {
    const double r = DxGetWindowScale();
    SvcConfineCursor(DxGetMainWindowHandle(), static_cast<int>(g_RunSettings.screenWidth * r),
                     static_cast<int>(g_RunSettings.screenHeight * r));
  } else {
    SvcReleaseCursor();
  }
}

}  // namespace narv

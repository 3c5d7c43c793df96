// Screen transitions, the freeze screen and the cursor clip of the game
// state block. A transition starts from a captured screen and shows it over
// the live scene, fading it out (cross-fade) or wiping it away through the
// grey levels of a rule image.
#include <algorithm>
#include <utility>

#include "data/call_trace.h"
#include "data/database.h"
#include "interpreter/event_interpreter.h"
#include "picture/picture_host.h"
#include "picture/pictures.h"
#include "picture/state/game_state.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/services.h"

namespace narv {
namespace {

constexpr int kRuleImageTable = 11;  // system database type of the rule images
constexpr int kWipeEdge = 64;        // grey levels over which a wiped pixel fades

void DeleteImage(int32_t handle) {
  if (handle > 0) DxDeleteHandle(handle);
}

void CaptureInto(int32_t image) {
  DxCaptureScreenToImage(0, 0, PictureScreenWidth(), PictureScreenHeight(), image);
}

}  // namespace

void ResetGameStateBlockForReload() {
  // The fresh block must not lower a pending restart: the first frame
  // after the reload acts on it. The old block's images go with it, and
  // the fresh block makes its screens at once.
  const uint8_t restartPending = g_GameStateBlock.RestartPending;
  g_GameStateBlock.MoveAssign(GameStateBlock());
  g_GameStateBlock.RestartPending = restartPending;
  g_GameStateBlock.CreateTransitionScreens();
}

void GameStateBlock::MoveAssign(GameStateBlock&& fresh) {
  if (this == &fresh) return;
  DeleteImage(TransitionScreen);
  DeleteImage(FrozenScreen);
  if (PreparedRuleImage != TransitionImage) DeleteImage(PreparedRuleImage);
  DeleteImage(TransitionImage);
  *this = std::move(fresh);
}

void GameStateBlock::RemakeTransitionScreens() {
  DeleteImage(TransitionScreen);
  DeleteImage(FrozenScreen);
  const int s = std::max(1, PictureScreenScale());
  const int w = s * (PictureScreenWidth() / s), h = s * (PictureScreenHeight() / s);
  TransitionScreen = DxCreateBlankImage(w, h);
  FrozenScreen = DxCreateBlankImage(w, h);
}

void GameStateBlock::CreateTransitionScreens() {
  g_ReservedCommonEvent = -1;
  RemakeTransitionScreens();
}

void GameStateBlock::SetTransitionImage(int index, int frames, int wait) {
  if (index == -2) {
    // The platform lost its images: the rule image is loaded again, and a
    // running wipe goes on with the new one.
    if (TransitionImageName.empty()) return;
    const int32_t old = PreparedRuleImage;
    PreparedRuleImage = DxLoadBlendImageFile(TransitionImageName.c_str());
    if (old == TransitionImage) TransitionImage = PreparedRuleImage;
    DeleteImage(old);
    return;
  }
  if (PreparedRuleImage >= 1 && PreparedRuleImage != TransitionImage) DeleteImage(PreparedRuleImage);
  PreparedRuleImage = 0;
  if (index >= 0) {
    TransitionImageName = PictureDataFolderPath() + g_SystemDb.GetString(kRuleImageTable, index, 0);
    PreparedRuleImage = DxLoadBlendImageFile(TransitionImageName.c_str());
    PreparedCrossFade = 0;
  } else {
    TransitionImageName.clear();
    PreparedCrossFade = 1;
  }
  PreparedFrames = frames;
  TransitionWait = static_cast<uint8_t>(wait != 0);
}

void GameStateBlock::CaptureTransitionScreen() { CaptureInto(TransitionScreen); }

void GameStateBlock::StartTransition() {
  TransitionScreenHeld = 0;
  TransitionActive = 1;
  TransitionCounter = PreparedFrames;
  if (TransitionImage != PreparedRuleImage) DeleteImage(TransitionImage);
  TransitionMode = PreparedCrossFade;
  TransitionImage = PreparedRuleImage;
  TransitionFrames = TransitionFramesLeft = PreparedFrames;
}

void GameStateBlock::StartTransferTransition(int option) {
  if (option != 1 && option != 2) return;
  // The two-phase flag goes up only with a transition that starts: raised
  // alone it would keep every frame blank (the frame then draws nothing but
  // the transition) until some later transition ended.
  if (WindowOpen || TransitionActive) return;
  if (option == 2) TransitionCapturePending = 1;
  CaptureTransitionScreen();
  StartTransition();
}

bool GameStateBlock::TransitionHoldsEvents() const {
  return TransitionActive && (TransitionWait || TransitionCapturePending);
}

void GameStateBlock::EndHoldingTransition() {
  if (!TransitionActive || !(TransitionWait || TransitionCapturePending)) return;
  TransitionCapturePending = 0;
  TransitionActive = 0;
  TransitionMode = -1;
  if (TransitionImage != PreparedRuleImage) {
    DeleteImage(TransitionImage);
    TransitionImage = -1;
  }
}

void GameStateBlock::StepTransition(int frameStep) {
  TransitionCounter = std::max(-10, TransitionCounter - frameStep);
  // Meant: the frames left follow the counter one step behind, so the
  // first frame of a transition is already drawn partly faded.
  TransitionFramesLeft = std::max(-10, TransitionCounter - frameStep);
}

void GameStateBlock::DrawTransition() {
  g_CallTrace.Note("GameStateBlock::DrawTransition");
  if (!TransitionActive) return;
  DxSetDrawBright(255, 255, 255);
  if (TransitionFramesLeft >= 0 && TransitionFrames > 0) {
    const int a = static_cast<int>(static_cast<int64_t>(TransitionFramesLeft) * 255 / TransitionFrames);
    // A wipe whose rule image failed to load (or was never given) fades
    // instead of showing nothing or the whole old screen.
    int rw = 0, rh = 0;
    if (TransitionMode == 0 && TransitionImage > 0 && DxGetImageSize(TransitionImage, &rw, &rh) != -1) {
      DxSetDrawBlendMode(1, 255);
      DxDrawBlendImage(0, 0, TransitionScreen, 0, TransitionImage, 255 - a, kWipeEdge);
    } else {
      DxSetDrawBlendMode(1, a);
      DxDrawImage(0, 0, TransitionScreen, 0);
    }
    DxSetDrawBlendMode(0, 255);
    return;
  }
  if (TransitionCapturePending) {
    // The first phase is over: the cleared screen it ended on fades out
    // over the new scene in the second.
    TransitionCapturePending = 0;
    CaptureTransitionScreen();
    TransitionScreenHeld = 0;
    TransitionActive = 1;
    TransitionCounter = TransitionFramesLeft = TransitionFrames;
    return;
  }
  TransitionActive = 0;
  TransitionMode = -1;
  if (TransitionImage != PreparedRuleImage) {
    DeleteImage(TransitionImage);
    TransitionImage = -1;
  }
}

void GameStateBlock::FreezeScreen() { CaptureInto(FrozenScreen); }

void GameStateBlock::UpdateCursorClip(int setting) {
  g_CallTrace.Note("GameStateBlock::UpdateCursorClip");
  if (setting != -1) CursorClipSetting = setting >= 2 ? 1 : (setting < 0 ? 0 : setting);
  if (PictureWindowMode() != 0 && CursorClipSetting && CursorClipEnabled) {
    const double r = DxGetWindowScale();
    SvcConfineCursor(DxGetMainWindowHandle(), static_cast<int>(PictureScreenWidth() * r),
                     static_cast<int>(PictureScreenHeight() * r));
  } else {
    SvcReleaseCursor();
  }
}

}  // namespace narv

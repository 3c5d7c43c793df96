/*
 * Runs the full-screen effects: tone, flash, hue and blur filters, and captures of the screen. The
 * start functions set a target and a frame count, StepEffects counts down once per call and moves
 * the tone, and the drawing functions turn the current state into platform calls. Filtered drawing
 * needs EnsureFilterScreen first, then ApplyScreenFilter with stages 0, 1 and 2 in that order
 * around the drawing.
 */
#include "screen/screen_effects.h"

#include <algorithm>
#include <array>

#include "platform/dx.h"
#include "platform/dx_images.h"
#include "state/run_settings.h"

namespace narv {

namespace {

void DrawFullBox(int r, int g, int b) {
  DxDrawBox(0, 0, g_RunSettings.screenWidth, g_RunSettings.screenHeight,
            DxGetColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)), 1);
}

// Mode 0 brings the hue into -180 to 180, mode 1 into 0 to 360, ends included: 270 becomes -90 in
// mode 0 and stays 270 in mode 1.
int WrapHue(int h, int mode) {
  if (mode == 0) {
    while (h < -180) h += 360;
    while (h > 180) h -= 360;
  } else if (mode == 1) {
    while (h < 0) h += 360;
    while (h > 360) h -= 360;
  }
  return h;
}

void FilterSet(int target, const ScreenFilterSet& f) {
  int h = 0, s = 0, b = 0;
  bool hsb = false;
  if (f.hsbFramesLeft == f.hsbFrames) {
    hsb = f.hueMode == 1 || (f.hsbFramesLeft <= 0 && (f.hueTarget || f.satTarget || f.brightTarget));
    h = f.hueTarget, s = f.satTarget, b = f.brightTarget;
  } else {
    const int d = f.hsbFrames > 0 ? f.hsbFrames : 1;
    // A straight line from start to target by the frames left: from 0 to 100 over 10 frames with 4
    // left gives 100 + (0 - 100) * 4 / 10 = 60, and 0 left gives the target itself.
    h = f.hueTarget + (f.hueStart - f.hueTarget) * f.hsbFramesLeft / d;
    s = f.satTarget + (f.satStart - f.satTarget) * f.hsbFramesLeft / d;
    b = f.brightTarget + (f.brightStart - f.brightTarget) * f.hsbFramesLeft / d;
    hsb = true;
  }
  if (hsb) DxFilterImage(target, 5, f.hueMode, WrapHue(h, f.hueMode), s, b);

  if (f.blurFramesLeft != f.blurFrames) {
    // The strength is in hundredths, so a fade has steps between whole blur values: from 0 to 4
    // with 5 of 10 frames left it is 400 - 200 = 200.
    const int p = std::min(1600, f.blurTarget * 100 +
                                     (f.blurStart - f.blurTarget) * f.blurFramesLeft * 100 / std::max(1, f.blurFrames));
    DxFilterImage(target, 1, p <= 800 ? 8 : 16, p);
  } else if (f.blurFramesLeft <= 0 && f.blurTarget != 0) {
    DxFilterImage(target, 1, f.blurTarget < 9 ? 8 : 16, f.blurTarget * 100);
  }
}

// The draw brightness of the tone: negative channels lower it; false when
// every channel is above 0 and the brightness stays as it is.
bool ToneBrightnessOf(const std::array<int16_t, 3>& tone, int out[3]) {
  if (tone[0] > 0 && tone[1] > 0 && tone[2] > 0) return false;
  // A tone of -100, 0, 50 gives 155, 255, 255; its positive part is left to the additive pass of
  // ApplyTone.
  for (size_t i = 0; i < 3; ++i) out[i] = tone[i] <= 0 ? 255 + tone[i] : 255;
  return true;
}

struct Capture {
  CaptureHandle& soft;
  CaptureHandle& image;
  uint8_t& request;
  uint8_t& taken;
};

int Take(Capture c) {
  // Taken when there is neither an image nor a noted blank, or on a request not yet served this
  // frame. A request made after this frame's capture stays set for a call after the next
  // StepEffects.
  if (!((c.image == -1 && !c.image.IsBlank()) || (c.request == 1 && c.taken == 0))) return 0;
  const int w = g_RunSettings.screenWidth, h = g_RunSettings.screenHeight;
  // A screen still black from its clear (as the first frames of most games
  // are) is only noted: its two screen-sized images are made when the
  // capture is read, with the pixels taking it now would have given.
  int screenW = 0, screenH = 0;
  if (c.soft == -1 && w > 0 && h > 0 && DxDrawScreenIsClear(&screenW, &screenH) == 1) {
    c.image.ResetBlank({w, h, screenW, screenH});
    c.request = 0;
    c.taken = 1;
    return 1;
  }
  if (c.soft == -1) c.soft.Reset(DxCreateSoftImage(w, h));
  DxCaptureScreenToSoftImage(0, 0, w, h, c.soft);
  c.image.Reset(DxCreateImageFromSoftImage(c.soft));
  c.request = 0;
  c.taken = 1;
  return 1;
}

// Makes the images of a blank capture: those a capture of the cleared
// screen gives.
void MakeBlank(CaptureHandle& soft, CaptureHandle& image) {
  if (!image.IsBlank()) return;
  const CaptureHandle::Blank b = image.BlankCapture();
  soft.Reset(DxCreateSoftImage(b.w, b.h));
  if (soft != -1) DxCaptureClearedScreenToSoftImage(b.screenW, b.screenH, soft);
  image.Reset(DxCreateImageFromSoftImage(soft));
}

}  // namespace

// Captures must be read through here and not from the handle fields: a blank one has no image
// until MakeBlank runs.
int CaptureImage(ScreenEffects& effects, int kind) {
  if (kind == 1) {
    MakeBlank(effects.mapCaptureSoft, effects.mapCaptureImage);
    return effects.mapCaptureImage;
  }
  if (kind == 2) {
    MakeBlank(effects.screenCaptureSoft, effects.screenCaptureImage);
    return effects.screenCaptureImage;
  }
  return -1;
}

void StepEffects(ScreenEffects& effects) {
  const int k = g_RunSettings.frameStep;
  if (effects.toneFramesLeft >= 0) {
    const int frames = effects.toneFrames > 0 ? effects.toneFrames : 1;
    for (size_t i = 0; i < 3; ++i) {
      effects.tone[i] = static_cast<int16_t>(effects.toneTarget[i] + (effects.toneStart[i] - effects.toneTarget[i]) * effects.toneFramesLeft / frames);
    }
    // A count of 0 lasts one more step, so the tone lands exactly on the target before -1 ends the
    // change. The lower bound keeps a frame step of 2 from jumping past 0 when 1 frame is left.
    effects.toneFramesLeft = effects.toneFramesLeft == 0 ? -1 : static_cast<int16_t>(std::max(0, effects.toneFramesLeft - k));
  }
  if (effects.flash.framesLeft > 0) effects.flash.framesLeft = static_cast<int16_t>(effects.flash.framesLeft - k);
  if (effects.filtersOn == 1) {
    for (ScreenFilterSet* f : {&effects.sceneFilter, &effects.screenFilter}) {
      f->hsbFramesLeft = std::max(0, f->hsbFramesLeft - 1);
      f->blurFramesLeft = std::max(0, f->blurFramesLeft - 1);
    }
  }
  effects.screenCaptureTaken = 0;
  effects.mapCaptureTaken = 0;
}

void ApplyTone(const ScreenEffects& effects, int additive, int reset, int* brightness) {
  if (reset) {
    DxSetDrawBright(255, 255, 255);
    return;
  }
  if (!additive) {
    int b[3];
    if (!ToneBrightnessOf(effects.tone, b)) return;
    DxSetDrawBright(b[0], b[1], b[2]);
    if (brightness) std::copy(b, b + 3, brightness);
    return;
  }
  // This blend mode stays set after the return, even when no channel is positive and nothing is
  // drawn, so the caller has to put it back.
  DxSetDrawBlendMode(2, 255);
  DxSetDrawBright(255, 255, 255);
  if (effects.tone[0] <= 0 && effects.tone[1] <= 0 && effects.tone[2] <= 0) return;
  DrawFullBox(effects.tone[0], effects.tone[1], effects.tone[2]);
}

void ToneBrightness(const ScreenEffects& effects) {
  int b[3];
  if (ToneBrightnessOf(effects.tone, b)) DxSetDrawBright(b[0], b[1], b[2]);
}

void DrawFlash(const ScreenEffects& effects) {
  if (effects.flash.framesLeft <= 0) return;
  // Fades out with the frames left: 10 of 20 gives 2550 / 20 = 127.
  const int alpha = effects.flash.frames > 0 ? std::min(255, effects.flash.framesLeft * 255 / effects.flash.frames) : 255;
  DxSetDrawBlendMode(1, alpha);
  DxSetDrawBright(255, 255, 255);
  DrawFullBox(effects.flash.colour[0], effects.flash.colour[1], effects.flash.colour[2]);
  DxSetDrawBlendMode(0, 255);
}

void EnsureFilterScreen(ScreenEffects& effects) {
  if (effects.filterScreen == -1) {
    effects.filterScreen.Reset(DxCreateScreenImage(g_RunSettings.screenWidth, g_RunSettings.screenHeight, 0));
  }
}

void ApplyScreenFilter(const ScreenEffects& effects, int stage) {
  // Filters switched on without a filter screen draw straight to the back
  // screen and filter nothing, rather than drawing into no target.
  const bool on = effects.filtersOn == 1 && effects.filterScreen != -1;
  if (stage == 0) {
    DxSetDrawScreen(effects.filtersOn != 0 && effects.filterScreen != -1 ? effects.filterScreen : kDxBackScreen);
    return;
  }
  if (!on || (stage != 1 && stage != 2)) return;
  // The filter works in place on the screen stage 0 made the draw target, so stage 2 filters the
  // result of stage 1 again with whatever was drawn since. Only stage 2 brings the picture to the
  // back screen.
  FilterSet(effects.filterScreen, stage == 1 ? effects.sceneFilter : effects.screenFilter);
  if (stage == 2) {
    DxSetDrawScreen(kDxBackScreen);
    DxSetDrawBlendMode(0, 255);
    DxDrawImage(0, 0, effects.filterScreen, 0);
  }
}

void StartToneChange(ScreenEffects& effects, const std::array<int16_t, 3>& target, int16_t frames) {
  // Starting from the tone as it stands lets one change interrupt another without a jump. With 0
  // frames the next StepEffects sets the target at once.
  effects.toneStart = effects.tone;
  effects.toneTarget = target;
  effects.toneFramesLeft = effects.toneFrames = frames;
}

void StartFlash(ScreenEffects& effects, const std::array<int16_t, 3>& colour, int16_t frames) {
  effects.flash.colour = colour;
  effects.flash.framesLeft = effects.flash.frames = frames;
}

int RecaptureScreen(ScreenEffects& effects) {
  effects.screenCaptureRequest = 1;
  return CaptureScreen(effects, 2);
}

int CaptureScreen(ScreenEffects& effects, int kind) {
  switch (kind) {
    case 1:
      return Take({effects.mapCaptureSoft, effects.mapCaptureImage, effects.mapCaptureRequest, effects.mapCaptureTaken});
    case 2:
      return Take({effects.screenCaptureSoft, effects.screenCaptureImage, effects.screenCaptureRequest, effects.screenCaptureTaken});
    // Rebuilds the images from their soft images without capturing again. A blank capture has no
    // soft image yet and is passed over; CaptureImage makes it when read.
    case 99:
      // The image a remake replaces is freed too: here images outlive a
      // device reset, and one the platform dropped is a stale handle that
      // deleting does not touch.
      if (effects.mapCaptureSoft != -1) effects.mapCaptureImage.Reset(DxCreateImageFromSoftImage(effects.mapCaptureSoft));
      if (effects.screenCaptureSoft != -1) effects.screenCaptureImage.Reset(DxCreateImageFromSoftImage(effects.screenCaptureSoft));
      return 0;
    default:
      return 0;
  }
}

}  // namespace narv

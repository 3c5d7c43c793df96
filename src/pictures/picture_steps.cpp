// The per-frame step of a picture: its delayed commands, typewriter,
// effect counters, movie and tween, and its erase.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "interpreter/interpreter_host.h"
#include "state/run_settings.h"
#include "pictures/picture_images.h"
#include "pictures/picture_queue.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "platform/dx.h"
#include "platform/dx_movies.h"
#include "state/game_state.h"

namespace narv {
namespace {

// Runs one due command of the queue; it has no delay left.
void RunDelayedCommand(PictureRecord& r, QueuedPictureCommand& entry) {
  if (PictureShow* show = std::get_if<PictureShow>(&entry.command)) {
    r.ShowImage(std::move(*show));
  } else if (PictureTextShow* text = std::get_if<PictureTextShow>(&entry.command)) {
    r.ShowText(text->show);
  } else if (const PictureMove* move = std::get_if<PictureMove>(&entry.command)) {
    r.Move(*move);
  } else if (const PictureFreeShow* freeShow = std::get_if<PictureFreeShow>(&entry.command)) {
    r.ShowImageFree(*freeShow);
  } else if (const PictureFreeMove* freeMove = std::get_if<PictureFreeMove>(&entry.command)) {
    r.MoveFree(*freeMove);
  } else if (const PictureErase* erase = std::get_if<PictureErase>(&entry.command)) {
    r.Erase(erase->frames, 0, erase->colour);
  }
}

// One step of a pattern animation once its counter has run out; s is the
// step from the first pattern towards the last (+1, -1 or 0).
void StepAnimation(PictureRecord& r) {
  const int32_t d = r.AnimLast - r.AnimFirst;
  const int32_t s = d == 0 ? 0 : (d > 0 ? 1 : -1);
  switch (r.AnimMode) {
    case 0:  // once
      if (r.AnimPattern == r.AnimLast) {
        r.AnimInterval = 0;
      } else {
        r.AnimCounter = r.AnimInterval;
        r.AnimPattern += s;
        r.Pattern = r.AnimPattern;
      }
      break;
    case 1:  // loop
      r.AnimCounter = r.AnimInterval;
      r.AnimPattern = r.AnimPattern == r.AnimLast ? r.AnimFirst : r.AnimPattern + s;
      break;
    case 2:  // there
      r.AnimCounter = r.AnimInterval;
      if (r.AnimPattern == r.AnimLast) {
        r.AnimMode = -2;
        r.AnimPattern -= s;
      } else {
        r.AnimPattern += s;
      }
      break;
    case -2:  // and back
      r.AnimCounter = r.AnimInterval;
      if (r.AnimPattern == r.AnimFirst) {
        r.AnimMode = 2;
        r.AnimPattern += s;
      } else {
        r.AnimPattern -= s;
      }
      break;
    default:
      break;
  }
}

// The effect counters advance by one per update whatever the frame step:
// effect lengths were divided by the frame step when they were given.
void StepEffectCounters(PictureRecord& r) {
  if (r.FlashLeft > 0) --r.FlashLeft;
  if (r.GlowLeft > 0) --r.GlowLeft;
  if (r.ToneLeft > 0) --r.ToneLeft;
  if (r.ShiftLeft > 0) --r.ShiftLeft;

  if (r.ShakeCount > 0) {
    --r.ShakeCounter;
    if (r.ShakeCounter <= 0) {
      // From 100,000 on the count swings between two values: the shake
      // never ends.
      if (r.ShakeCount < 100'000) {
        --r.ShakeCount;
      } else if (r.ShakeCount % 2 == 0) {
        ++r.ShakeCount;
      } else {
        --r.ShakeCount;
      }
      r.ShakeCounter = TwicePictureCount(r.ShakeInterval);
    }
  }

  if (r.FocusLeft > 0) {
    --r.FocusLeft;
    if (r.FocusLeft <= 0) r.FocusZoomStart = r.FocusZoom;
  }

  if (r.BlinkPeriod > 0) {
    const int32_t cycle = r.BlinkMode == 0 ? 2 * r.BlinkPeriod : r.BlinkPeriod;
    if (r.BlinkMode == 0 || r.BlinkMode == 1) r.BlinkCounter = (r.BlinkCounter + 1) % cycle;
  }

  if (r.SwellPeriod > 0) {
    --r.SwellCounter;
    if (r.SwellCounter <= -r.SwellPause) r.SwellCounter = 2 * r.SwellPeriod;
  }

  if (r.AnimInterval > 0) {
    --r.AnimCounter;
    if (r.AnimCounter == 0) StepAnimation(r);
  }

  r.PivotActive = 1;
  if (r.PivotLeft > 0) {
    --r.PivotLeft;
    if (r.PivotLeft <= 0) {
      r.PivotXStart = r.PivotX;
      r.PivotYStart = r.PivotY;
    }
  } else if (r.PivotX == 0 && r.PivotY == 0) {
    r.PivotActive = 0;
  }

  r.ScaleActive = 1;
  if (r.ScaleLeft > 0) {
    --r.ScaleLeft;
    if (r.ScaleLeft <= 0) {
      r.ScaleXStart = r.ScaleX;
      r.ScaleYStart = r.ScaleY;
    }
  } else if (r.ScaleX == 100 && r.ScaleY == 100) {
    r.ScaleActive = 0;
  }

  r.TurnFadeActive = 1;
  if (r.TurnLeft > 0) {
    --r.TurnLeft;
    if (r.TurnLeft <= 0) r.TurnAngleStart = r.TurnAngle;
  }
  if (r.FadeLeft > 0) {
    --r.FadeLeft;
    if (r.FadeLeft <= 0) r.FadeOffsetStart = r.FadeOffset;
  }
  if (r.TurnLeft == 0 && r.FadeLeft == 0 && r.TurnAngle == 0 && r.FadeOffset == 0) r.TurnFadeActive = 0;
}

}  // namespace

void PictureRecord::Erase(int32_t frames, int32_t delay, int32_t colour) {
  if (delay >= 1) {
    QueuePictureErase(*this, frames, delay, colour);
    return;
  }
  if (EraseAfterMove) return;  // an erase runs already
  MoveFramesLeft = MoveFrames = frames;
  ColorRStart = ColorR;
  ColorGStart = ColorG;
  ColorBStart = ColorB;
  if ((colour & kPictureKeepColour) == 0) {
    const std::array<int32_t, 3> c = ConvertPictureColour(colour);
    ColorR = c[0];
    ColorG = c[1];
    ColorB = c[2];
  }
  EraseAfterMove = 1;
  if (frames <= 0) {
    // The image reaches the release bookkeeping at the next update.
    RestoreSharedImage();
    Erased = 1;
    Image = 0;
    PreviousImage = 0;
  }
}

void PictureRecord::Update() {
  const int step = g_RunSettings.frameStep;

  // Delayed commands, in queue order; a due one runs with no delay and the
  // walk goes on with the entry that takes its place. An operation run here
  // may queue again (a delay of 0 never does), so the list is indexed
  // afresh after each run.
  for (size_t i = 0; i < DelayedCommands.size();) {
    if (DelayedCommands[i].delay > 0) {
      DelayedCommands[i].delay -= step;
      ++i;
      continue;
    }
    QueuedPictureCommand entry = std::move(DelayedCommands[i]);
    DelayedCommands.erase(DelayedCommands.begin() + static_cast<std::ptrdiff_t>(i));
    RunDelayedCommand(*this, entry);
    if (!entry.watchLine.empty() && g_RunSettings.testPlay && g_InterpreterHost.debugWindowOpen()) {
      g_InterpreterHost.appendDebugText((entry.watchLine + "\r\n").c_str());
    }
  }

  // The typewriter of a string picture.
  if (IsText) {
    Text.PrevTypePos = Text.TypePos;
    if (!Text.Paused && Text.WaitFrames <= 0) {
      Text.TypePos = std::min(kMaxTypePos, Text.TypePos + step * Text.TypingSpeed / 30);
    }
    if (Text.WaitFrames >= 1) Text.WaitFrames -= step;
  }

  StepEffectCounters(*this);

  // A movie read from a save or kept over a device reset resumes where it
  // stood.
  if (MovieRestorePending == 1) {
    MovieRestorePending = 0;
    DxSeekMovie(Image, MovieTimeMs);
    DxSetMovieSpeed(Image, MovieSpeed * 0.01);
    DxSetMovieVolume(PictureMovieVolumeLevel(MovieVolume, g_SystemState.sound.BgmVolumeSetting), Image);
    if (MovieState == 1) {
      DxPlayMovie(Image, 1, 0);
    } else {
      DxPauseMovie(Image, 0);
    }
  }
  if (IsMovie) {
    const int32_t wasState = MovieState;
    MovieTimeMs = DxTellMovie(Image);
    MovieState = DxGetMovieState(Image);
    if (MovieLoop == 1 && wasState == 1 && MovieState == 0) {
      DxSeekMovie(Image, 0);
      MovieTimeMs = 0;
      DxPlayMovie(Image, 1, 0);
      MovieState = 1;
    }
  }

  // The show, move or erase tween.
  const int32_t left = MoveFramesLeft - step;
  if (EraseAfterMove) {
    MoveFramesLeft = left;
    if (left <= 0) ReleaseImage();
  } else {
    MoveFramesLeft = std::max(left, -1);
  }
}

}  // namespace narv

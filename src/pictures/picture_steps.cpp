// The per-frame step of a picture: its delayed commands, typewriter,
// effect counters, movie and tween, and its erase.
#include "pictures/picture_steps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "interpreter/integer_math.h"
#include "interpreter/interpreter_host.h"
#include "pictures/picture_free.h"
#include "pictures/picture_move.h"
#include "pictures/picture_text.h"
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
    ShowPictureImage(r, std::move(*show));
  } else if (PictureTextShow* text = std::get_if<PictureTextShow>(&entry.command)) {
    ShowPictureText(r, text->show);
  } else if (const PictureMove* move = std::get_if<PictureMove>(&entry.command)) {
    MovePicture(r, *move);
  } else if (const PictureFreeShow* freeShow = std::get_if<PictureFreeShow>(&entry.command)) {
    ShowPictureImageFree(r, *freeShow);
  } else if (const PictureFreeMove* freeMove = std::get_if<PictureFreeMove>(&entry.command)) {
    MovePictureFree(r, *freeMove);
  } else if (const PictureErase* erase = std::get_if<PictureErase>(&entry.command)) {
    ErasePicture(r, erase->frames, 0, erase->colour);
  }
}

// One step of a pattern animation once its counter has run out; s is the
// step from the first pattern towards the last (+1, -1 or 0). The ends and
// the pattern may be any int32, from a save or a variable: the direction is
// taken in 64 bits, and a step held at the int32 range leaves a pattern at
// its end there (one that lies outside its ends never reaches the last).
void StepAnimation(PictureRecord& r) {
  const int64_t d = int64_t{r.AnimLast} - r.AnimFirst;
  const int32_t s = d == 0 ? 0 : (d > 0 ? 1 : -1);
  const auto step = [&r](int32_t by) { return Saturate32(int64_t{r.AnimPattern} + by); };
  switch (r.AnimMode) {
    case 0:  // once
      if (r.AnimPattern == r.AnimLast) {
        r.AnimInterval = 0;
      } else {
        r.AnimCounter = r.AnimInterval;
        r.AnimPattern = step(s);
        r.Pattern = r.AnimPattern;
      }
      break;
    case 1:  // loop
      r.AnimCounter = r.AnimInterval;
      r.AnimPattern = r.AnimPattern == r.AnimLast ? r.AnimFirst : step(s);
      break;
    case 2:  // there
      r.AnimCounter = r.AnimInterval;
      if (r.AnimPattern == r.AnimLast) {
        r.AnimMode = -2;
        r.AnimPattern = step(-s);
      } else {
        r.AnimPattern = step(s);
      }
      break;
    case -2:  // and back
      r.AnimCounter = r.AnimInterval;
      if (r.AnimPattern == r.AnimFirst) {
        r.AnimMode = 2;
        r.AnimPattern = step(s);
      } else {
        r.AnimPattern = step(-s);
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
    r.ShakeCounter = Saturate32(int64_t{r.ShakeCounter} - 1);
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
    // A period or count from a save may be any int32: counted in 64 bits.
    const int64_t cycle = r.BlinkMode == 0 ? int64_t{2} * r.BlinkPeriod : r.BlinkPeriod;
    if (r.BlinkMode == 0 || r.BlinkMode == 1) r.BlinkCounter = Saturate32((int64_t{r.BlinkCounter} + 1) % cycle);
  }

  if (r.SwellPeriod > 0) {
    r.SwellCounter = Saturate32(int64_t{r.SwellCounter} - 1);
    if (r.SwellCounter <= -int64_t{r.SwellPause}) r.SwellCounter = TwicePictureCount(r.SwellPeriod);
  }

  if (r.AnimInterval > 0) {
    r.AnimCounter = Saturate32(int64_t{r.AnimCounter} - 1);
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

void ErasePicture(PictureRecord& r, int32_t frames, int32_t delay, int32_t colour) {
  if (delay >= 1) {
    QueuePictureErase(r, frames, delay, colour);
    return;
  }
  if (r.EraseAfterMove) return;  // an erase runs already
  r.MoveFramesLeft = r.MoveFrames = frames;
  r.ColorRStart = r.ColorR;
  r.ColorGStart = r.ColorG;
  r.ColorBStart = r.ColorB;
  if ((colour & kPictureKeepColour) == 0) {
    const std::array<int32_t, 3> c = ConvertPictureColour(colour);
    r.ColorR = c[0];
    r.ColorG = c[1];
    r.ColorB = c[2];
  }
  r.EraseAfterMove = 1;
  if (frames <= 0) {
    // The image reaches the release bookkeeping at the next update.
    RestorePictureSharedImage(r);
    r.Erased = 1;
    r.Image = 0;
    r.PreviousImage = 0;
  }
}

void UpdatePicture(PictureRecord& r) {
  const int step = g_RunSettings.frameStep;

  // Delayed commands, in queue order; a due one runs with no delay and the
  // walk goes on with the entry that takes its place. An operation run here
  // may queue again (a delay of 0 never does), so the list is indexed
  // afresh after each run.
  for (size_t i = 0; i < r.DelayedCommands.size();) {
    if (r.DelayedCommands[i].delay > 0) {
      r.DelayedCommands[i].delay -= step;
      ++i;
      continue;
    }
    QueuedPictureCommand entry = std::move(r.DelayedCommands[i]);
    r.DelayedCommands.erase(r.DelayedCommands.begin() + static_cast<std::ptrdiff_t>(i));
    RunDelayedCommand(r, entry);
    if (!entry.watchLine.empty() && g_RunSettings.testPlay && CurrentInterpreterShellHost().DebugWindowOpen()) {
      CurrentInterpreterShellHost().AppendDebugText((entry.watchLine + "\r\n").c_str());
    }
  }

  // The typewriter of a string picture.
  if (r.IsText) {
    r.Text.PrevTypePos = r.Text.TypePos;
    if (!r.Text.Paused && r.Text.WaitFrames <= 0) {
      r.Text.TypePos = std::min(kMaxTypePos, r.Text.TypePos + step * r.Text.TypingSpeed / 30);
    }
    if (r.Text.WaitFrames >= 1) r.Text.WaitFrames -= step;
  }

  StepEffectCounters(r);

  // A movie read from a save or kept over a device reset resumes where it
  // stood.
  if (r.MovieRestorePending == 1) {
    r.MovieRestorePending = 0;
    DxSeekMovie(r.Image, r.MovieTimeMs);
    DxSetMovieSpeed(r.Image, r.MovieSpeed * 0.01);
    DxSetMovieVolume(PictureMovieVolumeLevel(r.MovieVolume, g_SystemState.sound.BgmVolumeSetting), r.Image);
    if (r.MovieState == 1) {
      DxPlayMovie(r.Image, 1, 0);
    } else {
      DxPauseMovie(r.Image, 0);
    }
  }
  if (r.IsMovie) {
    const int32_t wasState = r.MovieState;
    r.MovieTimeMs = DxTellMovie(r.Image);
    r.MovieState = DxGetMovieState(r.Image);
    if (r.MovieLoop == 1 && wasState == 1 && r.MovieState == 0) {
      DxSeekMovie(r.Image, 0);
      r.MovieTimeMs = 0;
      DxPlayMovie(r.Image, 1, 0);
      r.MovieState = 1;
    }
  }

  // The show, move or erase tween.
  const int32_t left = Saturate32(int64_t{r.MoveFramesLeft} - step);
  if (r.EraseAfterMove) {
    r.MoveFramesLeft = left;
    if (left <= 0) ReleasePictureImage(r);
  } else {
    r.MoveFramesLeft = std::max(left, -1);
  }
}

}  // namespace narv

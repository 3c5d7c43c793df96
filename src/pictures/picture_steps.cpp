// The per-frame step of a picture, its erase and the release of its image.
#include <algorithm>
#include <array>
#include <cmath>

#include "interpreter/interpreter_host.h"
#include "picture/picture_host.h"
#include "pictures/picture_images.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "platform/dx.h"
#include "platform/dx_movies.h"
#include "state/game_state.h"

namespace narv {
namespace {

// The kinds of the delayed-command queue.
enum DelayedKind : int32_t {
  kDelayedShow = 0,
  kDelayedErase = 3,
  kDelayedShowSecondForm = 4,
};

// A queued show: [delay, kind, splitX, splitY, x, y, pattern, opacity,
// placement, frames, zoomX, zoomY, angle, anchor, colour, relative].
constexpr size_t kShowEntrySize = 16;
// A queued erase: [delay, 3, frames, colour].
constexpr size_t kEraseEntrySize = 4;

// The platform's movie volume for a percentage of the music volume.
int MovieVolumeLevel(int percent, int musicPercent) {
  const int64_t d = 100 - int64_t{percent} * musicPercent / 100;
  return static_cast<int>(std::clamp<int64_t>(10000 - d * d * d / 100, 0, 10000));
}

}  // namespace

void PictureRecord::Erase(int32_t frames, int32_t delay, int32_t colour) {
  if (delay >= 1) {
    DelayedCommands.push_back({delay, kDelayedErase, frames, colour});
    std::vector<std::string> strings{std::string()};
    // The watch line of the debug window goes with the entry; no picture is
    // described for the watch yet, so the line is empty.
    if (PictureTestPlay() && g_InterpreterHost.debugWindowOpen()) strings.emplace_back();
    DelayedStrings.push_back(std::move(strings));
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

void PictureRecord::ReleaseImage() {
  if (!Name.empty()) {
    g_PictureImageCache.PendingRelease[Name] = 1;
    g_PictureImageCache.LastUser[Name] = Number;
  }
  RestoreSharedImage();
  Erased = 1;
  NoImage = 1;
  PreviousImage = 0;
  Image = 0;
}

void PictureRecord::RestoreSharedImage() {
  if (PrivateImage == -1) return;
  // The cells and the copy are the picture's own; the shared ones it held
  // back belong to the cache.
  for (int32_t cell : Patterns) DxDeleteHandle(cell);
  DxDeleteHandle(PrivateImage);
  Image = SharedImage;
  Patterns = std::move(SharedPatterns);
  SharedPatterns.clear();
  PrivateImage = -1;
  SharedImage = -1;
  Filters.clear();
}

// Filters are not applied yet: a picture shows its image as loaded.
void PictureRecord::ApplyImageFilter(const std::vector<int32_t>&) {}

// The picture effects do not run yet: the command leaves the picture as it is.
void PictureRecord::ApplyEffect(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void PictureRecord::Update() {
  const int step = PictureFrameStep();

  // Delayed commands, in queue order; a due one runs with no delay. The
  // kinds whose operations do not exist yet (texts, moves, free corners)
  // are dropped when due.
  for (size_t i = 0; i < DelayedCommands.size();) {
    if (DelayedCommands[i].empty() || DelayedCommands[i][0] > 0) {
      if (!DelayedCommands[i].empty()) DelayedCommands[i][0] -= step;
      ++i;
      continue;
    }
    const std::vector<int32_t> e = std::move(DelayedCommands[i]);
    std::string text = i < DelayedStrings.size() && !DelayedStrings[i].empty() ? DelayedStrings[i][0] : std::string();
    DelayedCommands.erase(DelayedCommands.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < DelayedStrings.size()) DelayedStrings.erase(DelayedStrings.begin() + static_cast<std::ptrdiff_t>(i));
    const int32_t kind = e.size() > 1 ? e[1] : -1;
    if ((kind == kDelayedShow || kind == kDelayedShowSecondForm) && e.size() >= kShowEntrySize) {
      ShowImage(e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11], e[12], e[13], e[14], 0,
                static_cast<uint8_t>(e[15] != 0), kind, std::move(text));
    } else if (kind == kDelayedErase && e.size() >= kEraseEntrySize) {
      Erase(e[2], 0, e[3]);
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

  // A movie read from a save or kept over a device reset resumes where it
  // stood.
  if (MovieRestorePending == 1) {
    MovieRestorePending = 0;
    DxSeekMovie(Image, MovieTimeMs);
    DxSetMovieSpeed(Image, MovieSpeed * 0.01);
    DxSetMovieVolume(MovieVolumeLevel(MovieVolume, g_SystemState.sound.BgmVolumeSetting), Image);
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

// Operations whose families are not built yet. Start-up, reload and
// shut-down call them, so they answer success and change nothing. A family
// that lands takes its functions out of this file.
#include "platform/dx.h"
#include "platform/dx_movies.h"
#include "platform/state/state.h"

int DxCreateMaskScreen() noexcept { return 0; }
int DxDeleteMaskScreen() noexcept { return 0; }
int DxSetUseMaskScreen(int on) noexcept {
  narv::platform::State().draw.useMask = on != 0;
  return 0;
}
int DxDeleteAllMasks() noexcept { return 0; }

// No image is a movie until the movie family lands.
int DxPlayMovie(int, int, int) noexcept { return -1; }
int DxPauseMovie(int, int) noexcept { return -1; }
int DxSeekMovie(int, int) noexcept { return -1; }
int DxTellMovie(int) noexcept { return -1; }
int DxGetMovieState(int) noexcept { return 0; }
int DxGetMovieFrameCount(int) noexcept { return 0; }
int DxGetMovieFrameTime(int) noexcept { return 0; }
int DxSetMovieVolume(int, int) noexcept { return -1; }
int DxSetMovieSpeed(int, double) noexcept { return -1; }

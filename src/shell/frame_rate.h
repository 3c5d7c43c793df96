// The internal frame rate the pacing follows, the play time, and the status
// shown in the window caption and over the game.
#pragma once

#include <cstdint>

namespace narv {

// Counts one pass of the frame loop when `count` is set, adds whole elapsed
// seconds to the play time, and answers the passes of the last 500 to
// 1000 ms.
int32_t CountFpsAndPlayTime(bool count);

// Runs on every drawn frame near the end of drawing: counts drawn frames and
// keeps the window caption and the replay clock up to date.
void DrawStatusOverlay();

// Puts the counters and the remembered caption back to their start.
void ResetFrameRateState();

}  // namespace narv

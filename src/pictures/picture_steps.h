// The per-frame step of a picture (its delayed commands, typewriter,
// effect counters, movie and tween) and its erase.
#pragma once

#include <cstdint>

namespace narv {

struct PictureRecord;

// One frame of the picture's tweens, effects and movie.
void UpdatePicture(PictureRecord& record);
// Erases the picture over `frames` (0 at once), after `delay` frames.
void ErasePicture(PictureRecord& record, int32_t frames, int32_t delay, int32_t colour);

}  // namespace narv

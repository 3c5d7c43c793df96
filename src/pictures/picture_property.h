// The properties of a picture that the commands and the debug views read.
#pragma once

#include <cstdint>

namespace narv {

struct PictureRecord;

// One property of the picture as it stands this frame (0-22; any other
// index answers -1): position, size, pattern, opacity, angle, zoom, the
// mouse over it, visibility, typed-out text, free corners and movie time.
// Asking whether the mouse is over it (8) lays the picture out for this
// frame first, which updates where it was last drawn.
int32_t GetPictureProperty(PictureRecord& record, int32_t index);

}  // namespace narv

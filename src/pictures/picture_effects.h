// The effects an event command starts on a picture.
#pragma once

#include <cstdint>

namespace narv {

struct PictureRecord;

// The effect command on this picture: starts effect `code` (0-27) with
// its arguments; `frames` counts frames at 60 a second.
void StartPictureEffect(PictureRecord& record, int32_t code, int32_t arg1, int32_t arg2, int32_t arg3, int32_t frames);

}  // namespace narv

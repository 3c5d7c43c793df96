// The queue of a picture's delayed commands: a show, move or erase given a
// delay waits in the record as the command itself (QueuedPictureCommand),
// with no delay of its own left, and runs as given once the entry's delay
// has counted down.
#pragma once

#include <cstdint>

#include "pictures/picture_command.h"

namespace narv {

struct PictureRecord;

// Each queues its command with its delay; the watch line of the debug
// window goes with the entry.
void QueuePictureShow(PictureRecord& record, const PictureShow& show);
void QueuePictureText(PictureRecord& record, const PictureShow& show);
void QueuePictureMove(PictureRecord& record, const PictureMove& move);
void QueuePictureFreeShow(PictureRecord& record, const PictureFreeShow& show);
void QueuePictureFreeMove(PictureRecord& record, const PictureFreeMove& move);
void QueuePictureErase(PictureRecord& record, int32_t frames, int32_t delay, int32_t colour);

}  // namespace narv

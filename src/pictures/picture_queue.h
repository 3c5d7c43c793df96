// The queue of a picture's delayed commands: a show, move or erase given a
// delay waits in the record as a list of numbers, its text beside it, and
// runs with no delay once the delay has counted down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_command.h"

namespace narv {

class PictureRecord;

// The kinds of the queue, the second number of an entry.
enum PictureQueueKind : int32_t {
  kQueuedShow = 0,
  kQueuedShowText = 1,
  kQueuedMove = 2,
  kQueuedErase = 3,
  kQueuedShowSecondForm = 4,
  kQueuedShowFree = 5,
  kQueuedMoveFree = 6,
};

// Each queues its command with its delay; the watch line of the debug
// window goes with the entry.
void QueuePictureShow(PictureRecord& record, const PictureShow& show);
void QueuePictureText(PictureRecord& record, const PictureShow& show);
void QueuePictureMove(PictureRecord& record, const PictureMove& move);
void QueuePictureFreeShow(PictureRecord& record, const PictureFreeShow& show);
void QueuePictureFreeMove(PictureRecord& record, const PictureFreeMove& move);
void QueuePictureErase(PictureRecord& record, int32_t frames, int32_t delay, int32_t colour);

// A due entry of the queue read back as its command, with no delay; the
// text is the entry's text. False when the entry is too short for its kind
// (only a damaged queue holds one) or names no kind.
bool ReadQueuedShow(const std::vector<int32_t>& entry, std::string text, PictureShow* show);
bool ReadQueuedMove(const std::vector<int32_t>& entry, PictureMove* move);
bool ReadQueuedFreeShow(const std::vector<int32_t>& entry, std::string text, PictureFreeShow* show);
bool ReadQueuedFreeMove(const std::vector<int32_t>& entry, PictureFreeMove* move);

}  // namespace narv

// The queue of a picture's delayed commands: a show, move or erase given a
// delay waits in the record as the command itself, with no delay of its
// own left, and runs as given once the entry's delay has counted down.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "pictures/picture_command.h"

namespace narv {

struct PictureRecord;

// The show of a string picture: its name holds the text as it was expanded
// when the show was given, so variables that change during the delay do not
// change it.
struct PictureTextShow {
  PictureShow show;
};

// An erase over `frames` (0 at once), fading the colour to `colour` unless
// it carries the keep bit.
struct PictureErase {
  int32_t frames = 0;
  int32_t colour = 0;
};

// One waiting command. An image show keeps its form (the first or the
// second show form) in the show itself.
struct QueuedPictureCommand {
  int32_t delay = 0;
  std::variant<PictureShow, PictureTextShow, PictureMove, PictureFreeShow, PictureFreeMove, PictureErase> command;
  // The debug-log line written when the command runs; empty for none.
  std::string watchLine;
};

// Each queues its command with its delay; the watch line of the debug
// window goes with the entry.
void QueuePictureShow(PictureRecord& record, const PictureShow& show);
void QueuePictureText(PictureRecord& record, const PictureShow& show);
void QueuePictureMove(PictureRecord& record, const PictureMove& move);
void QueuePictureFreeShow(PictureRecord& record, const PictureFreeShow& show);
void QueuePictureFreeMove(PictureRecord& record, const PictureFreeMove& move);
void QueuePictureErase(PictureRecord& record, int32_t frames, int32_t delay, int32_t colour);

}  // namespace narv

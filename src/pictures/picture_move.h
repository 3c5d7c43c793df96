// Moving a shown picture: new targets for its tweened values and a tween from
// where it stands now.
#pragma once

namespace narv {

struct PictureRecord;
struct PictureMove;

// New targets for the tweened values, glided to over the move's frames from
// where the picture stands now (relative: x, y are added to the
// position); a delay of 1 or more only queues the move.
void MovePicture(PictureRecord& record, const PictureMove& move);

}  // namespace narv

// Drawing one picture.
#pragma once

namespace narv {

struct PictureRecord;

// Places the picture for this frame and records where it went; with `draw`
// set it also draws it on the current target.
void DrawPicture(PictureRecord& record, int draw);

}  // namespace narv

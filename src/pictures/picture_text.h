// String pictures: a prepared rich text shown on a picture.
#pragma once

namespace narv {

struct PictureRecord;
struct PictureShow;

// Puts a prepared rich text (the show's name) on the picture, typed out
// at the string pictures' speed and sized to the text; it always fades in
// from opacity 0 at (x, y). A delay of 1 or more only queues the show.
void ShowPictureText(PictureRecord& record, const PictureShow& show);

}  // namespace narv

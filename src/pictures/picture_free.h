// Pictures placed by four corner points instead of a position, anchor,
// zoom and angle: the free show and the free move.
#pragma once

namespace narv {

struct PictureRecord;
struct PictureFreeShow;
struct PictureFreeMove;

// ShowPictureImage of an image file placed by four corner points in place
// of a position; a picture that was not placed so starts from the box it
// was last drawn in.
void ShowPictureImageFree(PictureRecord& record, const PictureFreeShow& show);
// MovePicture to four corner points; a picture that was not placed so
// starts from the box it covers now. A string, window or figure picture has
// no corners and moves its position to the first point instead.
void MovePictureFree(PictureRecord& record, const PictureFreeMove& move);

}  // namespace narv

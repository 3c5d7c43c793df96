// Showing an image file, a movie, a capture, a cut-out, a window image or a
// figure on a picture, and the rules every show and move of a picture
// shares: the targets with their keep values, the map link of absolute and
// relative positions, the anchor compensation, the colour conversion and
// the pattern check.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pictures/picture_command.h"

namespace narv {

struct PictureRecord;

// Puts an image file, a movie, a capture, a cut-out, a window image or a
// figure on the picture (by the show's form); a delay of 1 or more only
// queues the show.
void ShowPictureImage(PictureRecord& record, PictureShow show);

// What every show form sets first: the picture is shown again, as text or
// a window or neither, with no erase pending and no capture or cut-out.
void ResetShownPictureFlags(PictureRecord& record, int32_t isText, int32_t isWindow);

// Red, green and blue offsets (-255..255) of a packed colour whose channels
// are 0..200 with 100 unchanged.
std::array<int32_t, 3> ConvertPictureColour(int32_t value);

// Turns x, y into the stored position: a map-linked picture keeps map
// pixels (the map's display offset added), one that stops being map-linked
// loses the offset again when it moves relatively.
void ApplyPictureMapLink(PictureRecord& record, int32_t blendAndFlags, bool relative, int32_t& x, int32_t& y);

// The targets of a show: each value unless it is its keep value (15 for the
// blend, the keep bit for the colour), and the anchor.
void SetPictureTargets(PictureRecord& record, const PictureShow& show);
// The targets of a move: as a show's, except that one keep value keeps both
// zooms and the anchor stays.
void SetPictureMoveTargets(PictureRecord& record, const PictureMove& move);
// Re-expresses the start position for the new anchor so that the picture
// does not jump on screen when only its anchor changes.
void CompensatePictureAnchor(PictureRecord& record, int32_t anchor);
// The starts every image show takes once its own are set: a picture where
// nothing showed before starts from its target colour unless the show keeps
// the colour, and each starts from the show's anchor and the cell size the
// picture had.
void StartPictureColourAnchorAndCell(PictureRecord& record, int32_t colour, int32_t anchor);
// Twice a frame count, held inside 32 bits: a damaged save can hold any
// count.
int32_t TwicePictureCount(int32_t count);
// False, after its report, when the pattern is beyond the image's cells.
bool CheckPicturePattern(PictureRecord& record);
// The split checks of a show of an image file: a split below 1 is raised
// to 1 (reported in test play); false, after the report and with the
// picture erased, when the cells are too many for one picture or for the
// handles left.
bool CheckPictureSplit(PictureRecord& record, int32_t& splitX, int32_t& splitY);
// The source of a show of an image file: a cut-out name is read and
// shortened to its file, a capture is taken, the image is loaded with the
// split and a cut-out is held inside it. False, with the picture erased,
// when the image does not load.
bool LoadFirstFormSource(PictureRecord& record, std::string& name, int32_t splitX, int32_t splitY);

}  // namespace narv

// Private images and image filters: a filter changes pixels, so before the
// first one the picture draws a copy of its own, and the filters work on
// that copy.
#pragma once

#include <cstdint>
#include <vector>

namespace narv {

struct PictureRecord;

// Gives the picture its own copy of its image, cut into cells of its own,
// unless it has one already; the shared image and cells are kept back.
void MakePictureImagePrivate(PictureRecord& record);
// Applies one entry of Filters (the kind, then its arguments) to the
// picture's own copy, making it first; figures and string pictures are
// left alone. Filters add up: each works on the result of the ones before.
void ApplyPictureImageFilter(PictureRecord& record, const std::vector<int32_t>& filter);

}  // namespace narv

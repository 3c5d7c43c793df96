// The picture record's part of a save.
#pragma once

#include "data/save_stream.h"

namespace narv {

class SaveFieldReader;
struct PictureRecord;

// The record's save record at the writer's position (a measuring writer
// only advances by its length).
bool WritePictureSave(const PictureRecord& record, SaveWriter& out);
// One save record into a freshly built record. `live` (the live list)
// also loads the image and restarts movies and filters; clear (a save
// snapshot) only fills fields. False when the record is cut short; the
// reader's error is raised then and the fields read so far stay.
bool ReadPictureSave(PictureRecord& record, SaveReader& in, bool live);
bool ReadPictureSave(PictureRecord& record, SaveFieldReader& s, bool live);

}  // namespace narv

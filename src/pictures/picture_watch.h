// The picture watch of test play: the debug-log line of one operation on a
// watched picture.
#pragma once

#include <cstdint>
#include <string>

namespace narv {

struct PictureRecord;

// "# PictureWatch=> 12 <New/D>", a line break, four blanks and where the
// running event stands (" -->[MapEv3/5行]"); the word is given already
// looked up. No line break at the end.
std::string FormatPictureWatchLine(int32_t number, const std::string& word);
// The watch line of a delayed show (kind 0), move (1) or erase (2) of the
// picture; empty unless the debug window is open and the picture's number
// is watched.
std::string DescribePictureForWatch(const PictureRecord& record, int kind);

}  // namespace narv

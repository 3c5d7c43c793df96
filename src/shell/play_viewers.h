// The two modal screens of test play: every picture, and every variable.
#pragma once

namespace narv {

// Lists the pictures page by page until the author leaves; nothing outside
// test play.
void ShowPictureViewer();

// Lists the variables, string variables, system values and system strings
// page by page; nothing outside test play.
void ShowVariableViewer(bool resetOffset);

}  // namespace narv

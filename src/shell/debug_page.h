// The page of debug data drawn over the game in test play while F8 is held:
// what is loaded and what runs.
#pragma once

namespace narv {

// Draws the page over the finished frame; leaves the default font as the
// page set it.
void DrawTestPlayDebugPage();

}  // namespace narv

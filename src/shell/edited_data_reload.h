// The reload of the files an author edits while the game runs in test play.
#pragma once

namespace narv {

// Reads the map, the tile sets, the user and system databases and the common
// events again and rebuilds what depends on them; the variables, the hero,
// the pictures and the rest of the system state stay.
void ReloadEditedData();

}  // namespace narv

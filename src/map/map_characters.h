// The characters of the live map as the variable store sees them: the
// information IDs read and write map events, the hero and the followers
// through this view.
#pragma once

namespace narv {

// Makes the store's character ranges reach `g_MapState` and `g_Player`.
void InstallMapCharacters();

}  // namespace narv

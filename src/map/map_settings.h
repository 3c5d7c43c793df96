// The changes the event commands make to the map's slices of the system
// state, the view (MapView) and the party (PartySettings), which the map
// library owns: the commands ask here instead of writing the fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace narv {

// The screen stays where it is while the hero walks.
void LockMapScroll(bool locked);
// The hero may walk while an event runs.
void SetMovesDuringEvents(bool allowed);
// The followers take the hero's graphic.
void SetFollowersCopyHero(bool copies);
// The graphics of the party's places in place order, for a later restore.
void RememberPartyGraphics(std::vector<std::string> graphics);
// The mask layer covers the tiles too.
void SetTilesUnderMask(bool covered);

// The map-setting list: the image of an entry drawn with its offsets, cut
// into frames (at least 1) each shown for a wait (at least 1). An entry past
// the list's end makes it longer; Clear empties it.
void ClearMapSettingList();
void SetMapSettingEntry(size_t slot, const std::string& image, int32_t offsetX, int32_t offsetY, int32_t frames,
                        int32_t wait);

}  // namespace narv

// The changes the event commands and the system values make to the map's
// slices of the system state, the view (MapView) and the party
// (PartySettings), which the map library owns: they ask here instead of
// writing the fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state/map_view.h"
#include "state/party_settings.h"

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

// The numbers of the view and the party that events set one at a time, on
// the record a value goes to: the live one or a save's. A field narrower
// than 32 bits keeps the value's low bits.
enum class ViewNumber : uint8_t {
  kPanorama,
  kPanoramaScrollX,
  kPanoramaScrollY,
  kFog,
  kFogScrollX,
  kFogScrollY,
  kFogBlendMode,
  kFogOpacity,
  kTileSampling,
  kCameraOffsetX,
  kCameraOffsetY,
};
void SetViewNumber(MapView& view, ViewNumber which, int32_t value);
enum class PartyNumber : uint8_t { kPartyShadow, kFollowerGap, kDiagonalSpeedPercentX, kDiagonalSpeedPercentY };
void SetPartyNumber(PartySettings& party, PartyNumber which, int32_t value);
// The shadow of one follower (from 0); a follower past the list is ignored.
void SetFollowerShadowNumber(PartySettings& party, size_t follower, int32_t number);

// The live panorama and fog named by file instead of by number.
void NamePanoramaFile(std::string name);
void NameFogFile(std::string name);

}  // namespace narv

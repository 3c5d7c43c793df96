/*
 * Stores single settings in the map view and party parts of the system state. Most functions write
 * straight to the live g_SystemState, while the three numbered setters write to a record the
 * caller hands in. Nothing is loaded or drawn here; a call only leaves values for other code to
 * read. Naming a panorama or fog file also raises a flag in g_GameStateBlock.mapDraw, so the name
 * and its flag change together.
 */
#include "map/map_settings.h"

#include <utility>

#include "state/game_state.h"

namespace narv {

void LockMapScroll(bool locked) { g_SystemState.mapView.scrollLocked = locked ? 1 : 0; }
void SetMovesDuringEvents(bool allowed) { g_SystemState.party.movesDuringEvents = allowed ? 1 : 0; }
void SetFollowersCopyHero(bool copies) { g_SystemState.party.followersCopyHero = copies ? 1 : 0; }
void RememberPartyGraphics(std::vector<std::string> graphics) {
  g_SystemState.party.rememberedPartyGraphics = std::move(graphics);
}
void SetTilesUnderMask(bool covered) { g_SystemState.mapView.mapMaskSwitch = covered ? 1 : 0; }

void ClearMapSettingList() { g_SystemState.mapView.mapSettingList.Clear(); }

void SetMapSettingEntry(size_t slot, const std::string& image, int32_t offsetX, int32_t offsetY, int32_t frames,
                        int32_t wait) {
  MapView::MapSettingList& list = g_SystemState.mapView.mapSettingList;
  // The five columns are indexed by the same slot, so they grow together. Slot 4 on a list of 2
  // makes it 5 long; slots 2 and 3 then hold an empty image and zeros, also for frames and wait,
  // as the minimum of 1 applies only to the entry written below.
  if (list.Size() <= slot) {
    list.images.resize(slot + 1);
    list.offsetsX.resize(slot + 1, 0);
    list.offsetsY.resize(slot + 1, 0);
    list.frameCounts.resize(slot + 1, 0);
    list.frameWaits.resize(slot + 1, 0);
  }
  list.images[slot] = image;
  list.offsetsX[slot] = offsetX;
  list.offsetsY[slot] = offsetY;
  list.frameCounts[slot] = frames > 1 ? frames : 1;
  list.frameWaits[slot] = wait > 1 ? wait : 1;
}

void SetViewNumber(MapView& view, ViewNumber which, int32_t value) {
  // There is no default case: a value outside the enum changes nothing.
  switch (which) {
    case ViewNumber::kPanorama: view.panoramaNumber = value; break;
    case ViewNumber::kPanoramaScrollX: view.panoramaScrollX = value; break;
    case ViewNumber::kPanoramaScrollY: view.panoramaScrollY = value; break;
    case ViewNumber::kFog: view.fogNumber = value; break;
    case ViewNumber::kFogScrollX: view.fogScrollX = value; break;
    case ViewNumber::kFogScrollY: view.fogScrollY = value; break;
    case ViewNumber::kFogBlendMode: view.fogBlendMode = value; break;
    case ViewNumber::kFogOpacity: view.fogOpacity = value; break;
    // The cast wraps instead of clamping: 300 is stored as 44 and -1 as 255.
    case ViewNumber::kTileSampling: view.tileSampling = static_cast<uint8_t>(value); break;
    case ViewNumber::kCameraOffsetX: view.cameraOffsetX = value; break;
    case ViewNumber::kCameraOffsetY: view.cameraOffsetY = value; break;
  }
}

void SetPartyNumber(PartySettings& party, PartyNumber which, int32_t value) {
  switch (which) {
    // Cut to 16 bits, so 70000 becomes 4464; the two diagonal percentages below keep the full
    // value.
    case PartyNumber::kPartyShadow: party.partyShadowNumber = static_cast<int16_t>(value); break;
    case PartyNumber::kFollowerGap: party.followerGap = static_cast<int16_t>(value); break;
    case PartyNumber::kDiagonalSpeedPercentX: party.diagonalSpeedPercentX = value; break;
    case PartyNumber::kDiagonalSpeedPercentY: party.diagonalSpeedPercentY = value; break;
  }
}

void SetFollowerShadowNumber(PartySettings& party, size_t follower, int32_t number) {
  // Unlike SetMapSettingEntry this does not grow the list: with 5 entries, followers 0 to 4 can be
  // set.
  if (follower < party.followerShadowNumbers.size()) party.followerShadowNumbers[follower] = number;
}

void NamePanoramaFile(std::string name) {
  g_SystemState.mapView.panoramaFileName = std::move(name);
  // ApplyPanorama raises this same flag when a map's settings name a panorama file, and clears it
  // when that name is empty.
  g_GameStateBlock.mapDraw.PanoramaByName = 1;
}

void NameFogFile(std::string name) {
  g_SystemState.mapView.fogFileName = std::move(name);
  g_GameStateBlock.mapDraw.FogByName = 1;
}

}  // namespace narv

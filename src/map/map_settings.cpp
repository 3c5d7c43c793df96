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

}  // namespace narv

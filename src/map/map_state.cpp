#include "map/map_state.h"

#include "data/call_trace.h"

namespace narv {

MapState g_MapState;
Game_Player g_Player;
int g_RefreshKeepsEventSettings = 0;

void ResetMapGlobals() {
  g_MapState = MapState();
  g_Player = Game_Player();
  g_RefreshKeepsEventSettings = 0;
}

// The map and its characters are not part of this build yet: the calls are
// only noted, and loading a map just makes it the current one.
void MapState::Update() { g_CallTrace.Note("MapState::Update"); }

void MapState::LoadMap(int mapId) {
  g_CallTrace.Note("MapState::LoadMap");
  currentMapId = mapId;
}

void MapState::StartMapSound() { g_CallTrace.Note("MapState::StartMapSound"); }
void MapState::ReloadTileLayers(int) { g_CallTrace.Note("MapState::ReloadTileLayers"); }

void CharacterSprite::LoadChipImages() { g_CallTrace.Note("CharacterSprite::LoadChipImages"); }
void TileLayerDrawer::Refresh() { g_CallTrace.Note("TileLayerDrawer::Refresh"); }
void TileLayerDrawer::LoadTilesetImages() { g_CallTrace.Note("TileLayerDrawer::LoadTilesetImages"); }
void BackdropLayer::UpdatePanoramaScroll() { g_CallTrace.Note("BackdropLayer::UpdatePanoramaScroll"); }
void BackdropLayer::UpdateFogScroll() { g_CallTrace.Note("BackdropLayer::UpdateFogScroll"); }

void Game_Player::Update(int movePart, int startPart) {
  static constexpr const char* kNames[2][2] = {{"Game_Player::Update(0,0)", "Game_Player::Update(0,1)"},
                                               {"Game_Player::Update(1,0)", "Game_Player::Update(1,1)"}};
  g_CallTrace.Note(kNames[movePart != 0][startPart != 0]);
}

}  // namespace narv

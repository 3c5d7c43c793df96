#include "map/map_state.h"

#include "data/call_trace.h"
#include "data/database.h"
#include "picture/state/game_state.h"
#include "sound/sound_manager.h"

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

namespace {

constexpr int kMapSettingsType = 0;  // system database type of the map settings
constexpr int kByName = -3;          // the map names its sound by file
constexpr int kMapFade = 5;
constexpr int kNothingToPlay = -10;

// One of the map's two sounds, by list row or by the file name of the
// row's text field; its volume then takes effect at once.
void StartMapSoundOf(int kind, int mapId) {
  const bool bgm = kind == kSoundBgm;
  const int v = g_SystemDb.GetInt(kMapSettingsType, mapId, bgm ? 1 : 2);
  const int nameField = bgm ? 5 : 6;
  GameStateBlock& b = g_GameStateBlock;
  SystemState& st = g_SystemState;
  SoundManager& m = g_SoundManager;
  int32_t& listVolume = bgm ? b.BgmListVolume : b.BgsListVolume;
  if (v == kByName && g_SystemDb.GetFieldCount(kMapSettingsType) > nameField) {
    const std::string name = g_SystemDb.GetString(kMapSettingsType, mapId, nameField);
    const int row = m.PrepareNamedSound(kind, kMapFade, 0, 100, 100, 0, name);
    // -10: the music already plays (or the name reset all sound).
    if (row != kNothingToPlay) m.Play(kind, row, kMapFade, 0, -1);
    listVolume = b.NamedSoundVolume;
  } else if (v >= -1) {
    m.Play(kind, v, kMapFade, 0, -1);
  }
  const int p = listVolume;
  if (bgm) {
    st.CurrentBgmVolume = p;
    m.FadingBgmVolume = m.BgmVolume;
    m.BgmVolume = st.BgmVolumeSetting * p / 100;
    m.BgmFadeCounter = 0;
    m.BgmFadeLength = 1;
  } else {
    st.CurrentBgsVolume = p;
    m.FadingBgsVolume = m.BgsVolume;
    m.BgsVolume = st.BgsVolumeSetting * p / 100;
    m.BgsFadeCounter = 0;
    m.BgsFadeLength = 1;
  }
}

}  // namespace

void MapState::StartMapSound() {
  g_CallTrace.Note("MapState::StartMapSound");
  // A map without a settings row has no sound to start.
  if (currentMapId < 0 || currentMapId >= g_SystemDb.GetRowCount(kMapSettingsType)) return;
  StartMapSoundOf(kSoundBgm, currentMapId);
  StartMapSoundOf(kSoundBgs, currentMapId);
}
void MapState::ReloadTileLayers(int) { g_CallTrace.Note("MapState::ReloadTileLayers"); }

void CharacterSprite::LoadChipImages() { g_CallTrace.Note("CharacterSprite::LoadChipImages"); }
void TileLayerDrawer::Refresh() { g_CallTrace.Note("TileLayerDrawer::Refresh"); }
void TileLayerDrawer::LoadTilesetImages() { g_CallTrace.Note("TileLayerDrawer::LoadTilesetImages"); }
void TileLayerDrawer::DrawLayers(int, int) {}
void BackdropLayer::UpdatePanoramaScroll() { g_CallTrace.Note("BackdropLayer::UpdatePanoramaScroll"); }
void BackdropLayer::UpdateFogScroll() { g_CallTrace.Note("BackdropLayer::UpdateFogScroll"); }

void Game_Player::Update(int movePart, int startPart) {
  static constexpr const char* kNames[2][2] = {{"Game_Player::Update(0,0)", "Game_Player::Update(0,1)"},
                                               {"Game_Player::Update(1,0)", "Game_Player::Update(1,1)"}};
  g_CallTrace.Note(kNames[movePart != 0][startPart != 0]);
}

}  // namespace narv

/*
 * Loads maps into g_MapState and rebuilds what hangs on them: the working tile set, the events,
 * the parallel common events, the scroll, the panorama, the looping and the index of event names.
 * The map id doubles as the row of the map settings in the system database, which gives the map's
 * file, sounds, panorama and loop mode. LoadMap sets currentMapId first, and RefreshEvents and
 * StartMapSound work from that id, doing nothing for a negative one beyond dropping a pending
 * refresh. A map file that cannot be loaded ends in EndAfterFailedLoad.
 */
#include "map/map_state.h"

#include <algorithm>

#include "data/common_event.h"
#include "data/database.h"
#include "data/file_layer.h"
#include "interpreter/variable_store.h"
#include "map/map_host.h"
#include "state/game_state.h"
#include "state/run_requests.h"
#include "sound/music_settings.h"
#include "sound/sound_manager.h"

namespace narv {

MapState g_MapState;
int g_RefreshKeepsEventSettings = 0;

void ResetMapForReload() {
  g_Player = Game_Player();
  g_MapState = MapState();
}

void ResetMapGlobals() {
  g_MapState = MapState();
  g_Player = Game_Player();
  g_RefreshKeepsEventSettings = 0;
  ResetCharacterTables();
}

namespace {
constexpr int kMapSettingsType = 0;  // system database type of the map settings
// Columns of a map's row. StartMapSoundOf also reads columns 1 and 2 for the sound numbers and 5
// and 6 for the sound file names.
enum MapSettingField { kFieldFile = 0, kFieldLoop = 3, kFieldPanorama = 4, kFieldPanoramaText = 7 };
constexpr int kPanoramaKeep = -1;  // this and above set the number; -3 by name
constexpr int kPanoramaByName = -3;

std::string MapFileName(int mapId) { return g_SystemDb.GetString(kMapSettingsType, mapId, kFieldFile); }

// The leading integer of a text, 0 when there is none.
int32_t LeadingInt(const std::string& text) {
  // Skips spaces and tabs, takes one sign and stops at the first character that is no digit: "
  // -12px" gives -12, while "abc" and "-" give 0.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The cap keeps a long run of digits from overflowing. It lies one above INT32_MAX so that a
    // negative text can still reach INT32_MIN; the clamp at the end brings a positive one back to
    // INT32_MAX.
    v = std::min<int64_t>(v * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
  }
  v = negative ? -v : v;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void ApplyPanorama(int mapId) {
  const int fields = g_SystemDb.GetFieldCount(kMapSettingsType);
  if (fields <= kFieldPanorama) return;
  SystemState& st = g_SystemState;
  const int32_t v = g_SystemDb.GetInt(kMapSettingsType, mapId, kFieldPanorama);
  if (v >= kPanoramaKeep) {
    st.mapView.panoramaNumber = v;
    return;
  }
  // Numbers of -1 and up were handled above. -2 or anything below -3 leaves the panorama as it
  // was, and so does -3 when the settings have no text column.
  if (v != kPanoramaByName || fields <= kFieldPanoramaText) return;
  std::string text = g_SystemDb.GetString(kMapSettingsType, mapId, kFieldPanoramaText);
  // Without this, text with CR LF line ends would leave a carriage return at the end of the file
  // name.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  std::vector<std::string> lines;
  // The min turns "no newline found" into the end of the text. Because start may equal the size,
  // "a\n" gives the two lines "a" and "".
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Missing lines read as empty and so as 0: "sky.png\n2\n-1" gives scroll 2 and -1 and parallax
  // 0.
  const auto line = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  if (text.empty()) {
    st.mapView.panoramaFileName.clear();
    st.mapView.panoramaScrollX = st.mapView.panoramaScrollY = st.mapView.panoramaParallax = 0;
  } else {
    st.mapView.panoramaFileName = line(0);
    st.mapView.panoramaScrollX = LeadingInt(line(1));
    st.mapView.panoramaScrollY = LeadingInt(line(2));
    st.mapView.panoramaParallax = LeadingInt(line(3));
  }
  // An empty text gets here, but so does one whose first line is blank: "\n3" sets the X scroll to
  // 3 and still switches back to the number, with -1.
  if (st.mapView.panoramaFileName.empty()) {
    g_GameStateBlock.mapDraw.PanoramaByName = 0;
    st.mapView.panoramaNumber = -1;
  } else {
    g_GameStateBlock.mapDraw.PanoramaByName = 1;
  }
}
}  // namespace

MapState::MapState() { Reset(); }

void MapState::Reset() {
  currentMapId = -1;
  displayX = displayY = 0;
  zoomCenterXTarget = zoomCenterXStart = zoomCenterYTarget = zoomCenterYStart = 0;
  zoomFrames = zoomFramesLeft = 0;
  zoomCenterX = zoomCenterY = 0;
  // Update copies the target into zoom whenever no zoom frames are left, so resetting zoom alone
  // would not last past the next frame.
  zoomTarget = zoomStart = zoom = 100;
  refreshPending = 0;
  frameCounter = 0;
  shakeAmplitudeX = shakeSpeedX = shakeAmplitudeY = shakeSpeedY = 0;
  shakeFramesX = shakeFramesY = shakePosX = shakePosY = shakeDirX = shakeDirY = 0;
  events.clear();
  // LoadMap fills this list only when it is empty, so clearing it here makes the next load build
  // the slots again.
  parallelCommonEvents.clear();
  extraValues.clear();
}

bool MapState::MapFileExists(int mapId) {
  // A map past the settings has no file; asking for its row would report.
  if (mapId < 0 || mapId >= g_SystemDb.GetRowCount(kMapSettingsType)) return false;
  const std::string name = MapFileName(mapId);
  // A negative size means there is no file; a file of zero bytes counts as existing.
  return !name.empty() && FileLayer::GetFileSize((g_DatabaseFolder + name).c_str()) >= 0;
}

void MapState::LoadMap(int mapId) {
  // Set before the file is read, so a failed load leaves the new id in place while the events and
  // the tile set are still the earlier ones.
  currentMapId = mapId;
  if (!map.Load(MapFileName(mapId))) {
    EndAfterFailedLoad();
    return;
  }
  const int32_t index = map.info.tileSetIndex;
  // A map naming a tile set the game does not have keeps an empty one.
  UseTileSet(index >= 0 && static_cast<size_t>(index) < tileSets.sets.size() ? tileSets.sets[static_cast<size_t>(index)]
                                                                              : narv::TileSet());
  displayX = displayY = 0;
  refreshPending = 0;

  // Pointers and references to events of the previous map end here.
  events.clear();
  events.reserve(map.events.size());
  for (const MapEvent& def : map.events) events.emplace_back(currentMapId, def);

  // The slots outlive a change of map: they are built on the first load after a reset, and later
  // loads keep them with their state. RefreshEvents checks their triggers again.
  if (parallelCommonEvents.empty()) {
    for (size_t i = 0; i < g_CommonEvents.size(); ++i) {
      const int kind = g_CommonEvents[i].StartKind();
      if (kind != kStartParallelIf && kind != kStartParallelAlways) continue;
      ParallelCommonEventSlot slot;
      slot.commonEventId = static_cast<int32_t>(i);
      CheckCommonEventTrigger(slot);
      parallelCommonEvents.push_back(std::move(slot));
    }
  }

  // With no distance left, a scroll still running from the previous map stops, and ScrollAxis
  // returns before it uses the speeds.
  scrollDirX = scrollDirY = scrollLeftX = scrollLeftY = 0;
  scrollSpeedX = scrollSpeedY = 4;
  ApplyPanorama(mapId);
  const int32_t loop = g_SystemDb.GetFieldCount(kMapSettingsType) > kFieldLoop
                           ? g_SystemDb.GetInt(kMapSettingsType, mapId, kFieldLoop)
                           : 0;
  // 1 loops the map sideways, 2 up and down, 3 both ways; other values, or a missing column, give
  // no loop.
  loopX = loop == 1 || loop == 3;
  loopY = loop == 2 || loop == 3;
  eventIdsByName.clear();
  // When several events share a name, the last one in the map's order is the one found.
  for (const MapEvent& def : map.events) eventIdsByName[def.name] = def.id;
}

void MapState::RefreshEvents() {
  if (currentMapId < 0) {
    refreshPending = 0;
    return;
  }
  g_VariableStore.SelfMapOverride = currentMapId;
  for (Game_Event& e : events) e.Refresh(0);
  for (ParallelCommonEventSlot& slot : parallelCommonEvents) CheckCommonEventTrigger(slot);
  // Cleared last, so a request raised while the events are being refreshed is dropped together
  // with the one just served.
  refreshPending = 0;
}

namespace {

constexpr int kByName = -3;          // the map names its sound by file
constexpr int kMapFade = 5;
constexpr int kNothingToPlay = -10;

// One of the map's two sounds, by list row or by the file name of the
// row's text field; its volume then takes effect at once.
void StartMapSoundOf(int kind, int mapId) {
  const bool bgm = kind == kSoundBgm;
  const int v = g_SystemDb.GetInt(kMapSettingsType, mapId, bgm ? 1 : 2);
  const int nameField = bgm ? 5 : 6;
  SoundManager& m = g_SoundManager;
  // A value of -3 without the name column falls through to the second test, fails it and plays
  // nothing, just as -2 does.
  if (v == kByName && g_SystemDb.GetFieldCount(kMapSettingsType) > nameField) {
    const std::string name = g_SystemDb.GetString(kMapSettingsType, mapId, nameField);
    const int row = m.PrepareNamedSound(kind, kMapFade, 0, 100, 100, 0, name);
    // -10: the music already plays (or the name reset all sound).
    if (row != kNothingToPlay) m.Play(kind, row, kMapFade, 0, -1);
    TakeNamedSoundVolume(kind);
  } else if (v >= -1) {
    m.Play(kind, v, kMapFade, 0, -1);
  }
  // Runs in each case, even when nothing was played above.
  TakeListVolumeAtOnce(kind);
}

}  // namespace

void MapState::StartMapSound() {
  // A map without a settings row has no sound to start.
  if (currentMapId < 0 || currentMapId >= g_SystemDb.GetRowCount(kMapSettingsType)) return;
  StartMapSoundOf(kSoundBgm, currentMapId);
  StartMapSoundOf(kSoundBgs, currentMapId);
}
void MapState::UseTileSet(const narv::TileSet& set) {
  tileSet = set;
  // The first image is the base and the others move down one slot: imageFiles[1] goes to autotile
  // slot 0. At least one entry must exist, also in the empty set LoadMap passes for an index
  // outside the list.
  baseTileImageName = tileSet.imageFiles[0];
  for (size_t i = 0; i + 1 < tileSet.imageFiles.size(); ++i) autotileImageNames[i] = tileSet.imageFiles[i + 1];
  tileAttributes = tileSet.attributes;
  loadedTileAttributes = tileAttributes;
  tileTags = tileSet.tags;
}

void MapState::ReloadTileLayers(int mapId) {
  currentMapId = mapId;
  // Loading into a separate MapData leaves the current layers untouched when the load fails. Only
  // the layers are taken over, so the size, the event definitions and the live events stay those
  // of the map loaded before.
  MapData fresh;
  if (!fresh.Load(MapFileName(mapId))) {
    EndAfterFailedLoad();
    return;
  }
  map.layers = std::move(fresh.layers);
}

}  // namespace narv

#include "shell/edited_data_reload.h"

#include "data/common_event.h"
#include "data/database.h"
#include "data/game_database.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/variable_store.h"
#include "map/map_settings.h"
#include "map/map_state.h"
#include "shell/reload.h"
#include "sound/sound_manager.h"
#include "state/game_state.h"

namespace narv {

// Every loader reports its own failure and the reload goes on with what it
// read: the author is still editing, and mends the file for the next try.
void ReloadEditedData() {
  const int32_t displayX = g_MapState.displayX;
  const int32_t displayY = g_MapState.displayY;

  // The list holds exactly the records of the file read now: events that
  // ".common" files added are gone, and those files are imported again.
  g_ImportedCommonFiles.clear();
  g_CommonEventNameIndex.clear();
  if (g_CommonEvents.empty()) g_CommonEvents.emplace_back();
  LoadCommonEvents(CommonEventFilePath());
  RebuildCommonEventNameIndex();

  // The map load sets it again from the map's settings.
  SetViewNumber(g_SystemState.mapView, ViewNumber::kPanorama, -1);
  // The variable database is game state: it stays as the play left it.
  LoadDatabases(1);
  BuildDatabaseNameIndex();
  g_VariableStore.SpeedUpCommonEvents();
  g_MapState.tileSets.Load();
  g_SoundManager.Reset();

  // The parallel common events and the main interpreter run the old lists:
  // they go, and are built again from the common events just read.
  g_MapState.parallelCommonEvents.clear();
  g_MainInterpreter.Reset(true);
  LinkDatabases();

  // Before the first map of the run is loaded there is nothing to load
  // again: the next frame loads the start map.
  if (g_MapState.currentMapId < 0) return;
  g_MapState.LoadMap(g_MapState.currentMapId);
  g_MapState.StartMapSound();
  g_MapState.displayX = displayX;
  g_MapState.displayY = displayY;
}

}  // namespace narv

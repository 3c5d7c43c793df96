#include "data/data_reset.h"

#include "data/basic_data.h"
#include "data/data_file.h"
#include "data/game_database.h"
#include "data/scrambler.h"

namespace narv {

void ResetDataGlobals() {
  ResetDataStreams();
  g_BasicData = BasicDataRecord();
  g_EditMarker = 0;
  g_CommonEvents.clear();
  g_CommonEventNameIndex.clear();
  g_SystemDb = Database();
  g_UserDb = Database();
  g_VariableDb = Database();
  g_TileSets = TileSetList();
  SeedRuntimeRand(1);
}

}  // namespace narv

/*
 * Returns the data layer's globals to their start values in one call, by plain assignment or
 * through the owning module's own reset function.
 */
#include "data/data_reset.h"

#include "data/archive_directory.h"
#include "data/basic_data.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/file_layer.h"
#include "data/game_database.h"
#include "data/scrambler.h"

namespace narv {

void ResetDataGlobals() {
  ResetDataStreams();
  g_BasicData = BasicDataRecord();
  g_EditMarker = 0;
  g_CommonEvents.clear();
  g_CommonEventNameIndex.clear();
  g_ImportedCommonFiles.clear();
  // This also clears the links between the databases and the name indexes, so
  // BuildDatabaseNameIndex has to run again before either is used.
  ResetDatabases();
  g_TileSetFormatVersion = 4;
  SeedRuntimeRand(1);
  g_ArchiveExtension = std::string(kDefaultArchiveSuffix);
  FileLayer::SetArchiveExtension(nullptr);
  FileLayer::SetArchiveKey(nullptr);
  FileLayer::SetArchivePriority(0);
  ArchiveDirectory::Terminate();
}

}  // namespace narv

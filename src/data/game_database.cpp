#include "data/game_database.h"

#include "data/call_trace.h"

namespace narv {

std::map<std::string, int> g_CommonEventNameIndex;
Database g_SystemDb, g_UserDb, g_VariableDb;
TileSetList g_TileSets;

// The readers of these formats are not part of this build yet: every
// database is empty and there are no common events.
int Database::Load(const std::string&) { return 1; }
int Database::GetInt(int, int, int) const { return 0; }
int Database::RowCount(int) const { return -1; }
void Database::SetInt(int, int, int, int) {}
void Database::SetString(int, int, int, const std::string&) {}
void TileSetList::Load() {}
void LoadDatabases(int) {}
void BuildDatabaseNameIndex() {}
void LinkDatabases() {}

}  // namespace narv

// The three databases, the common events and the tile sets, as far as the
// shell loads them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/common_event.h"

namespace narv {

class Database {
 public:
  int Load(const std::string& baseName);
  int GetInt(int type, int data, int field) const;
  std::string GetString(int type, int data, int field) const;
  std::string GetTypeName(int type) const;
  std::string GetDataName(int type, int data, int depth = 0) const;
  bool IsIntField(int type, int field) const;
  void SetInt(int type, int data, int field, int value);
  void SetString(int type, int data, int field, const std::string& value);
  int RowCount(int type) const;  // -1 when the type does not exist
};

struct TileSetList {
  void Load();
};

extern std::map<std::string, int> g_CommonEventNameIndex;
extern Database g_SystemDb, g_UserDb, g_VariableDb;
extern TileSetList g_TileSets;

void LoadDatabases(int keepVariableDb);
void BuildDatabaseNameIndex();
// Gives each database its links to the system, user and variable databases.
void LinkDatabases();

}  // namespace narv

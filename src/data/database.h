// The three game databases: types (tables with named fields and numbered
// data rows) whose cells hold an int or a string.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/save_stream.h"
#include "data/storage_generation.h"

namespace narv {

class DataFileReader;
class SaveFieldReader;

// What a database carries.
enum DbKind : int { kDbKindUser = 0, kDbKindVariable = 1, kDbKindSystem = 2 };
// How event commands and the name index select a database.
enum DbNumber : int { kDbNumberVariable = 0, kDbNumberSystem = 1, kDbNumberUser = 2 };

// The slot-map entries: 1000 + k is the k-th int slot of every row, 2000 + k
// the k-th string slot; anything else is a field without storage.
inline bool IsIntSlot(int32_t entry) { return entry >= 1000 && entry <= 1999; }
inline bool IsStringSlot(int32_t entry) { return entry >= 2000 && entry <= 2999; }

// A type has at most this many fields: the field part of a cell's variable ID.
inline constexpr int kDbMaxFields = 100;
// The variable database's row insertion keeps a type at or below this.
inline constexpr int kDbMaxInsertedRows = 10'000;
// The largest data number a variable ID can name; rows are never grown
// past it by a command.
inline constexpr int kDbMaxDataNumber = 9'999;

struct DbRow {
  std::vector<int32_t> ints;
  std::vector<std::string> strings = std::vector<std::string>(1);

  // Into save data: the ints, then each string with an int32 count.
  void Write(SaveWriter& out) const;
};

struct DbTable {
  std::vector<int32_t> slots = {2000};
  std::vector<DbRow> rows = std::vector<DbRow>(1);
  int32_t formatMarker = -2;
  int32_t nameSource = 0;

  int IntCount() const;     // slot entries that are int slots
  int StringCount() const;  // slot entries that are string slots
  // The stored table form, which data files and saves share: from a data
  // file, where a file that ends early throws DataFileDamaged,
  // or from save data, where a short save raises the reader's error and
  // answers false.
  bool Read(DataFileReader& in);
  bool Read(SaveReader& in);
  void WriteSave(SaveWriter& out);
};

// Starts a file's (or a save's) reading of tables: together they may make
// only a bounded number of rows without cells, which take no bytes.
void BeginDbTableFile();

struct DbType {
  std::string name;
  std::string description;
  std::vector<std::string> dataNames = std::vector<std::string>(1);
  std::vector<std::string> fieldNames = std::vector<std::string>(1);
  std::vector<uint8_t> fieldFlags = std::vector<uint8_t>(kDbMaxFields);
  std::vector<std::string> fieldTexts = std::vector<std::string>(1);
  std::vector<std::vector<std::string>> fieldStringLists = std::vector<std::vector<std::string>>(1);
  std::vector<std::vector<int32_t>> fieldNumberLists = std::vector<std::vector<int32_t>>(1);
  std::vector<int32_t> fieldDefaults = {0};

  // One definition of a ".project" file; throws DataFileDamaged when the
  // file ends early.
  void Read(DataFileReader& in);
  int32_t DefaultOf(int field) const;  // 0 past the defaults
};

class Database {
 public:
  Database();

  int kind = kDbKindVariable;
  Database* systemDb = nullptr;
  Database* userDb = nullptr;
  Database* variableDb = nullptr;
  std::vector<DbTable> tables;
  std::vector<DbType> types;

  // Loads base + ".dat" and base + ".project" from the data folder into this
  // freshly built database. 1 when both were read, 0 for a wrong version or
  // closing byte; a missing file ends the program.
  int Load(const std::string& base);
  // Only the type definitions, from base + ".project", whose strings take
  // the text form of the data file read last.
  int LoadTypes(const std::string& base);
  // The same over file bytes already in memory; a missing ".project" (empty
  // `project`) is not fatal here. For the fixture tests and fuzzing.
  int LoadBytes(const std::string& base, std::vector<uint8_t> dat, const std::vector<uint8_t>& project);

  std::string GetTypeName(int type) const;
  std::string GetFieldName(int type, int field) const;
  std::string GetDataName(int type, int data, int depth = 0) const;

  int GetRowCount(int type) const;  // -1 past the tables
  int GetFieldCount(int type) const;
  // The address of an int cell, null for a missing cell or a string field;
  // valid until the rows or slots of the type change.
  int32_t* GetIntPtr(int type, int data, int field);
  std::string* GetStringPtr(int type, int data, int field);
  // Whether (type, field) is an int field of an existing type.
  bool IsIntField(int type, int field) const;

  int32_t GetInt(int type, int data, int field) const;
  std::string GetString(int type, int data, int field) const;
  bool SetInt(int type, int data, int field, int32_t value);
  bool SetString(int type, int data, int field, const std::string& value);
  void SetRowCount(int type, int count);

  // A type's rows as CSV text: a byte-order mark, a header line of the field
  // names, then one line per row of `count` rows from `first`.
  std::string BuildCsv(int type, int first, int count) const;
  // BuildCsv written whole to `path` (relative to the game folder) through a
  // temporary file, so a failed write leaves the old file as it was. False
  // when the file could not be written.
  bool ExportCsv(const std::string& path, int type, int first, int count) const;
  // Fills (with `store`) or only counts rows `first`, `first` + 1, ... from
  // CSV text; the first line is a header. Answers the number of rows read,
  // at most `maxRows`.
  int ParseCsv(const std::string& text, int type, int first, int maxRows, bool store);
  // ParseCsv over a file read through the file layer; a missing file is
  // reported and answers 0.
  int ImportCsv(const std::string& path, int type, int first, int maxRows, bool store);

  // The variable-database part of a save, then the current game's type
  // definitions; false when the save was too short for the head.
  bool ReadVariableDbFromSave(SaveReader& in);
  bool ReadVariableDbFromSave(SaveFieldReader& s);
  void ReconcileFields(int type, const uint8_t* kinds, int count, const int32_t* defaults);

  // The database's name in messages.
  std::string KindName() const;

 private:
  bool MissingVariableTables() const;
  StorageMark mark_;
};

// A map from a name to a number, by exact match.
using DbNameMap = std::map<std::string, int>;
struct DbNameIndex {
  DbNameMap types;
  std::vector<DbNameMap> data;    // per type
  std::vector<DbNameMap> fields;  // per type
};

extern Database g_UserDb, g_VariableDb, g_SystemDb;
extern std::array<DbNameIndex, 3> g_DbNameIndex;  // by DbNumber
extern int g_DbFormatVersion;
extern int g_DbAccessError;
// The folder the databases load from (the data folder inside the game
// folder, ending in "/"); start-up sets it.
extern std::string g_DatabaseFolder;

// The load-time shape of the variable database, which a loaded save is
// fitted to.
extern std::vector<int> g_VariableDbRowCounts;
extern std::vector<std::vector<int>> g_VariableDbFieldKinds;
extern std::vector<std::vector<int>> g_VariableDbFieldDefaults;

// The database of a DbNumber, or null.
Database* DatabaseByNumber(int dbNumber);

// Resets and loads the three databases (the variable database stays when
// asked) and gives the sound lists of the system database ten spare rows.
// False when a database was damaged or of an unknown version (after its
// box); the loads go on all the same.
bool LoadDatabases(int keepVariableDb);
// The links between the three databases.
void LinkDatabases();
// The links, then the name indexes of all three.
void BuildDatabaseNameIndex();
void ShiftDataNameIndex(int dbNumber, int type, int position, int delta);

void ResetVariableDbRow(int type, int data);
// False, changing nothing, for a negative argument, a missing type, a
// position past kDbMaxDataNumber or more than kDbMaxInsertedRows rows after.
bool InsertVariableDbRows(int type, int at, int count);

// Every database global back to its start state.
void ResetDatabases();

}  // namespace narv

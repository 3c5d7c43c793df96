// Database records, data names, cell access and row operations.
#include "data/database.h"

#include <algorithm>

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/data_report.h"

namespace narv {

Database g_UserDb, g_VariableDb, g_SystemDb;
std::array<DbNameIndex, 3> g_DbNameIndex;
int g_DbFormatVersion = 0xC1;
// Set to 1 by Report below and left standing; in this code only ResetDatabases clears it, so a
// later successful access does not.
int g_DbAccessError = 0;
std::vector<int> g_VariableDbRowCounts;
std::vector<std::vector<int>> g_VariableDbFieldKinds;
std::vector<std::vector<int>> g_VariableDbFieldDefaults;

namespace {
// GetDataName accepts depths 0 to 50, so a chain of name references ends in the loop text on the
// call with depth 51.
constexpr int kMaxNameDepth = 50;
constexpr const char* kNoData = "×NoData";
constexpr const char* kLoopError = "×LoopError";
constexpr const char* kMissingVariableDb = "【DBアクセスエラー】 対象のセーブデータ内に可変DBが存在しません！";
constexpr const char* kMissingVariableDbTip =
    "※Tips:「セーブデータへの書き込み」機能で無から作成したセーブデータには可変DBが保存されません";
constexpr const char* kTypeMissing = "【%s】エラー：存在しないタイプ番号 %d を読みに行っています";
constexpr const char* kDataMissing = "【%s】エラー：タイプ %d に存在しないデータ番号 %d を読みに行っています";
constexpr const char* kFieldMissing = "エラー：存在しない内容番号を読みに行っています";
constexpr const char* kFieldMissingDetail = "【%s】タイプ %d データ番号%d 項目%d(Max%d種)";
constexpr const char* kRowCountTypeMissing = "このDBにタイプ%dは存在しません、対象DBを間違えていないかご確認下さい";
constexpr const char* kResetTypeMissing = "DB初期化:初期化しようとしたタイプ番号%dがありません";
constexpr const char* kResetDataNegative = "DB初期化:初期化しようとしたデータ番号 %d はマイナスです";

void Report(const std::string& message, const std::string& location, const std::string& detail) {
  g_DbAccessError = 1;
  ReportError(true, message, location, detail);
}

// The sign is tested before the cast, because a negative index turned into size_t would become a
// huge number.
template <typename T>
bool InRange(int index, const std::vector<T>& v) {
  return index >= 0 && static_cast<size_t>(index) < v.size();
}

// The new rows [from, rows.size()) sized to the slots, their int fields at
// the type's defaults.
void FillNewRows(DbTable& table, const DbType* type, size_t from) {
  // Sizes come from the slot map, not from a neighbouring row, so this also works when the table
  // had no rows before.
  const int ints = table.IntCount(), strings = table.StringCount();
  for (size_t r = from; r < table.rows.size(); ++r) {
    DbRow& row = table.rows[r];
    row.ints.assign(static_cast<size_t>(ints), 0);
    row.strings.assign(static_cast<size_t>(strings), std::string());
    for (size_t k = 0; k < table.slots.size(); ++k) {
      const int32_t entry = table.slots[k];
      // The range test matters when slot numbers have gaps: slots {1000, 1005} count as two ints,
      // so entry 1005 would point at index 5 of a vector of two.
      if (IsIntSlot(entry) && InRange(entry - 1000, row.ints)) {
        // Defaults are numbered by field, cells by slot. With slots {2000, 1000, 1001} and
        // defaults {0, 5, 7}, ints[0] gets 5 and ints[1] gets 7.
        row.ints[static_cast<size_t>(entry - 1000)] = type ? type->DefaultOf(static_cast<int>(k)) : 0;
      }
    }
  }
}
}  // namespace

int DbTable::IntCount() const {
  return static_cast<int>(std::count_if(slots.begin(), slots.end(), IsIntSlot));
}

int DbTable::StringCount() const {
  return static_cast<int>(std::count_if(slots.begin(), slots.end(), IsStringSlot));
}

int32_t DbType::DefaultOf(int field) const { return InRange(field, fieldDefaults) ? fieldDefaults[field] : 0; }

// Constructing any Database, even a temporary one, puts the global format version back, so a
// version read from a file must be stored after the object is built.
Database::Database() { g_DbFormatVersion = 0xC1; }

std::string Database::KindName() const {
  switch (kind) {
    case kDbKindUser:
      return LocalizeMessage("ユーザDB");
    case kDbKindVariable:
      return LocalizeMessage("可変DB");
    case kDbKindSystem:
      return LocalizeMessage("システムDB");
    default:
      return "Error DB";
  }
}

std::string Database::GetTypeName(int type) const {
  return InRange(type, types) ? types[type].name : LocalizeMessage(kNoData);
}

std::string Database::GetFieldName(int type, int field) const {
  if (!InRange(type, types) || !InRange(field, types[type].fieldNames)) return LocalizeMessage(kNoData);
  return types[type].fieldNames[field];
}

// The table's nameSource decides where the name comes from: 0 is the type's own list, 1 the first
// string of the row, 2 the nearest earlier type that is not itself 2, and 10000 to 39999 a type of
// a linked database. The last two call this function again with depth + 1, since the target may
// refer onward. The data number must exist in this type's own dataNames whichever source is used.
std::string Database::GetDataName(int type, int data, int depth) const {
  if (depth > kMaxNameDepth) return LocalizeMessage(kLoopError);
  if (!InRange(type, types) || !InRange(data, types[type].dataNames)) return LocalizeMessage(kNoData);
  // A type past the tables (a database whose two files disagree) names its
  // data from its own definition.
  const int source = InRange(type, tables) ? tables[type].nameSource : 0;
  if (source == 0) return types[type].dataNames[data];
  if (source == 1) {
    const DbTable& table = tables[type];
    // The row is tested separately because dataNames and rows are different lists and can differ
    // in length. A missing row gives an empty name here, not the no-data text.
    if (!InRange(data, table.rows) || table.rows[data].strings.empty()) return {};
    return table.rows[data].strings[0];
  }
  if (source == 2) {
    // Runs of types with source 2 are skipped in one go: if types 4 and 5 both have 2 and type 3
    // has 0, a name asked of type 5 comes from type 3. If the run reaches down to type 0, target
    // ends at -1 and there is no name.
    int target = type - 1;
    while (target >= 0 && InRange(target, tables) && tables[target].nameSource == 2) --target;
    if (target < 0 || !InRange(data, types[target].dataNames)) return LocalizeMessage(kNoData);
    return GetDataName(target, data, depth + 1);
  }
  const Database* linked = nullptr;
  // The ten-thousands digit picks the database and the rest the type: 20007 means type 7 of the
  // user database.
  if (source >= 10000 && source <= 19999) {
    linked = systemDb;
  } else if (source >= 20000 && source <= 29999) {
    linked = userDb;
  } else if (source >= 30000 && source <= 39999) {
    linked = variableDb;
  } else {
    return {};
  }
  // The links are null until LinkDatabases has run; names from another database are empty until
  // then.
  if (!linked) return {};
  const int target = source % 10000;
  // A target that carries the same source number refers to itself, as system type 3 with source
  // 10003 does, and is answered at once. Longer circles pass this test and are stopped by the
  // depth limit.
  if (!InRange(target, linked->types) || !InRange(data, linked->types[target].dataNames) ||
      (InRange(target, linked->tables) && linked->tables[target].nameSource == source)) {
    return LocalizeMessage(kNoData);
  }
  return linked->GetDataName(target, data, depth + 1);
}

int Database::GetRowCount(int type) const {
  return InRange(type, tables) ? static_cast<int>(tables[type].rows.size()) : -1;
}

int Database::GetFieldCount(int type) const {
  return InRange(type, tables) ? static_cast<int>(tables[type].slots.size()) : 0;
}

// The quiet way to a cell: a bad type, row or field gives null without a report and without
// setting g_DbAccessError, unlike GetInt. The slot entry is turned into an index by taking off
// 1000, so entry 1003 is ints[3].
int32_t* Database::GetIntPtr(int type, int data, int field) {
  if (!InRange(type, tables)) return nullptr;
  DbTable& table = tables[type];
  if (!InRange(data, table.rows) || !InRange(field, table.slots)) return nullptr;
  const int32_t entry = table.slots[field];
  DbRow& row = table.rows[data];
  if (!IsIntSlot(entry) || !InRange(entry - 1000, row.ints)) return nullptr;
  return &row.ints[static_cast<size_t>(entry - 1000)];
}

std::string* Database::GetStringPtr(int type, int data, int field) {
  if (!InRange(type, tables)) return nullptr;
  DbTable& table = tables[type];
  if (!InRange(data, table.rows) || !InRange(field, table.slots)) return nullptr;
  const int32_t entry = table.slots[field];
  DbRow& row = table.rows[data];
  // String slots start at 2000, so entry 2001 is strings[1]; an int field gives null here.
  if (!IsStringSlot(entry) || !InRange(entry - 2000, row.strings)) return nullptr;
  return &row.strings[static_cast<size_t>(entry - 2000)];
}

bool Database::IsIntField(int type, int field) const {
  return InRange(type, tables) && InRange(field, tables[type].slots) && IsIntSlot(tables[type].slots[field]);
}

// True means that the access was already reported and the caller should stop. Only a database of
// the variable kind with no tables at all counts; a single missing type is left to CheckCell.
bool Database::MissingVariableTables() const {
  if (kind != kDbKindVariable || !tables.empty()) return false;
  Report(LocalizeMessage(kMissingVariableDb), LocalizeMessage(kMissingVariableDbTip), CurrentEventLocation());
  return true;
}

namespace {
// A missing row is kept apart from the other failures because GetInt answers it with the field's
// default.
enum class CellCheck { kOk, kFailed, kNoRow };

// The range tests that both cell reads make, with their reports.
CellCheck CheckCell(const Database& db, int type, int data, int field) {
  // The order is type, row, field: the table may be touched only once the type is known to exist,
  // and the first failure is the only one reported.
  if (!InRange(type, db.tables)) {
    Report(FormatMessageText(LocalizeMessage(kTypeMissing), db.KindName().c_str(), type), CurrentEventLocation(), "");
    return CellCheck::kFailed;
  }
  const DbTable& table = db.tables[type];
  if (!InRange(data, table.rows)) {
    Report(FormatMessageText(LocalizeMessage(kDataMissing), db.KindName().c_str(), type, data),
           CurrentEventLocation(), "");
    return CellCheck::kNoRow;
  }
  if (!InRange(field, table.slots)) {
    Report(LocalizeMessage(kFieldMissing),
           FormatMessageText(LocalizeMessage(kFieldMissingDetail), db.KindName().c_str(), type, data, field,
                             static_cast<int>(table.slots.size())),
           CurrentEventLocation());
    return CellCheck::kFailed;
  }
  return CellCheck::kOk;
}
}  // namespace

int32_t Database::GetInt(int type, int data, int field) const {
  if (MissingVariableTables()) return 0;
  switch (CheckCell(*this, type, data, field)) {
    case CellCheck::kFailed:
      return 0;
    case CellCheck::kNoRow:
      // CheckCell stopped before testing the field, so the number may still be out of range here;
      // DefaultOf answers 0 for that.
      return InRange(type, types) ? types[type].DefaultOf(field) : 0;
    case CellCheck::kOk:
      break;
  }
  const int32_t entry = tables[type].slots[field];
  const DbRow& row = tables[type].rows[data];
  // Reading a string field as an int gives 0 without a report, since the cell itself exists.
  return IsIntSlot(entry) && InRange(entry - 1000, row.ints) ? row.ints[entry - 1000] : 0;
}

std::string Database::GetString(int type, int data, int field) const {
  static const std::string kError = "<<ERROR>>";
  // The variable-table test comes first, so an empty variable database produces its own message
  // and not a second one about a missing type. Every failure, a missing row included, gives the
  // same error text, as does an int field.
  if (MissingVariableTables() || CheckCell(*this, type, data, field) != CellCheck::kOk) return kError;
  const int32_t entry = tables[type].slots[field];
  const DbRow& row = tables[type].rows[data];
  return IsStringSlot(entry) && InRange(entry - 2000, row.strings) ? row.strings[entry - 2000] : kError;
}

bool Database::SetInt(int type, int data, int field, int32_t value) {
  // True here says that the problem has been reported, not that a value was stored. False below is
  // a cell that does not exist or has the other kind, and it comes without a report.
  if (MissingVariableTables()) return true;
  int32_t* cell = GetIntPtr(type, data, field);
  if (!cell) return false;
  *cell = value;
  return true;
}

bool Database::SetString(int type, int data, int field, const std::string& value) {
  if (MissingVariableTables()) return true;
  std::string* cell = GetStringPtr(type, data, field);
  if (!cell) return false;
  *cell = value;
  return true;
}

void Database::SetRowCount(int type, int count) {
  if (!InRange(type, tables)) {
    Report(FormatMessageText(LocalizeMessage(kRowCountTypeMissing), type), CurrentEventLocation(), "");
    return;
  }
  count = std::max(count, 0);
  DbTable& table = tables[type];
  DbType* definition = InRange(type, types) ? &types[type] : nullptr;
  // Kept from before the resize: it marks where the new rows begin and whether the names must grow
  // or shrink.
  const size_t old = table.rows.size();
  table.rows.resize(static_cast<size_t>(count));
  if (definition) {
    // Growing appends empty names; shrinking cuts the names with the rows.
    if (old < static_cast<size_t>(count)) {
      definition->dataNames.resize(definition->dataNames.size() + (static_cast<size_t>(count) - old));
    } else {
      definition->dataNames.resize(static_cast<size_t>(count));
    }
  }
  const size_t ints = static_cast<size_t>(table.IntCount()), strings = static_cast<size_t>(table.StringCount());
  // Rows that were already there are fitted to the slot map too; values they hold within the new
  // sizes stay.
  for (DbRow& row : table.rows) {
    row.ints.resize(ints, 0);
    row.strings.resize(strings);
  }
  // Only rows from the old count on get defaults. After shrinking, old lies past the end and
  // nothing is filled.
  FillNewRows(table, definition, old);
  // Resizing can move or destroy rows, so cell addresses handed out earlier no longer hold.
  RaiseStorageGeneration();
}

void ResetVariableDbRow(int type, int data) {
  Database& db = g_VariableDb;
  // Compared as signed numbers, so a negative type is not reported as missing; it leaves quietly
  // at the return below, as does a data number past the last row.
  const bool typeMissing = type >= static_cast<int>(db.tables.size());
  if (typeMissing) Report(FormatMessageText(LocalizeMessage(kResetTypeMissing), type), CurrentEventLocation(), "");
  if (data < 0) Report(FormatMessageText(LocalizeMessage(kResetDataNegative), data), CurrentEventLocation(), "");
  if (typeMissing || data < 0 || type < 0 || data >= db.GetRowCount(type)) return;
  DbTable& table = db.tables[type];
  DbRow& row = table.rows[data];
  // Everything is cleared first, so string cells and int cells without a default end empty or at 0
  // before the defaults are written over them.
  std::fill(row.ints.begin(), row.ints.end(), 0);
  std::fill(row.strings.begin(), row.strings.end(), std::string());
  const DbType* definition = InRange(type, db.types) ? &db.types[type] : nullptr;
  const size_t cells = row.ints.size() + row.strings.size();
  for (size_t k = 0; k < table.slots.size() && k < cells; ++k) {
    if (IsIntSlot(table.slots[k]) && definition && k < definition->fieldDefaults.size()) {
      db.SetInt(type, data, static_cast<int>(k), definition->fieldDefaults[k]);
    }
  }
}

bool InsertVariableDbRows(int type, int at, int count) {
  Database& db = g_VariableDb;
  // All arguments are checked before anything changes. The sum of rows below is taken in 64 bits,
  // so a very large count cannot wrap around and pass: 9,990 rows plus 11 is refused, plus 10 is
  // accepted.
  if (type < 0 || at < 0 || count < 0 || !InRange(type, db.tables)) return false;
  // A position past the last data number would first grow the type to it.
  if (at > kDbMaxDataNumber || static_cast<int64_t>(db.GetRowCount(type)) + count > kDbMaxInsertedRows) return false;
  // An insert position past the end first grows the type up to it, so the gap consists of ordinary
  // rows with defaults.
  if (at >= db.GetRowCount(type)) db.SetRowCount(type, at);
  DbTable& table = db.tables[type];
  const size_t end = table.rows.size();
  table.rows.resize(end + static_cast<size_t>(count));
  FillNewRows(table, InRange(type, db.types) ? &db.types[type] : nullptr, end);
  // New rows are appended and filled first, then turned into place. With rows A B C, at 1 and
  // count 2, A B C n n becomes A n n B C, and the old rows keep their order.
  std::rotate(table.rows.begin() + at, table.rows.begin() + static_cast<std::ptrdiff_t>(end), table.rows.end());
  RaiseStorageGeneration();
  return true;
}

// Takes a DbNumber, not a DbKind. The two count differently: 0 is the variable database here but
// the user database as a kind.
Database* DatabaseByNumber(int dbNumber) {
  switch (dbNumber) {
    case kDbNumberVariable:
      return &g_VariableDb;
    case kDbNumberSystem:
      return &g_SystemDb;
    case kDbNumberUser:
      return &g_UserDb;
    default:
      return nullptr;
  }
}

// The links point at the three globals themselves, so they stay correct when tables are loaded or
// resized, but assigning a fresh Database to a global sets its links to null.
void LinkDatabases() {
  for (Database* db : {&g_SystemDb, &g_UserDb, &g_VariableDb}) {
    db->systemDb = &g_SystemDb;
    db->userDb = &g_UserDb;
    db->variableDb = &g_VariableDb;
  }
}

void BuildDatabaseNameIndex() {
  // Must come first, because GetDataName follows these links while the index is built.
  LinkDatabases();
  for (int number = 0; number < 3; ++number) {
    const Database& db = *DatabaseByNumber(number);
    DbNameIndex& index = g_DbNameIndex[static_cast<size_t>(number)];
    index.types.clear();
    index.data.assign(db.tables.size(), DbNameMap());
    index.fields.assign(db.tables.size(), DbNameMap());
    // Downward, so a name used twice ends at its lowest number.
    for (int t = static_cast<int>(db.tables.size()) - 1; t >= 0; --t) {
      index.types[db.GetTypeName(t)] = t;
      // The key is the resolved name, which may come from another type or database. Rows that have
      // no name share the no-data text as one key.
      for (int d = db.GetRowCount(t) - 1; d >= 0; --d) index.data[t][db.GetDataName(t, d, 0)] = d;
      for (int k = static_cast<int>(db.tables[t].slots.size()) - 1; k >= 0; --k) {
        index.fields[t][db.GetFieldName(t, k)] = k;
      }
    }
  }
}

void ShiftDataNameIndex(int dbNumber, int type, int position, int delta) {
  if (dbNumber < 0 || dbNumber > 2 || delta == 0) return;
  DbNameIndex& index = g_DbNameIndex[static_cast<size_t>(dbNumber)];
  if (!InRange(type, index.data)) return;
  // Only the numbers move; names of inserted rows are not added, and names of removed rows stay in
  // the map.
  for (auto& [name, number] : index.data[type]) {
    if (delta > 0) {
      if (number >= position) number += delta;
    } else if (number >= position) {
      // Removal passes a negative delta. With position 3 and delta -2, rows 3 and 4 are gone and
      // become -1, while 5 becomes 3.
      number = number < position - delta ? -1 : number + delta;
    }
  }
}

void ResetDatabases() {
  // A fresh Database has one kind for all three, kDbKindVariable, and no tables, so the kinds must
  // be set again after this.
  g_UserDb = Database();
  g_VariableDb = Database();
  g_SystemDb = Database();
  g_DbNameIndex = {};
  g_DbFormatVersion = 0xC1;
  g_DbAccessError = 0;
  g_VariableDbRowCounts.clear();
  g_VariableDbFieldKinds.clear();
  g_VariableDbFieldDefaults.clear();
}

}  // namespace narv

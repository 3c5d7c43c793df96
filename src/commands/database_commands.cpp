// Database commands: cell reads and writes, names, numbers and counts of
// the three databases, CSV files of a type, and rows of the variable
// database inserted, removed and copied.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/database.h"
#include "data/path_helpers.h"
#include "data/storage_generation.h"
#include "data/text_helpers.h"
#include "commands/command_operands.h"
#include "commands/families.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "interpreter/integer_math.h"
#include "interpreter/prepared_command.h"
#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "message/control_escape.h"
#include "message/control_expansion.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

constexpr const char* kTypeNameMissing = "【DB操作】 以下のタイプ名は存在しません";
constexpr const char* kDataNameMissing = "【DB操作】 タイプ%d  には以下のデータ名は存在しません";
constexpr const char* kFieldNameMissing = "【DB操作】 タイプ%d データ%d には以下の項目名は存在しません";
constexpr const char* kTypeNegative = "DB操作：タイプ番号がマイナスです！";
constexpr const char* kDataNegative = "DB操作：データ番号がマイナスです！ => データ %d";
constexpr const char* kFieldNegative = "DB操作：内容番号がマイナスです！";
// A cell's variable ID holds type 0-99, data 0-9,999 and field 0-99; larger
// numbers would name a cell of another type or database.
constexpr const char* kTypeTooLarge = "DB操作：タイプ番号が99を超えています！";
constexpr const char* kDataTooLarge = "DB操作：データ番号が9999を超えています！ => データ %d";
constexpr const char* kFieldTooLarge = "DB操作：内容番号が99を超えています！";
constexpr int32_t kMaxCellType = 99, kMaxCellField = kDbMaxFields - 1;
constexpr const char* kCsvBadDatabase = "DB操作：CSV読み書き　データベース指定がおかしいです";
constexpr const char* kRowsBadDatabase = "DB操作：データの挿入/抜き取り　CDB以外のデータベース操作はできません";
constexpr const char* kWriteError1 = "DB書込 ERROR1：変数を格納すべき場所に文字列を代入しようとしました";
constexpr const char* kWriteError2 = "DB書込 ERROR2：文字列を格納すべき場所に変数を代入しようとしました";
constexpr const char* kWriteError35 = "DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました";
constexpr const char* kWriteError4 = "DB書込 ERROR4：文字列を格納すべき場所に変数を代入しようとしました";
constexpr const char* kWriteError5 = "DB書込 ERROR5：変数を格納すべき場所に文字列を代入しようとしました";
constexpr const char* kReadError6 = "DB読込 ERROR6：文字列を格納すべき場所に変数を代入しようとしました";
constexpr const char* kReadTypeNameError = "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (タイプ名を%dに)";
constexpr const char* kReadDataNameError = "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (データ名を%dに)";
constexpr const char* kReadFieldNameError = "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (項目名を%dに)";
constexpr const char* kReadCellError7 = "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (%dを%dに)";
constexpr const char* kReadTypeMissing = "DB読込 ERROR：読み込もうとしたタイプ番号が存在しません ";
constexpr const char* kWriteTarget = "代入先 %d";
constexpr const char* kReadTargetSource = "代入先 %d 代入元 %d";

// Where a database's cells start in the variable-ID space.
constexpr int32_t kVariableDbCells = 1'100'000'000;
constexpr int32_t kSystemDbCells = 1'300'000'000;
constexpr int32_t kUserDbCells = 1'000'000'000;
// The system database's sound lists carry ten spare rows that no count shows.
constexpr int kSpareSoundRows = 10;

void Report(const std::string& message, const std::string& location, const std::string& detail) {
  ReportError(true, message, location, detail);
}
std::string Localized(const char* key) { return LocalizeMessage(key); }

// Rows are grown only up to the last data number a variable ID can name;
// the growth is worked out in 64 bits so that no number wraps. False, after
// the report, for a last row past it.
bool GrowthAllowed(int64_t lastRow) {
  if (lastRow <= kDbMaxDataNumber) return true;
  const int32_t shown = static_cast<int32_t>(std::min<int64_t>(lastRow, INT32_MAX));
  Report(FormatMessageText(LocalizeMessage(kDataTooLarge), shown), FormatEventLocation(), "");
  return false;
}

// The variable ID of a cell: the database's base plus type, data and field,
// computed as 32-bit registers do so that no value can overflow.
int32_t CellId(int32_t base, int32_t type, int32_t data, int32_t field) {
  const uint32_t id = static_cast<uint32_t>(base) + static_cast<uint32_t>(type) * 1'000'000u +
                      static_cast<uint32_t>(data) * 100u + static_cast<uint32_t>(field);
  return static_cast<int32_t>(id);
}

// The operators of the option word on numbers; false for one that does
// nothing.
bool ApplyIntOperator(int op, int32_t current, int32_t value, int32_t* out) {
  switch (op) {
    case 0: *out = value; return true;
    case 1: *out = WrapAdd(current, value); return true;
    case 2: *out = WrapSub(current, value); return true;
    case 3: *out = WrapMul(current, value); return true;
    case 4: *out = DivideOrKeep(current, value); return true;
    case 5: *out = RemainderOrZero(current, value); return true;
    case 6: *out = std::max(current, value); return true;
    case 7: *out = std::min(current, value); return true;
    default: return false;
  }
}

// Assign (0) and append (1) are the only operators on texts.
void WriteTextByOperator(EventInterpreter& it, int32_t id, int op, const std::string& value) {
  if (op == 0) it.WriteString(id, value);
  if (op == 1) it.WriteString(id, it.ReadString(id) + value);
}

void WriteIntByOperator(EventInterpreter& it, int32_t id, int op, int32_t value) {
  int32_t result = 0;
  if (ApplyIntOperator(op, it.ReadInt(id), value, &result)) it.WriteInt(id, result);
}

// Names of the command's texts looked up in a database's name index; a
// name the index does not hold is reported and ends the command.
struct NameLookup {
  const EventCommand& c;
  int dbNumber;
  uint32_t option;

  bool Wanted(int bit) const { return (option >> bit & 1) && c.texts.size() >= 4; }
  const DbNameIndex* Index() const {
    return dbNumber >= 0 && dbNumber < static_cast<int>(g_DbNameIndex.size()) ? &g_DbNameIndex[dbNumber] : nullptr;
  }
  bool Type(int32_t* type) const {
    const DbNameIndex* index = Index();
    return Find(16, index ? &index->types : nullptr, 1, LocalizeMessage(kTypeNameMissing), type);
  }
  bool Data(int32_t type, int32_t* data) const {
    const DbNameIndex* index = Index();
    return Find(17, index ? MapOf(index->data, type) : nullptr, 2,
                FormatMessageText(LocalizeMessage(kDataNameMissing), type), data);
  }
  bool Field(int32_t type, int32_t data, int32_t* field) const {
    const DbNameIndex* index = Index();
    return Find(18, index ? MapOf(index->fields, type) : nullptr, 3,
                FormatMessageText(LocalizeMessage(kFieldNameMissing), type, data), field);
  }

  // The data and field maps of one type, or null.
  static const DbNameMap* MapOf(const std::vector<DbNameMap>& maps, int32_t type) {
    return type >= 0 && type < static_cast<int32_t>(maps.size()) ? &maps[static_cast<size_t>(type)] : nullptr;
  }
  // The number of text `textIndex` in `map` when option bit `bit` asks for
  // it; a missing map or name is reported with `message`.
  bool Find(int bit, const DbNameMap* map, size_t textIndex, const std::string& message, int32_t* out) const {
    if (!Wanted(bit)) return true;
    const std::string name = Text(c, textIndex);
    const auto found = map ? map->find(name) : DbNameMap::const_iterator{};
    if (!map || found == map->end()) {
      Report(message, name, FormatEventLocation());
      return false;
    }
    *out = found->second;
    return true;
  }
};

// ---- The CSV and row commands ----------------------------------------------

struct RowCommand {
  int32_t type = 0, data = 0, count = 0;
  int dbNumber = 0;
  int operation = 0;
};

// What both commands do first: numbers, database, names, range checks and
// the count. False when the command ends.
bool OpenRowCommand(EventInterpreter& it, const EventCommand& c, bool csv, RowCommand* out) {
  const uint32_t option = static_cast<uint32_t>(Arg(c, 4));
  out->type = it.ReadInt(Arg(c, 1));
  out->data = it.ReadInt(Arg(c, 2));
  out->dbNumber = static_cast<int>(option >> 8 & 15);
  out->operation = static_cast<int>(option >> 12 & 15);
  if (csv ? out->dbNumber > kDbNumberUser : out->dbNumber != kDbNumberVariable) {
    Report(Localized(csv ? kCsvBadDatabase : kRowsBadDatabase), FormatEventLocation(), "");
    return false;
  }
  const NameLookup names{c, out->dbNumber, option};
  if (!names.Type(&out->type) || !names.Data(out->type, &out->data)) return false;
  if (out->type < 0) {
    Report(Localized(kTypeNegative), FormatEventLocation(), "");
    return false;
  }
  if (out->data < 0) {
    Report(FormatMessageText(LocalizeMessage(kDataNegative), out->data), FormatEventLocation(), "");
    return false;
  }
  out->count = it.ReadInt(Arg(c, 5));
  return true;
}

bool TransferDatabaseCsv(EventInterpreter& it) {
  const EventCommand* c = it.currentCommand;
  RowCommand cmd;
  if (!c || !OpenRowCommand(it, *c, true, &cmd) || cmd.count <= 0) return true;
  const std::string name = EscapesToSourceCodes(ExpandForEvent(it, Text(*c, 0)));
  if (!IsSafeRelativePath(name.c_str(), 1)) {
    Report(Localized(kOutsideGameFolder), name, FormatEventLocation());
    return true;
  }
  Database* db = DatabaseByNumber(cmd.dbNumber);
  // A type the database does not have has no fields to write or fill.
  const int rows = db ? db->GetRowCount(cmd.type) : -1;
  if (rows < 0) return true;
  if (cmd.operation == 1) {
    if (NamesBasicDataFile(name)) {
      Report(Localized(kBasicDataWrite), name, FormatEventLocation());
      return true;
    }
    const int count = std::min<int64_t>(cmd.count, int64_t{rows} - cmd.data);
    CreateFolderPath(name, GetExeFolder());
    db->ExportCsv(JoinGamePath(GetExeFolder(), name), cmd.type, cmd.data, count);
  } else if (cmd.operation == 0) {
    if (int64_t{cmd.data} + cmd.count >= rows) {
      // Count the file's rows first, so that the type holds every one.
      const int k = db->ImportCsv(name, cmd.type, cmd.data, cmd.count, false);
      const int64_t end = int64_t{cmd.data} + k;
      if (end >= rows) {
        if (!GrowthAllowed(end - 1)) return true;
        db->SetRowCount(cmd.type, static_cast<int>(end));
      }
    }
    db->ImportCsv(name, cmd.type, cmd.data, cmd.count, true);
  }
  return true;
}

// Rows data .. data + count - 1 out of a variable-database type.
void RemoveVariableDbRows(int32_t type, int32_t data, int32_t count) {
  const int rows = g_VariableDb.GetRowCount(type);
  if (rows < 0 || data >= rows) return;
  if (count >= rows - data) count = rows - data;
  std::vector<DbRow>& all = g_VariableDb.tables[static_cast<size_t>(type)].rows;
  all.erase(all.begin() + data, all.begin() + data + count);
  RaiseStorageGeneration();
  ShiftDataNameIndex(kDbNumberVariable, type, data, -count);
}

// Row `data` becomes a copy of row `source`; the type grows to hold it.
void CopyVariableDbRow(int32_t type, int32_t data, int32_t source) {
  const int rows = g_VariableDb.GetRowCount(type);
  if (rows < 0 || data > kDbMaxDataNumber || source >= rows) return;
  if (data >= rows) g_VariableDb.SetRowCount(type, data + 1);
  std::vector<DbRow>& all = g_VariableDb.tables[static_cast<size_t>(type)].rows;
  if (data != source) all[static_cast<size_t>(data)] = all[static_cast<size_t>(source)];
  RaiseStorageGeneration();
}

bool EditDatabaseRows(EventInterpreter& it) {
  const EventCommand* c = it.currentCommand;
  RowCommand cmd;
  if (!c || !OpenRowCommand(it, *c, false, &cmd)) return true;
  const int rows = g_VariableDb.GetRowCount(cmd.type);
  if (rows < 0) return true;
  switch (cmd.operation) {
    case 0: {
      if (cmd.count <= 0 || !GrowthAllowed(cmd.data)) break;
      const int32_t count = std::min(cmd.count, kDbMaxInsertedRows - rows);
      if (count > 0 && InsertVariableDbRows(cmd.type, cmd.data, count)) {
        ShiftDataNameIndex(kDbNumberVariable, cmd.type, cmd.data, count);
      }
      break;
    }
    case 1:
      if (cmd.count > 0) RemoveVariableDbRows(cmd.type, cmd.data, cmd.count);
      break;
    case 2:
      CopyVariableDbRow(cmd.type, cmd.data, std::max(cmd.count, 0));
      break;
    default:
      break;
  }
  return true;
}

// ---- The database command -----------------------------------------------

// The field name with every "\d[n]" shown as n plus the field's number.
std::string FieldNameWithNumbers(const Database& db, int32_t type, int32_t field) {
  std::string name = db.GetFieldName(type, field);
  for (size_t at = name.find("\\d["); at != std::string::npos; at = name.find("\\d[")) {
    const size_t close = name.find(']', at + 3);
    if (close == std::string::npos) {
      name.erase(at, 2);
      continue;
    }
    const int64_t n = std::atoll(name.substr(at + 3, close - at - 3).c_str());
    name.replace(at, close - at + 1, std::to_string(n + field));
  }
  return name;
}

struct DbCommand {
  EventInterpreter& it;
  const EventCommand& c;
  int32_t type, data, field;
  uint32_t option;
  int kind, op, dbNumber;

  int32_t A(size_t i) const { return Arg(c, i); }
  bool Bit(int b) const { return (option >> b & 1) != 0; }

  // The range tests, all reported before the command ends.
  bool InRange(bool typeAndFieldAsDetail) {
    bool ok = true;
    const std::string location = FormatEventLocation();
    // Numbers the cell's variable ID cannot hold would wrap into another
    // type or database.
    if (type > kMaxCellType) {
      typeAndFieldAsDetail ? Report(Localized(kTypeTooLarge), IntToText(type), location)
                           : Report(Localized(kTypeTooLarge), location, "");
      ok = false;
    }
    if (data > kDbMaxDataNumber) {
      Report(FormatMessageText(LocalizeMessage(kDataTooLarge), data), location, "");
      ok = false;
    }
    if (field > kMaxCellField) {
      typeAndFieldAsDetail ? Report(Localized(kFieldTooLarge), IntToText(field), location)
                           : Report(Localized(kFieldTooLarge), location, "");
      ok = false;
    }
    if (type < 0) {
      typeAndFieldAsDetail ? Report(Localized(kTypeNegative), IntToText(type), location)
                           : Report(Localized(kTypeNegative), location, "");
      ok = false;
    }
    if (data < 0) {
      Report(FormatMessageText(LocalizeMessage(kDataNegative), data), location, "");
      ok = false;
    }
    if (field < 0) {
      typeAndFieldAsDetail ? Report(Localized(kFieldNegative), IntToText(field), location)
                           : Report(Localized(kFieldNegative), location, "");
      ok = false;
    }
    return ok;
  }

  void Write() {
    if (A(2) == -2) {
      // The whole type back to its rows at load, every one at its defaults.
      if (type < 0 || type >= static_cast<int32_t>(g_VariableDbRowCounts.size()) ||
          type >= static_cast<int32_t>(g_VariableDb.tables.size())) {
        return;
      }
      g_VariableDb.SetRowCount(type, g_VariableDbRowCounts[static_cast<size_t>(type)]);
      for (int d = 0; d < g_VariableDb.GetRowCount(type); ++d) ResetVariableDbRow(type, d);
      return;
    }
    if (A(3) == -2) {
      ResetVariableDbRow(type, data);
      return;
    }
    if (!InRange(true)) return;
    const int32_t cell = CellId(kVariableDbCells, type, data, field);
    const std::string location = FormatEventLocation();
    const bool numeric = IsNumericVariable(cell);
    const int32_t current = numeric ? it.ReadInt(cell) : 0;
    const std::string currentText = numeric ? std::string() : it.ReadString(cell);
    auto writeText = [&](const std::string& value) {
      if (op == 0) it.WriteString(cell, value);
      if (op == 1) it.WriteString(cell, currentText + value);
    };
    auto writeInt = [&](int32_t value) {
      int32_t result = 0;
      if (ApplyIntOperator(op, current, value, &result)) it.WriteInt(cell, result);
    };
    const int32_t operand = A(5);
    if (kind == 0 && numeric) {
      if (!IsNumericVariable(operand)) return Report(Localized(kWriteError1), location, "");
      writeInt(it.ReadInt(operand));
    } else if (kind == 0) {
      if (IsNumericVariable(operand)) return Report(Localized(kWriteError2), location, IntToText(cell));
      writeText(it.ReadString(operand));
    } else if (kind == 1 && numeric) {
      const int32_t r = it.ReadInt(operand);
      if (!IsNumericVariable(r)) {
        return Report(Localized(kWriteError35), FormatMessageText(LocalizeMessage(kWriteTarget), cell), location);
      }
      writeInt(it.ReadInt(r));
    } else if (kind == 1) {
      const int32_t r = it.ReadInt(operand);
      if (IsNumericVariable(r)) return Report(Localized(kWriteError4), location, "");
      writeText(it.ReadString(r));
    } else if (kind == 2) {
      if (numeric) return Report(Localized(kWriteError5), location, "");
      writeText(ExpandForEvent(it, Text(c, 0)));
    }
  }

  // A number into the destination, which must be numeric.
  void ReadNumber(int32_t dest, int32_t value) {
    if (!IsNumericVariable(dest)) return Report(Localized(kWriteError35), FormatEventLocation(), "");
    WriteIntByOperator(it, dest, op, value);
  }
  // A text into the destination, which must be a text.
  void ReadText(int32_t dest, const char* error, const std::string& value) {
    if (IsNumericVariable(dest)) return Report(FormatMessageText(LocalizeMessage(error), dest), FormatEventLocation(), "");
    WriteTextByOperator(it, dest, op, ExpandForEvent(it, value));
  }

  void Read(const Database& db) {
    const int32_t dest = kind == 1 ? it.ReadInt(A(5)) : A(5);
    if (A(2) == -3 && A(3) == -3) {
      Bit(16) ? ReadNumber(dest, type) : ReadText(dest, kReadTypeNameError, db.GetTypeName(type));
    } else if (A(3) == -3) {
      Bit(17) ? ReadNumber(dest, data) : ReadText(dest, kReadDataNameError, db.GetDataName(type, data, 0));
    } else if (A(2) == -3) {
      Bit(18) ? ReadNumber(dest, field) : ReadText(dest, kReadFieldNameError, FieldNameWithNumbers(db, type, field));
    } else if (A(2) == -1 || A(3) == -1) {
      const bool typeExists = type >= 0 && type < static_cast<int32_t>(db.tables.size());
      int count = !typeExists ? -1 : A(3) == -1 ? db.GetFieldCount(type) : db.GetRowCount(type);
      if (typeExists && A(3) != -1 && dbNumber == kDbNumberSystem && type >= 1 && type <= 3) {
        count = std::max(count - kSpareSoundRows, 0);
      }
      if (count == -1) {
        static constexpr const char* kKinds[] = {"可変DB タイプ%d", "ｼｽﾃﾑDB タイプ%d", "ユーザDB タイプ%d"};
        return Report(Localized(kReadTypeMissing), FormatMessageText(LocalizeMessage(kKinds[dbNumber]), type),
                      FormatEventLocation());
      }
      WriteIntByOperator(it, dest, op, count);
    } else {
      if (!InRange(false)) return;
      static constexpr int32_t kBases[] = {kVariableDbCells, kSystemDbCells, kUserDbCells};
      const int32_t cell = CellId(kBases[dbNumber], type, data, field);
      if (IsNumericVariable(cell)) {
        if (!IsNumericVariable(dest)) {
          return Report(Localized(kReadError6), FormatMessageText(LocalizeMessage(kReadTargetSource), dest, cell),
                        FormatEventLocation());
        }
        WriteIntByOperator(it, dest, op, it.ReadInt(cell));
      } else {
        if (IsNumericVariable(dest)) {
          return Report(FormatMessageText(LocalizeMessage(kReadCellError7), cell, dest), FormatEventLocation(), "");
        }
        WriteTextByOperator(it, dest, op, ExpandForEvent(it, it.ReadString(cell)));
      }
    }
  }
};

// ---- The prepared form ------------------------------------------------------

// The operators of the prepared form: a remainder by 0 gives 1.
bool ApplyPreparedOperator(int op, int32_t current, int32_t value, int32_t* out) {
  if (op == 5 && value == 0) {
    *out = 1;
    return true;
  }
  return ApplyIntOperator(op, current, value, out);
}

// An int cell of a type and field fixed by the speed-up pass; the data
// number and the other value come through the command's references.
void RunPreparedDatabaseAccess(const EventCommand& c) {
  if (c.jumpTargets.size() < 5 || c.operandRefs.size() < 3 || !c.operandRefs[0]) return;
  Database& db = *static_cast<Database*>(c.operandRefs[0]);
  const int32_t type = Arg(c, 1), field = Arg(c, 3);
  const int32_t slot = c.jumpTargets[1], op = c.jumpTargets[2], direction = c.jumpTargets[3];
  const bool fixedRows = c.jumpTargets[4] == 1;
  const int32_t d = RefAt(c, 1)->Read();
  if (d < 0) return Report(FormatMessageText(LocalizeMessage(kDataNegative), d), FormatEventLocation(), "");
  auto inRows = [&] { return type >= 0 && d < db.GetRowCount(type); };
  // The cell, or null when the rows or slots no longer hold it.
  auto cell = [&]() -> int32_t* {
    if (!inRows()) return nullptr;
    std::vector<int32_t>& ints = db.tables[static_cast<size_t>(type)].rows[static_cast<size_t>(d)].ints;
    return slot >= 0 && slot < static_cast<int32_t>(ints.size()) ? &ints[static_cast<size_t>(slot)] : nullptr;
  };
  OperandRef* other = RefAt(c, 2);
  int32_t result = 0;
  if (direction == 0) {
    if (!fixedRows && !inRows()) {
      if (!GrowthAllowed(d)) return;
      db.SetRowCount(type, d + 1);
    }
    const int32_t value = other->Read();
    if (int32_t* target = cell(); target && ApplyPreparedOperator(op, *target, value, &result)) *target = result;
  } else {
    const int32_t* source = fixedRows || inRows() ? cell() : nullptr;
    const int32_t value = source ? *source
                          : type >= 0 && type < static_cast<int32_t>(db.types.size())
                              ? db.types[static_cast<size_t>(type)].DefaultOf(field)
                              : 0;
    if (ApplyPreparedOperator(op, other->Read(), value, &result)) other->Write(result);
  }
}

bool OperateDatabase(EventInterpreter& it) {
  const EventCommand* c = it.currentCommand;
  if (!c) return true;
  if (!c->jumpTargets.empty()) {
    RunPreparedDatabaseAccess(*c);
    return true;
  }
  const uint32_t option = static_cast<uint32_t>(Arg(*c, 4));
  DbCommand cmd{it,
                *c,
                it.ReadInt(Arg(*c, 1)),
                it.ReadInt(Arg(*c, 2)),
                it.ReadInt(Arg(*c, 3)),
                option,
                static_cast<int>(option & 15),
                static_cast<int>(option >> 4 & 15),
                static_cast<int>(option >> 8 & 15)};
  const NameLookup names{*c, cmd.dbNumber, option};
  if (!names.Type(&cmd.type) || !names.Data(cmd.type, &cmd.data) || !names.Field(cmd.type, cmd.data, &cmd.field)) {
    return true;
  }
  const int direction = static_cast<int>(option >> 12 & 15);
  if (direction == 0) {
    cmd.Write();
  } else if (direction == 1) {
    // Database numbers past the three select nothing to read.
    if (const Database* db = DatabaseByNumber(cmd.dbNumber)) cmd.Read(*db);
  }
  return true;
}
}  // namespace

void RegisterDatabaseCommands() {
  RegisterFamily({
      {Code::DatabaseOperation, &OperateDatabase, CommandExit::kNext},
      {Code::DatabaseCsv, &TransferDatabaseCsv, CommandExit::kNext},
      {Code::DatabaseRows, &EditDatabaseRows, CommandExit::kNext},
      {Code::FastDatabaseWrite, &OperateDatabase, CommandExit::kNext},
      {Code::FastDatabaseRead, &OperateDatabase, CommandExit::kNext},
  });
}

}  // namespace narv::commands

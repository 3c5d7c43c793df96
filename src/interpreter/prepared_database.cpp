/*
 * Turns the names in a database command into numbers where the name index knows them, then gives a
 * command that touches one int cell of a literal type and field a fast read or write code with
 * ready operand references. The name step runs first because the later checks judge the numbers
 * and flags it leaves behind. A command that fails one of those checks keeps its plain code along
 * with whatever numbers were already filled in.
 */
#include "interpreter/prepared_database.h"

#include "data/database.h"
#include "interpreter/dispatcher.h"
#include "interpreter/prepared_command.h"
#include "interpreter/variable_store.h"

namespace narv {
namespace {
namespace Code = EventCommandCode;

// Flags in arguments[4]; the same word carries the database number in bits 8 to 11 and the
// direction in bits 12 to 15, so clearing a flag leaves those alone.
constexpr int32_t kTypeByName = 1 << 16, kDataByName = 1 << 17, kFieldByName = 1 << 18;
constexpr int32_t kMaxLiteral = 999'999;

// The number a name maps to in `map`, or -1.
int32_t Lookup(const DbNameMap* map, const std::string& name) {
  if (!map) return -1;
  const auto found = map->find(name);
  return found == map->end() ? -1 : found->second;
}
const DbNameMap* MapOf(const std::vector<DbNameMap>& maps, int32_t type) {
  return type >= 0 && type < static_cast<int32_t>(maps.size()) ? &maps[static_cast<size_t>(type)] : nullptr;
}

// The type goes first, because its number picks the name maps for data and field. A name that is
// not found leaves its argument and flag as they were.
void RewriteNames(EventCommand& c, int dbNumber, const Database& db) {
  int32_t& option = c.arguments[4];
  const DbNameIndex& index = g_DbNameIndex[static_cast<size_t>(dbNumber)];
  if (c.texts.size() >= 2 && (option & kTypeByName)) {
    const int32_t type = Lookup(&index.types, c.texts[1]);
    if (type >= 0) {
      c.arguments[1] = type;
      // The number is stored either way, but the by-name flag stays set while data or field holds
      // -3.
      if (c.arguments[2] != -3 && c.arguments[3] != -3) option &= ~kTypeByName;
    }
  }
  const int32_t type = c.arguments[1];
  if (type < 0 || type > kMaxLiteral || c.texts.size() < 2) return;
  // The rows of the variable database move at run time; its data names are
  // looked up when the command runs.
  if ((option & kDataByName) && c.texts.size() > 2 && dbNumber != kDbNumberVariable &&
      type < static_cast<int32_t>(db.tables.size())) {
    const int32_t data = Lookup(MapOf(index.data, type), c.texts[2]);
    if (data >= 0) {
      c.arguments[2] = data;
      if (c.arguments[3] != -3) option &= ~kDataByName;
    }
  }
  if ((option & kFieldByName) && c.texts.size() > 3) {
    const int32_t field = Lookup(MapOf(index.fields, type), c.texts[3]);
    if (field >= 0) {
      c.arguments[3] = field;
      if (c.arguments[2] != -3) option &= ~kFieldByName;
    }
  }
}
}  // namespace

void PrepareDatabaseCommand(EventCommand& c, int32_t commonEvent) {
  if (c.arguments.size() < 6) return;
  const int32_t option = c.arguments[4];
  const int dbNumber = option >> 8 & 0xF;
  Database* db = DatabaseByNumber(dbNumber);
  if (!db) return;
  RewriteNames(c, dbNumber, *db);
  const int32_t type = c.arguments[1], data = c.arguments[2], field = c.arguments[3], operand = c.arguments[5];
  const int32_t direction = c.arguments[4] >> 12 & 0xF;
  // Type and field must be literals, while data may also be a variable ID such as 1,100,000. The
  // limit on the operand keeps database cells out.
  if (!IsNumericVariable(operand) || operand > 999'999'999 || type < 0 || type > kMaxLiteral || field < 0 ||
      field > kMaxLiteral || data < 0 || (c.arguments[4] & (0xF | kDataByName)) != 0 || direction > 1 ||
      type >= static_cast<int32_t>(db->tables.size())) {
    return;
  }
  const DbTable& table = db->tables[static_cast<size_t>(type)];
  if (field >= static_cast<int32_t>(table.slots.size()) || !IsIntSlot(table.slots[static_cast<size_t>(field)])) return;
  OperandRef* dataRef = OperandRef::ForOperand(data, commonEvent);
  OperandRef* valueRef = OperandRef::ForOperand(operand, commonEvent);
  if (!dataRef || !valueRef) return;
  // Set only when the row exists now and belongs to a database whose rows do not move at run time.
  const bool fixedRows = dbNumber != kDbNumberVariable && data < static_cast<int32_t>(table.rows.size());
  c.jumpTargets = {1, table.slots[static_cast<size_t>(field)] % 1000, c.arguments[4] >> 4 & 0xF, direction,
                   fixedRows ? 1 : 0};
  // The field's default is looked up at each run rather than kept as an
  // address, which a reload of the types would leave dangling.
  c.operandRefs = {db, dataRef, valueRef, nullptr};
  c.arguments[0] = direction == 0 ? Code::FastDatabaseWrite : Code::FastDatabaseRead;
}

}  // namespace narv

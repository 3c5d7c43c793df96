// The variable database's part of a save and its fitting to the current
// game's type definitions.
#include <algorithm>

#include "data/database.h"
#include "data/save_fields.h"

namespace narv {
namespace {
constexpr uint8_t kSaveMarker = 111;
constexpr const char* kVariableDbBase = "BasicData/CDataBase";
}  // namespace

// No cell counts are stored: a reader works them out from the slot list written before the rows,
// so each row must hold exactly the ints and strings the slots name, ints first.
void DbRow::Write(SaveWriter& out) const {
  for (int32_t v : ints) out.WriteInt32(v);
  for (const std::string& s : strings) out.WriteString(s, 4);
}

void DbTable::WriteSave(SaveWriter& out) {
  // The lead of -2 tells ReadTable that a name source and then the field count follow; the member
  // is set so the table in memory agrees.
  formatMarker = -2;
  out.WriteInt32(-2);
  out.WriteInt32(nameSource);
  out.WriteInt32(static_cast<int32_t>(slots.size()));
  for (int32_t entry : slots) out.WriteInt32(entry);
  out.WriteInt32(static_cast<int32_t>(rows.size()));
  for (const DbRow& row : rows) row.Write(out);
}

bool Database::ReadVariableDbFromSave(SaveReader& in) {
  SaveFieldReader s(in);
  return ReadVariableDbFromSave(s);
}

bool Database::ReadVariableDbFromSave(SaveFieldReader& s) {
  uint8_t marker = 0;
  int32_t n = 0;
  if (!s.Holds(5) || !s.U8(marker) || !s.I32(n)) {
    s.Fail();
    return false;
  }
  // Every table takes at least its lead, source, field count and row count.
  if (n < 0 || !s.Holds(int64_t{n} * 16)) {
    s.Fail();
    return false;
  }
  tables.assign(static_cast<size_t>(n), DbTable());
  // All tables of this save share one allowance of rows without cells, so it starts anew here and
  // not per table.
  BeginDbTableFile();
  for (DbTable& table : tables) {
    if (!s.Whole(table, [](SaveReader& in, DbTable& t) { return t.Read(in); })) break;
  }
  RaiseStorageGeneration();

  // The definitions come from the current game's project file, not the save, and must be in place
  // before they are counted below.
  LoadTypes(kVariableDbBase);
  if (n == 0) return true;

  const size_t definitions = types.size();
  for (size_t t = tables.size(); t < definitions; ++t) {
    // A type the save does not know starts as one row of defaults in the
    // current field list.
    DbTable table;
    // With no slots, the table falls short of any non-empty field list, so the loop below gives it
    // its fields.
    table.slots.clear();
    table.rows.assign(1, DbRow{{}, {}});
    tables.push_back(std::move(table));
    SetRowCount(static_cast<int>(t), 1);
  }
  for (size_t t = 0; t < definitions && t < tables.size(); ++t) {
    if (t >= g_VariableDbFieldKinds.size()) continue;
    const std::vector<int>& kinds = g_VariableDbFieldKinds[t];
    // Fields are only added: a saved table with as many fields as the game, or more, stays as it
    // is.
    if (kinds.size() <= tables[t].slots.size()) continue;
    std::vector<uint8_t> kindBytes(kinds.begin(), kinds.end());
    std::vector<int32_t> defaults(kinds.size(), 0);
    if (t < g_VariableDbFieldDefaults.size()) {
      const std::vector<int>& d = g_VariableDbFieldDefaults[t];
      std::copy_n(d.begin(), std::min(d.size(), defaults.size()), defaults.begin());
    }
    ReconcileFields(static_cast<int>(t), kindBytes.data(), static_cast<int>(kinds.size()), defaults.data());
  }
  return true;
}

// Renumbers the slots by kind, then extends the rows to match. With saved slots 1000 and 2000 and
// kinds 1, 2, 1, the third slot becomes 1001 and each row gains defaults[2] as its second int.
// Both arrays must hold count entries.
void Database::ReconcileFields(int type, const uint8_t* kinds, int count, const int32_t* defaults) {
  if (type < 0 || static_cast<size_t>(type) >= tables.size() || count < 0) return;
  count = std::min(count, kDbMaxFields);
  DbTable& table = tables[static_cast<size_t>(type)];
  const size_t old = table.slots.size();
  const size_t fields = static_cast<size_t>(count);
  if (fields <= old) return;
  table.slots.resize(fields, 0);
  if (static_cast<size_t>(type) < types.size()) {
    DbType& definition = types[static_cast<size_t>(type)];
    definition.fieldNames.resize(fields);
    definition.fieldStringLists.resize(fields);
    definition.fieldNumberLists.resize(fields);
    definition.fieldTexts.resize(fields);
    definition.fieldDefaults.resize(fields, 0);
  }
  int ints = 0, strings = 0;
  for (size_t i = 0; i < fields; ++i) {
    if (kinds[i] == 1) table.slots[i] = 1000 + ints++;
    if (kinds[i] == 2) table.slots[i] = 2000 + strings++;
  }
  for (DbRow& row : table.rows) {
    for (size_t j = old; j < fields; ++j) {
      if (kinds[j] == 1) row.ints.push_back(defaults[j]);
      if (kinds[j] == 2) row.strings.emplace_back();
    }
    // A field whose kind changed since the save keeps the rows in step
    // with the slot map.
    row.ints.resize(static_cast<size_t>(ints), 0);
    row.strings.resize(static_cast<size_t>(strings));
  }
  // Growing the rows can move their cells, so addresses taken in the old generation no longer
  // hold.
  RaiseStorageGeneration();
}

}  // namespace narv

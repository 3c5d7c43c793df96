// Feeds arbitrary text to the CSV reader of database types, counting and then
// storing into a small type with int, string and storage-less fields, and
// writes the result back out. Nothing may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "database_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  narv::fuzz::PrepareOnce();
  const std::string text(reinterpret_cast<const char*>(data), size);
  narv::Database db;
  db.kind = narv::kDbKindUser;
  narv::DbTable table;
  table.slots = {1000, 2000, 0, 2001, 1001};
  table.rows.assign(4, narv::DbRow{{0, 0}, {"", ""}});
  db.tables = {table};
  narv::DbType type;
  type.fieldNames = {"a", "b", "c", "d", "e"};
  db.types = {type};
  narv::g_LocaleRow = size > 0 ? 1 + data[0] % 6 : 1;
  const int counted = db.ParseCsv(text, 0, 1, 8, false);
  const int stored = db.ParseCsv(text, 0, 1, 8, true);
  if (counted != stored || stored < 0 || stored > 8) __builtin_trap();
  (void)db.BuildCsv(0, 0, 4);
  return 0;
}

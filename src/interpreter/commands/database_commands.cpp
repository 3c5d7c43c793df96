// Database commands.
#include "interpreter/commands/families.h"
#include "interpreter/event_interpreter.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// These commands do nothing yet: no cell is read or written.
bool OperateDatabase(EventInterpreter&) { return true; }
bool TransferDatabaseCsv(EventInterpreter&) { return true; }
bool EditDatabaseRows(EventInterpreter&) { return true; }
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

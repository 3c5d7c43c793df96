/*
 * Puts the interpreter's global state in a known condition before each test and clears it
 * afterwards. Hosts, command table and globals are reset first, and then the fixture's own shell
 * host and error reporter are installed.
 */
#include "interpreter/interpreter_fixture.h"

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/database.h"
#include "interpreter/variable_store.h"
#include "fixture/common_event_writer.h"
#include "interpreter/dispatcher.h"
#include "interpreter/interpreter_host.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv::test {

void InterpreterTest::SetUp() {
  PlatformTest::SetUp();
  ResetInterpreterHost();
  ResetCommandTable();
  ResetInterpreterGlobals();
  g_CommonEvents.clear();
  g_DbAccessError = 0;
  g_VariableStore = VariableStore();
  g_MessageLanguage = 0;
  g_GameStateBlock = GameStateBlock();
  g_GameStateBlock.RunState = 1;
  g_RunSettings = RunSettings();
  SetInterpreterShellHost(&shellHost_);
  SetErrorReporter(&reporter_);
}

void InterpreterTest::TearDown() {
  // Goes first, as a run of main_ can still refer to a list in g_CommonEvents, which is cleared
  // below. The reporter and hosts are unhooked because they are members that end with the test.
  main_ = EventInterpreter();
  g_GameStateBlock = GameStateBlock();
  g_RunSettings = RunSettings();
  g_CommonEvents.clear();
  SetErrorReporter(nullptr);
  ResetInterpreterHost();
  ResetCommandTable();
  ResetInterpreterGlobals();
  ResetMessageLanguage();
  PlatformTest::TearDown();
}

CommonEvent& InterpreterTest::AddCommonEvent(int32_t id, const std::string& lines, uint8_t trigger) {
  // Grows the list only when needed, so events may be added in any order. Id 5 on an empty list
  // makes six entries, and a repeated id overwrites its entry.
  if (g_CommonEvents.size() <= static_cast<size_t>(id)) ResizeCommonEvents(static_cast<size_t>(id) + 1);
  CommonEvent& e = g_CommonEvents[static_cast<size_t>(id)];
  // Appends the end line -1, so callers pass only the commands.
  e.commands = fixture::CommandsFromLines(lines + "\n-1");
  e.trigger = trigger;
  return e;
}

}  // namespace narv::test

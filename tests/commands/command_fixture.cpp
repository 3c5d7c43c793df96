/*
 * Prepares and runs the events of the command tests. SetUp puts the globals into a known state
 * after the interpreter fixture's own; RunCommon adds the lines as an event and hands over to
 * RunAdded, which a test calls directly when it changes the event in between.
 */
#include "commands/command_fixture.h"

#include "data/data_reset.h"
#include "commands/families.h"
#include "interpreter/interpreter_host.h"
#include "interpreter/variable_store.h"
#include "interpreter/variable_test_support.h"

namespace narv::test {
namespace {
// Derived to reach VariableTest's BuildDatabases; TestBody is there because the base leaves it
// pure.
struct Databases : VariableTest {
  using VariableTest::BuildDatabases;
  void TestBody() override {}
};
}  // namespace

void CommandTest::SetUp() {
  InterpreterTest::SetUp();
  Databases::BuildDatabases();
  commands::RegisterFlowCommands();
  commands::RegisterVariableCommands();
  SetInterpreterMapHost(&mapHost_);
  g_VariableStore = VariableStore();
}

void CommandTest::TearDown() {
  InterpreterTest::TearDown();
  ResetDataGlobals();
}

void CommandTest::RunCommon(const std::string& lines, int32_t id, int frames) {
  AddCommonEvent(id, lines);
  RunAdded(id, frames);
}

void CommandTest::RunAdded(int32_t id, int frames) {
  // The store sizes the common events' self variables to the list.
  if (g_VariableStore.CommonSelfInts.size() < g_CommonEvents.size()) {
    g_VariableStore.CommonSelfInts.resize(g_CommonEvents.size(), std::vector<int32_t>(100, 0));
    g_VariableStore.CommonSelfStrings.resize(g_CommonEvents.size(), std::vector<std::string>(5));
    // The resize can move the storage, so the generation is raised before anything runs.
    RaiseStorageGeneration();
  }
  main_.isMain = 1;
  main_.StartCommonEvent(id);
  main_.commonEventId = id;
  // The frame limit ends the loop for an event that never finishes.
  for (int f = 0; f < frames && main_.Running(); ++f) Frame(main_);
}

std::string VarOp(int32_t dest, int32_t a, int32_t b, int assign, int calc, int32_t flags, const std::string& rest) {
  // assign 1 with calc 2 and no flags gives 256 + 8192 = 8448.
  const int32_t option = flags | (assign << 8) | (calc << 12);
  std::string line = "121 " + std::to_string(dest) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                     std::to_string(option);
  if (!rest.empty()) line += " " + rest;
  return line;
}

}  // namespace narv::test

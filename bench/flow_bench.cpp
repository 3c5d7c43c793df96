// Commands per second of a tight variable-operation loop in a common event
// (add, compare, loop), run plain and sped up.
#include <benchmark/benchmark.h>

#include <string>

#include "data/common_event.h"
#include "data/data_reset.h"
#include "data/database.h"
#include "commands/families.h"
#include "interpreter/dispatcher.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "interpreter/variable_store.h"

namespace {
using namespace narv;

// Both the limit compiled into the event's compare command and the value V0 must hold once the
// loop has run.
constexpr int32_t kPasses = 200'000;

// V0 := 0; loop { V0 += 1; if V0 >= passes: break }.
EventCommand Command(std::initializer_list<int32_t> args, uint8_t indent = 0) {
  EventCommand c;
  c.arguments = InlineInts(args);
  c.indent = indent;
  return c;
}

// Rebuilds the global state from nothing, so the plain and sped-up runs start alike.
void Prepare(bool spedUp) {
  ResetDataGlobals();
  // 100 normal variables.
  g_SystemDb.tables.assign(30, DbTable());
  g_SystemDb.types.assign(30, DbType());
  for (DbTable& t : g_SystemDb.tables) t.slots = {1000};
  // Each row holds one number, starting at 0; row 0 is V0, addressed as 2'000'000.
  g_SystemDb.tables[14].rows.assign(100, DbRow{{0}, {}});
  ResizeCommonEvents(1);
  EventCommandList& list = g_CommonEvents[0].commands;
  // Indents mark the nesting: 0 outside the loop, 1 for its body, 2 for the break inside the
  // branch.
  list = {
      Command({121, 2'000'000, 0, 0, 0}),
      Command({170}),
      Command({121, 2'000'000, 1, 0, 1 << 8}, 1),
      Command({111, 1, 2'000'000, kPasses, 0x10 | 1}, 1),
      Command({401, 1}, 1),
      Command({171}, 2),
      Command({499}, 1),
      Command({498}),
      Command({kListEndCode}),
  };
  g_VariableStore = VariableStore();
  // Clearing comes first, since a reset after the registrations would drop them.
  ResetCommandTable();
  commands::RegisterFlowCommands();
  commands::RegisterVariableCommands();
  // Comes after the fresh store is assigned, which would otherwise replace the one sped up.
  if (spedUp) g_VariableStore.SpeedUpCommonEvents();
}

void BM_VariableLoop(benchmark::State& state) {
  const bool spedUp = state.range(0) != 0;
  Prepare(spedUp);
  EventInterpreter in;
  int64_t commands = 0;
  for (auto _ : state) {
    // Zeroed each time, so the sum below adds only this run's steps.
    g_CommandStepCounter = 0;
    in.StartCommonEvent(0);
    in.commonEventId = 0;
    in.ExecuteCommands();
    commands += g_CommandStepCounter;
    benchmark::DoNotOptimize(g_VariableStore.ReadInt(2'000'000));
  }
  // The event's first command sets V0 back to 0, so even after many iterations it ends at exactly
  // 200,000.
  if (g_VariableStore.ReadInt(2'000'000) != kPasses) state.SkipWithError("the loop ended early");
  state.SetItemsProcessed(commands);
  state.SetLabel(spedUp ? "sped up" : "plain");
  g_CommonEvents.clear();
  ResetDataGlobals();
}
BENCHMARK(BM_VariableLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

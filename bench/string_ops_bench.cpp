// The remove-all and replace-all string operations on a text of 200,000
// characters with an occurrence every two: one command, one frame's work.
#include <benchmark/benchmark.h>

#include <string>

#include "data/common_event.h"
#include "data/data_reset.h"
#include "commands/families.h"
#include "interpreter/dispatcher.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/variable_store.h"

namespace {
using namespace narv;

constexpr int32_t kText = 3'000'000;
constexpr size_t kLength = 200'000;

// "122 kText (operation << 8) 0 : operand | replacement"
void Prepare(int operation, const char* operand, const char* replacement) {
  // Common event 0 becomes a list of two commands, the operation and its end code, and the
  // variable store starts fresh so that no earlier run's values remain.
  ResetDataGlobals();
  ResizeCommonEvents(1);
  EventCommand c;
  // Operation 8 is stored as 8 << 8 = 2048 and operation 9 as 2304, so the low byte stays zero.
  c.arguments = InlineInts({122, kText, operation << 8, 0});
  c.texts.push_back(operand);
  c.texts.push_back(replacement);
  EventCommand end;
  end.arguments = InlineInts({kListEndCode});
  g_CommonEvents[0].commands = {c, end};
  g_VariableStore = VariableStore();
  ResetCommandTable();
  commands::RegisterVariableCommands();
}

// Argument 0 removes each "ab", which leaves an empty text; argument 1 turns each of the 100,000
// "a" into "xy", which leaves 300,000 characters.
void BM_StringOperation(benchmark::State& state) {
  const bool remove = state.range(0) == 0;
  Prepare(remove ? 8 : 9, remove ? "ab" : "a", "xy");
  std::string text;
  for (size_t i = 0; i < kLength / 2; ++i) text += "ab";
  EventInterpreter in;
  for (auto _ : state) {
    state.PauseTiming();
    // The command changes the stored text itself, so each round needs the full text again, written
    // while the clock is stopped.
    g_VariableStore.WriteString(kText, nullptr, text);
    state.ResumeTiming();
    // Set back each round so that steps do not add up over the rounds.
    g_CommandStepCounter = 0;
    in.StartCommonEvent(0);
    in.commonEventId = 0;
    in.ExecuteCommands();
  }
  const size_t left = g_VariableStore.ReadString(kText).size();
  if (left != (remove ? 0 : kLength / 2 * 3)) state.SkipWithError("the operation left the wrong text");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLength));
  state.SetLabel(remove ? "remove all" : "replace all");
  g_CommonEvents.clear();
  ResetDataGlobals();
}
BENCHMARK(BM_StringOperation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

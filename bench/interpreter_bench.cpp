// Commands per second of the runner over a long list of cheap commands.
#include <benchmark/benchmark.h>

#include "data/common_event.h"
#include "interpreter/dispatcher.h"
#include "interpreter/event_interpreter.h"
#include "state/game_state.h"

namespace {

// Blank lines and comments, as a common event holds them between its real
// commands; the list ends with its end command.
void FillCheapCommands(size_t count) {
  narv::ResizeCommonEvents(1);
  narv::EventCommandList& list = narv::g_CommonEvents[0].commands;
  list.assign(count + 1, narv::EventCommand{});
  for (size_t i = 1; i < count; i += 2) {
    list[i].arguments[0] = narv::EventCommandCode::Comment;
    list[i].texts = {"a comment"};
  }
  list.back().arguments[0] = narv::kListEndCode;
}

void BM_RunnerCheapCommands(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  FillCheapCommands(count);
  narv::ResetInterpreterGlobals();
  narv::g_GameStateBlock.RunState = 1;
  narv::EventInterpreter in;
  for (auto _ : state) {
    narv::g_CommandStepCounter = 0;
    in.StartCommonEvent(0);
    in.RunFrame();
    benchmark::DoNotOptimize(in.line);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
  narv::g_CommonEvents.clear();
}
BENCHMARK(BM_RunnerCheapCommands)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

#include <benchmark/benchmark.h>

#include <string>

#include "interpreter/variable_store.h"
#include "message/control_escape.h"
#include "message/control_expansion.h"

namespace {

// A message of 200 bytes with ten control codes: values, colours, an icon,
// alignment, a ruby and a wait, as a shop or status message has them.
std::string Message() {
  std::string m =
      "<C>\\c[2]Welcome\\c[0], traveller! You carry \\v[1] gold and \\v[2] herbs. "
      "\\i[12]The inn costs \\v[3] a night; \\s[1] says the \\r[rooms,beds] are clean.\\. "
      "Stay a while and rest by the fire, friend.";
  m.resize(200, ' ');
  return m;
}

void BM_ExpandMessage(benchmark::State& state) {
  narv::g_VariableStore.VariableSets[0].resize(10);
  narv::g_VariableStore.WriteInt(2'000'001, 1250, nullptr);
  narv::g_VariableStore.WriteInt(2'000'002, 7, nullptr);
  narv::g_VariableStore.WriteInt(2'000'003, 40, nullptr);
  narv::g_VariableStore.WriteString(3'000'001, nullptr, "the innkeeper");
  const std::string message = Message();
  for (auto _ : state) {
    std::string out = narv::ExpandControlCodes(3, -1, 1, message);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(message.size()));
}
BENCHMARK(BM_ExpandMessage);

// The same text with values only, as a file name or address is expanded.
void BM_ExpandValuesOnly(benchmark::State& state) {
  const std::string message = Message();
  for (auto _ : state) {
    std::string out = narv::ExpandControlCodes(3, -1, 1, message, {.valuesOnly = true});
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ExpandValuesOnly);

void BM_StripPreparedText(benchmark::State& state) {
  const std::string prepared = narv::ExpandControlCodes(3, -1, 1, Message());
  for (auto _ : state) benchmark::DoNotOptimize(narv::StripControlEscapes(prepared));
}
BENCHMARK(BM_StripPreparedText);

}  // namespace

// Every command reads and writes game values by variable ID: a normal
// variable, a string variable and a database cell, through a prepared
// reference and through the full decoding of the ID.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "data/database.h"
#include "interpreter/variable_store.h"

namespace {

constexpr int32_t kNormal = 2'000'123;
constexpr int32_t kString = 3'000'010;
// The ID is 1,000,000,000 + 2 * 1,000,000 + 3 * 100 + 1.
constexpr int32_t kIntCell = 1'002'000'301;     // user database type 2, data 3, field 1
constexpr int32_t kStringCell = 1'002'000'300;  // field 0

// The static's initializer fills the databases and the store on the first call alone; later calls
// change nothing, so values written by one benchmark are still there for the next.
void Prepare() {
  static const bool once = [] {
    narv::g_SystemDb.tables.assign(24, narv::DbTable());
    narv::g_SystemDb.tables[14].slots = {1000};
    narv::g_SystemDb.tables[14].rows.assign(5'000, narv::DbRow{{0}, {}});
    narv::g_UserDb.kind = narv::kDbKindUser;
    // Three types make type 2 the last valid one, and its ten rows below include data 3.
    narv::g_UserDb.tables.assign(3, narv::DbTable());
    // Field 0 is the string cell and field 1 the integer cell, so each row holds one integer and
    // one string.
    narv::g_UserDb.tables[2].slots = {2000, 1000};
    narv::g_UserDb.tables[2].rows.assign(10, narv::DbRow{{0}, {""}});
    narv::g_VariableStore = narv::VariableStore();
    narv::g_VariableStore.WriteString(kString, nullptr, "a string variable");
    return true;
  }();
  (void)once;
}

// The ID goes to the store anew for each write and each read. Writing v + 1 and reading it back
// makes every round depend on the one before.
void BM_IntByFullDecoding(benchmark::State& state) {
  Prepare();
  const int32_t id = static_cast<int32_t>(state.range(0));
  int32_t v = 0;
  for (auto _ : state) {
    narv::g_VariableStore.WriteInt(id, v + 1);
    v = narv::g_VariableStore.ReadInt(id);
    benchmark::DoNotOptimize(v);
  }
  // A round counts as two items, one write and one read.
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_IntByFullDecoding)->Arg(kNormal)->Arg(kIntCell)->ArgName("id");

void BM_IntByPreparedReference(benchmark::State& state) {
  Prepare();
  // Built once, after Prepare and before the loop, so the cost of making the reference is not
  // timed.
  narv::PreparedVariable ref(static_cast<int32_t>(state.range(0)));
  int32_t v = 0;
  for (auto _ : state) {
    ref.WriteInt(v + 1);
    v = ref.ReadInt();
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
// The same IDs as in the full-decoding benchmark, so the two results compare directly.
BENCHMARK(BM_IntByPreparedReference)->Arg(kNormal)->Arg(kIntCell)->ArgName("id");

void BM_StringByFullDecoding(benchmark::State& state) {
  Prepare();
  const int32_t id = static_cast<int32_t>(state.range(0));
  // Made before the loop so that building the text is not part of the measured time.
  const std::string text = "a short text";
  for (auto _ : state) {
    narv::g_VariableStore.WriteString(id, nullptr, text);
    benchmark::DoNotOptimize(narv::g_VariableStore.ReadString(id));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_StringByFullDecoding)->Arg(kString)->Arg(kStringCell)->ArgName("id");

// The counterpart of the string benchmark above, with the same text and IDs but one reference kept
// for all rounds.
void BM_StringByPreparedReference(benchmark::State& state) {
  Prepare();
  narv::PreparedVariable ref(static_cast<int32_t>(state.range(0)));
  const std::string text = "a short text";
  for (auto _ : state) {
    ref.WriteString(text);
    benchmark::DoNotOptimize(ref.ReadString());
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_StringByPreparedReference)->Arg(kString)->Arg(kStringCell)->ArgName("id");

}  // namespace

// Runs command lines as common events over a small variable store: the
// flow and variable families installed, 100 normal variables, reports
// recorded.
#pragma once

#include <string>

#include "interpreter/interpreter_fixture.h"
#include "interpreter/variable_store.h"

namespace narv::test {

// The map's host of these tests: it only counts the event refreshes asked for.
class CountingRefresh : public InterpreterMapHost {
 public:
  explicit CountingRefresh(int& count) : count_(count) {}
  void MarkEventRefresh() override { ++count_; }

 private:
  int& count_;
};

class CommandTest : public InterpreterTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Common event `id` from `lines`, run on the main interpreter until it
  // ends (at most `frames` frames).
  void RunCommon(const std::string& lines, int32_t id = 0, int frames = 10);
  // Runs the common event already added as `id`.
  void RunAdded(int32_t id, int frames = 10);

  static int32_t V(int n) { return g_VariableStore.ReadInt(2'000'000 + n); }
  static void SetV(int n, int32_t value) { g_VariableStore.WriteInt(2'000'000 + n, value); }

  int& testPlay_ = g_RunSettings.testPlay;  // 0 from the core fixture's SetUp
  int refreshes_ = 0;
  CountingRefresh mapHost_{refreshes_};
};

// "121 DEST A B OPTION": a variable operation; the option word from its
// parts.
std::string VarOp(int32_t dest, int32_t a, int32_t b, int assign, int calc, int32_t flags = 0,
                  const std::string& rest = "");
// Normal variable n.
constexpr int32_t Var(int n) { return 2'000'000 + n; }

}  // namespace narv::test

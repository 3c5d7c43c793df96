#include "message/expansion_test_support.h"

#include <map>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/data_reset.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "interpreter/variable_store.h"
#include "message/control_expansion.h"
#include "message/message_windows.h"
#include "state/run_settings.h"

namespace narv::test {

std::vector<Reported>& Reports() {
  static std::vector<Reported> reports;
  return reports;
}

namespace {
// System values and strings as plain cells, and map 0 as the current map.
std::map<int, int32_t>& SystemValues() {
  static std::map<int, int32_t> values;
  return values;
}
std::map<int, std::string>& SystemStrings() {
  static std::map<int, std::string> strings;
  return strings;
}

// Map 0 and system values and strings kept in the tables above.
class TableServices : public VariableServices {
 public:
  int32_t CurrentMapId() override { return 0; }
  // Indexing the map creates a missing entry, so a system value that was not written reads as 0,
  // and a system string as empty.
  int32_t ReadSystemValue(VariableStore&, int n) override { return SystemValues()[n]; }
  void WriteSystemValue(VariableStore&, int n, int32_t v) override { SystemValues()[n] = v; }
  std::string ReadSystemString(VariableStore&, int n) override { return SystemStrings()[n]; }
  void WriteSystemString(VariableStore&, int n, const std::string& v) override { SystemStrings()[n] = v; }
};

void InstallServices() {
  SystemValues().clear();
  SystemStrings().clear();
  static TableServices services;
  SetVariableServices(&services);
}

// Keeps every report in Reports(); the gate is open.
class KeptReports : public ErrorReporter {
 public:
  void Report(bool flushSaves, std::string message, std::string location, std::string detail) override {
    Reports().push_back({flushSaves, std::move(message), std::move(location), std::move(detail)});
  }
  bool GateOpen() override { return true; }
};

void ResetAll() {
  Reports().clear();
  // The reporter is registered by address and has to outlive this call, hence static. The same
  // goes for the services above.
  static KeptReports reporter;
  SetErrorReporter(&reporter);
  ResetMessageCatalogue();
  g_MessageLanguage = 0;
  ResetDataGlobals();
  g_RunSettings = RunSettings();
  ResetInterpreterGlobals();
  ResetMessageGlobals();
  InstallServices();
}
}  // namespace

void ExpansionTest::SetUp() {
  PlatformTest::SetUp();
  ResetAll();
}

void ExpansionTest::TearDown() {
  // ResetAll installs the reporter and the services again, so they can be detached only after it.
  // The language is reset afterwards for the same reason, as ResetAll sets it to 0.
  ResetAll();
  SetErrorReporter(nullptr);
  SetVariableServices(nullptr);
  ResetMessageLanguage();
  PlatformTest::TearDown();
}

std::string ExpansionTest::Expand(const std::string& text, int mapEventId, int commonEventId, int mapId,
                                  bool valuesOnly) {
  // Options other than valuesOnly keep their defaults, so a test of the "@" line or the prefix has
  // to call ExpandControlCodes itself.
  return ExpandControlCodes(mapEventId, commonEventId, mapId, text, {.valuesOnly = valuesOnly});
}

void ExpansionTest::SetInt(int32_t id, int32_t value) {
  // The variable sets and the common events' self variables have the sizes
  // the data gives them; a test makes room for what it writes.
  VariableStore& store = g_VariableStore;
  if (id >= 2'000'000 && id < 3'000'000) {
    // 2'500'004 is set 5, index 4. The set grows only when it is too short, so values written
    // earlier are kept, and new entries in between start at 0.
    auto& set = store.VariableSets[static_cast<size_t>((id - 2'000'000) / 100'000)];
    if (set.size() <= static_cast<size_t>(id % 100'000)) set.resize(static_cast<size_t>(id % 100'000) + 1);
  } else if (id >= 15'000'000 && id < 16'000'000) {
    // 15'000'403 gives 403 / 100 = event 4. Each event added gets its full 100 slots, so any slot
    // number of it can be written.
    const size_t event = static_cast<size_t>(id % 1'000'000 / 100);
    if (store.CommonSelfInts.size() <= event) store.CommonSelfInts.resize(event + 1, std::vector<int32_t>(100));
  }
  store.WriteInt(id, value, nullptr);
}
void ExpansionTest::SetString(int32_t id, const std::string& value) {
  g_VariableStore.WriteString(id, nullptr, value);
}
int32_t ExpansionTest::ReadInt(int32_t id) { return g_VariableStore.ReadInt(id, nullptr); }
std::string ExpansionTest::Location() { return FormatEventLocation(); }

}  // namespace narv::test

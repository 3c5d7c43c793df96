#include "message/expansion_test_support.h"

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/data_reset.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "interpreter/variable_store.h"
#include "message/control_expansion.h"
#include "message/message_windows.h"

namespace narv::test {

std::vector<Reported>& Reports() {
  static std::vector<Reported> reports;
  return reports;
}

namespace {
void ResetAll() {
  Reports().clear();
  SetErrorReporter({[](bool flushSaves, std::string message, std::string location, std::string detail) {
                      Reports().push_back({flushSaves, std::move(message), std::move(location), std::move(detail)});
                    },
                    [] { return true; }});
  ResetMessageCatalogue();
  g_MessageLanguage = 0;
  ResetDataGlobals();
  ResetInterpreterGlobals();
  ResetMessageGlobals();
}
}  // namespace

void ExpansionTest::SetUp() {
  PlatformTest::SetUp();
  ResetAll();
}

void ExpansionTest::TearDown() {
  ResetAll();
  SetErrorReporter({});
  ResetMessageLanguage();
  PlatformTest::TearDown();
}

std::string ExpansionTest::Expand(const std::string& text, int mapEventId, int commonEventId, int mapId,
                                  bool valuesOnly) {
  return ExpandControlCodes(mapEventId, commonEventId, mapId, valuesOnly, false, {}, {}, false, text);
}

void ExpansionTest::SetInt(int32_t id, int32_t value) { g_VariableStore.WriteInt(id, value, nullptr); }
void ExpansionTest::SetString(int32_t id, const std::string& value) {
  g_VariableStore.WriteString(id, nullptr, value);
}
int32_t ExpansionTest::ReadInt(int32_t id) { return g_VariableStore.ReadInt(id, nullptr); }
std::string ExpansionTest::Location() { return FormatEventLocation(); }

}  // namespace narv::test

/*
 * Connects the variable store to the running game through two long-lived objects that
 * InstallVariableServices registers. Requests for system values and strings pass straight through
 * to the functions in system_values, while the map, the random source and the state to link come
 * from the game's shared globals. Texts with older escapes take the second object's path.
 */
#include "shell/variable_services.h"

#include "data/save_text.h"
#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "message/control_escape.h"
#include "state/game_state.h"
#include "shell/random_source.h"
#include "shell/system_values.h"

namespace narv {

namespace {

class ShellVariableServices : public VariableServices {
 public:
  int32_t CurrentMapId() override { return g_MapState.currentMapId; }
  std::optional<int32_t> Random(int32_t mode, int32_t value) override { return RandomSource(mode, value); }
  SystemState* StateToLink() override { return &g_SystemState; }
  // The `narv::` is needed: without it the name would find this member first, and the call would
  // repeat itself without end.
  int32_t ReadSystemValue(VariableStore& store, int n) override { return narv::ReadSystemValue(store, n); }
  void WriteSystemValue(VariableStore& store, int n, int32_t value) override {
    narv::WriteSystemValue(store, n, value);
  }
  std::string ReadSystemString(VariableStore& store, int n) override { return narv::ReadSystemString(store, n); }
  void WriteSystemString(VariableStore& store, int n, const std::string& value) override {
    narv::WriteSystemString(store, n, value);
  }
};

ShellVariableServices g_ShellServices;

class MessageEscapeUpgrade : public LegacyEscapeUpgrade {
 public:
  std::string Upgrade(const std::string& text) override { return UpgradeLegacyEscapes(text); }
};
// Never destroyed, so what runs as the program ends still finds it.
MessageEscapeUpgrade& g_EscapeUpgrade = *new MessageEscapeUpgrade;

}  // namespace

void InstallVariableServices() {
  SetVariableServices(&g_ShellServices);
  SetLegacyEscapeUpgrade(&g_EscapeUpgrade);
}

}  // namespace narv

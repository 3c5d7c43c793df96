#include "shell/variable_services.h"

#include "data/save_text.h"
#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "message/control_escape.h"
#include "state/game_state.h"
#include "shell/random_source.h"
#include "shell/system_values.h"

namespace narv {

void InstallVariableServices() {
  VariableServices& s = CurrentVariableServices();
  s.currentMapId = [] { return g_MapState.currentMapId; };
  s.random = [](int32_t mode, int32_t value) { return RandomSource(mode, value); };
  s.systemState = [] { return &g_SystemState; };
  InstallSystemValues();
  SetLegacyEscapeUpgrade([](const std::string& text) { return UpgradeLegacyEscapes(text); });
}

}  // namespace narv

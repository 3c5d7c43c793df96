// The system state's part of a save.
#include "data/save_stream.h"
#include "state/game_state.h"

namespace narv {

bool SystemState::WriteSave(SaveWriter& out) const {
  (void)out;
  return true;
}

bool SystemState::ReadSave(SaveReader& in) { return !in.Failed(); }

void SystemState::ApplyLoadedSettings() {}

}  // namespace narv

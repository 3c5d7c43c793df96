// The map part of a save.
#include "data/save_stream.h"
#include "map/map_state.h"
#include "state/game_state.h"

namespace narv {

bool MapState::WriteSave(SaveWriter& out, const SystemState& system) const {
  (void)out;
  (void)system;
  return true;
}

bool MapState::RestoreFromSave(SaveReader& in, bool reload) {
  (void)in;
  (void)reload;
  return true;
}

}  // namespace narv

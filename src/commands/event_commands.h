// The command families: each fills its codes into the dispatcher's table.
#pragma once

#include <cstdint>

namespace narv {

// Fills the dispatcher's table and connects the runner to the game state
// and the map. Called at start-up (and by tests); calling it again changes
// nothing. The shell connects the flags it owns itself.
void InstallEventCommands();

// The variable+ command warns once per run, in test play, of a position
// outside the map; this is up until it has.
extern uint8_t g_PositionWarningArmed;
// The command families' one reset: the warning armed again.
void ResetCommandGlobals();

}  // namespace narv

// The command families: each fills its codes into the dispatcher's table.
#pragma once

namespace narv {

// Fills the dispatcher's table and connects the runner to the game state
// and the map. Called at start-up (and by tests); calling it again changes
// nothing. The shell connects the flags it owns itself.
void InstallEventCommands();

}  // namespace narv

// The command families: each fills its codes into the dispatcher's table.
#pragma once

namespace narv {

// Fills the dispatcher's table and connects the runner to the map, the
// windows, the pictures and the rest of the game. Called once at start-up
// (and by tests); calling it again changes nothing.
void InstallEventCommands();

}  // namespace narv

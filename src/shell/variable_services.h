// What the variable store reads of the running game: the current map, the
// random source and the system state a new store links; and the escape
// upgrade that texts of older saves pass through.
#pragma once

namespace narv {

void InstallVariableServices();

}  // namespace narv

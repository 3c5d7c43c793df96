// The data layer's one reset.
#pragma once

namespace narv {

// Puts every global of the data layer back to its start value: the two
// stream sets, the basic data, the databases, the common events, the
// tile sets, the archive settings and the archive cache. Start-up and every test fixture use it.
void ResetDataGlobals();

}  // namespace narv

// The speed-up pass's part for database commands: names turned into numbers
// once, and int cells of a literal type and field prepared for a direct run.
#pragma once

#include <cstdint>

#include "data/event_command.h"

namespace narv {

// Rewrites a database command's names into numbers where the name index
// holds them, then, for an int cell of a literal type and field, fills the
// command's targets and references and gives it the prepared code of its
// direction. The name rewrites stay also when the command stays plain.
void PrepareDatabaseCommand(EventCommand& c, int32_t commonEvent);

}  // namespace narv

// The one place through which game-data and event-command problems are
// reported while the game runs. A report never ends the program.
#pragma once

#include <string>

namespace narv {

// Reports a problem; with flushSaves, pending save writes go to disk first.
void ReportError(bool flushSaves, std::string message, std::string location, std::string detail);

}  // namespace narv

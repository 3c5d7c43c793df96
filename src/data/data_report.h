// What the data layer needs of the shell's error reporter. Both functions
// are defined with the reporter. The data layer refers to them weakly, so
// programs and tests that link it without the shell still link; there the
// reporter counts as closed and data-file problems go to message boxes.
#pragma once

#include <string>

namespace narv {

// Logs a report, draws its box over the game and waits for the player.
// Dropped while the game is not running or a restart is pending; with
// flushSaves, pending save writes go to disk first.
[[gnu::weak]] void ReportError(bool flushSaves, std::string message, std::string location, std::string detail);

// Whether ReportError would show a report now: the game runs and no restart
// is pending.
[[gnu::weak]] bool ReportErrorGateOpen();

}  // namespace narv

/*
 * An empty install step: calling it has no effect, however often.
 */
#include "interpreter/commands/event_commands.h"

namespace narv {

void InstallEventCommands() {}

}  // namespace narv

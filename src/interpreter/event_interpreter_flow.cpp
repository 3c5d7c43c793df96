/*
 * Moves `line` forward by comparing indents, either to the next command at the current indent or
 * past the end of the innermost open loop.
 */
#include "interpreter/event_interpreter.h"
#include "interpreter/prepared_command.h"

namespace narv {

void EventInterpreter::SkipToSameIndent() {
  const EventCommandList& list = *commands;
  const uint8_t indent = currentCommand->indent;
  for (size_t j = static_cast<size_t>(line) + 1; j < list.size(); ++j) {
    if (list[j].indent == indent) {
      // One before the match, because the command after `line` runs next: a match at 8 leaves 7.
      line = static_cast<int32_t>(j) - 1;
      return;
    }
  }
  // Only a damaged list lacks the command: its end is run next.
  line = static_cast<int32_t>(list.size()) - 2;
}

void EventInterpreter::BreakLoop() {
  if (loopIndents.empty()) return;
  const int32_t indent = loopIndents.back();
  const EventCommandList& list = *commands;
  // The list's last command is not looked at; without a matching loop end, `line` and both loop
  // stacks stay as they are.
  for (size_t j = static_cast<size_t>(line) + 1; j + 1 < list.size(); ++j) {
    const int32_t code = list[j].arguments.empty() ? 0 : list[j].Code();
    if (list[j].indent == indent && (code == 498 || (code >= 498000 && code <= 498999))) {
      loopIndents.pop_back();
      if (!loopCounts.empty()) loopCounts.pop_back();
      line = static_cast<int32_t>(j);
      return;
    }
  }
}

}  // namespace narv

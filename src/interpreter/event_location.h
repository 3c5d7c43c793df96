// Where the running event stands, for error reports: every subsystem passes
// FormatEventLocation() to ReportError, as a rule as its second text.
#pragma once

#include <cstdint>
#include <string>

namespace narv {

class EventInterpreter;

// The interpreter whose commands run now; the runner sets it before each
// pass of the dispatcher. Null outside a run.
extern EventInterpreter* g_RunningInterpreter;

// The map event, common event and line of the interpreter that ran last,
// for reports and the debug log; -1 for no event.
extern int32_t g_RunningMapEventId;
extern int32_t g_RunningCommonEventId;
extern int32_t g_RunningLine;

// "処理地点:【マップEv 3 コモンEv 12 行 5 】", with the chain of callers when the
// running interpreter is a called event. Without a running interpreter the
// ids of the last run are used and no chain is given.
std::string FormatEventLocation();

// " -->[MapEv3/ｺﾓﾝ12/5行]": the event that ran last, for debug-log lines.
std::string RunningEventTag();

// The chain of callers of an interpreter: upward from it to the top, or
// downward from its top through the first children.
std::string BuildEventCallChainText(const EventInterpreter* interpreter, bool upward);

}  // namespace narv

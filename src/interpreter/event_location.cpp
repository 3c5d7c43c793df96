/*
 * Builds position texts from two sources: the live interpreter while one is set, otherwise the ids
 * and line kept from the last run. The debug tag reads just those kept values. For a called event
 * the text also gets its callers, found by walking the parent links upward and then joined into
 * one line.
 */
#include "interpreter/event_location.h"

#include "catalogue/message_catalogue.h"
#include "interpreter/event_interpreter.h"

namespace narv {

EventInterpreter* g_RunningInterpreter = nullptr;
int32_t g_RunningMapEventId = -1;
int32_t g_RunningCommonEventId = -1;
int32_t g_RunningLine = 0;

namespace {
// An id of -1 leaves its part out. The line part always follows, and its bracket closes the one
// FormatEventLocation opened.
std::string PlaceText(int32_t mapEventId, int32_t commonEventId, int32_t line) {
  std::string out;
  if (mapEventId != -1) out += FormatMessageText(LocalizeMessage("マップEv %d "), mapEventId);
  if (commonEventId != -1) out += FormatMessageText(LocalizeMessage("コモンEv %d "), commonEventId);
  out += FormatMessageText(LocalizeMessage("行 %d 】"), line);
  return out;
}

void RemoveLineBreaks(std::string& text) {
  // The search goes on from where the pair stood, so two pairs in a row both go.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 2);
}
}  // namespace

std::string FormatEventLocation() {
  std::string out = LocalizeMessage("処理地点:【");
  const EventInterpreter* i = g_RunningInterpreter;
  if (!i) return out + PlaceText(g_RunningMapEventId, g_RunningCommonEventId, g_RunningLine);
  out += PlaceText(i->mapEventId, i->commonEventId, i->line);
  if (i->parent) {
    // Starts at the parent, as this interpreter's own place is already in the text.
    std::string chain = BuildEventCallChainText(i->parent, true);
    RemoveLineBreaks(chain);
    out += "       <=[ " + chain + " ]";
  }
  return out;
}

std::string RunningEventTag() {
  std::string tag = " -->[";
  // The map-event part reads the same in every language.
  if (g_RunningMapEventId != -1) tag += "MapEv" + std::to_string(g_RunningMapEventId) + "/";
  if (g_RunningCommonEventId != -1) tag += FormatMessageText(LocalizeMessage("ｺﾓﾝ%d/"), g_RunningCommonEventId);
  tag += FormatMessageText(LocalizeMessage("%d行]"), g_RunningLine);
  return tag;
}

std::string BuildEventCallChainText(const EventInterpreter* interpreter, bool upward) {
  if (!interpreter) return {};
  auto entry = [](const EventInterpreter& in) {
    std::string s;
    if (in.mapEventId != -1) s += "Ev" + std::to_string(in.mapEventId) + " ";
    if (in.commonEventId != -1) s += "Common" + std::to_string(in.commonEventId);
    // With a child running, the line shown is the one that called it.
    const int line = in.children.empty() ? in.line : in.line - 1;
    return s + " line" + std::to_string(line);
  };
  std::string out;
  if (upward) {
    for (const EventInterpreter* in = interpreter; in; in = in->parent) {
      if (!out.empty()) out += " <- \r\n";
      out += entry(*in);
    }
    return out;
  }
  // Downward, the walk begins at the topmost ancestor, whichever interpreter of the chain was
  // passed.
  const EventInterpreter* top = interpreter;
  while (top->parent) top = top->parent;
  for (const EventInterpreter* in = top; in; in = in->children.empty() ? nullptr : in->children.front().get()) {
    if (!out.empty()) out += " -> \r\n";
    out += entry(*in);
  }
  return out;
}

}  // namespace narv

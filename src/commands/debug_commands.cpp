// Debug text: the debug window's log lines and its clearing, a message box,
// and the picture and variable watches.
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "catalogue/message_catalogue.h"
#include "commands/command_operands.h"
#include "commands/families.h"
#include "interpreter/debug_watch.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "message/control_escape.h"
#include "message/control_expansion.h"
#include "platform/services.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

std::string Expand(EventInterpreter& in, std::string text) {
  return ExpandControlCodes(in.mapEventId, in.commonEventId, in.selfMapId, std::move(text));
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A watch line goes to the debug log only while the debug window is open.
void WriteWatchLine(const char* format, int32_t n) {
  if (!CurrentInterpreterShellHost().DebugWindowOpen()) return;
  const std::string line = FormatMessageText(LocalizeMessage(format), n) + "\r\n";
  CurrentInterpreterShellHost().AppendDebugText(line.c_str());
}

struct WatchTexts {
  const char* on;
  const char* off;
};

// "ON=n" adds n to the list, "OFF=n" takes it out; the number is read from
// the expanded text as atoi reads it. Variable IDs relative to the running
// event are made absolute first.
void SwitchWatch(EventInterpreter& in, std::string_view rest, std::set<int32_t>& list, bool variables,
                 const WatchTexts& texts) {
  const bool on = StartsWith(rest, "ON=");
  if (!on && !StartsWith(rest, "OFF=")) return;
  int32_t n = std::atoi(Expand(in, std::string(rest.substr(on ? 3 : 4))).c_str());
  if (variables) {
    n = in.WritableVariableId(n);
    if (n == -1) return;
  }
  if (on) {
    list.insert(n);
  } else {
    list.erase(n);
  }
  WriteWatchLine(on ? texts.on : texts.off, n);
}

std::string CrLfLines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

bool RunDebugText(EventInterpreter& in) {
  const EventCommand* c = in.currentCommand;
  if (!c) return true;
  const std::string text = Text(*c, 0);
  const std::string_view view(text);
  if (StartsWith(view, "MessageBox:")) {
    // The event waits inside the box until it is closed.
    const std::string shown = Expand(in, text.substr(11));
    SvcMessageBox(nullptr, shown.c_str(), "Message", kSvcButtonsOk);
  } else if (StartsWith(view, "PictureWatch:")) {
    SwitchWatch(in, view.substr(13), g_WatchedPictures, false,
                {"# 開始 ﾋﾟｸﾁｬ番号監視 %d", "# 終了 ﾋﾟｸﾁｬ番号監視 %d"});
  } else if (StartsWith(view, "ValWatch:")) {
    SwitchWatch(in, view.substr(9), g_WatchedVariables, true, {"# 開始 変数監視=> %d", "# 停止 変数監視=> %d"});
  } else if (CurrentInterpreterShellHost().DebugWindowOpen()) {
    std::string line = StripControlEscapes(CrLfLines(Expand(in, text)));
    line += " -->[";
    if (g_RunningMapEventId != -1) line += "MapEv" + std::to_string(g_RunningMapEventId) + "/";
    if (g_RunningCommonEventId != -1) line += "ｺﾓﾝ" + std::to_string(g_RunningCommonEventId) + "/";
    line += std::to_string(g_RunningLine) + "行]\r\n";
    CurrentInterpreterShellHost().AppendDebugText(line.c_str());
  }
  return true;
}

bool ClearDebugText(EventInterpreter&) {
  if (CurrentInterpreterShellHost().DebugWindowOpen()) CurrentInterpreterShellHost().ClearDebugText();
  return true;
}
}  // namespace

void RegisterDebugCommands() {
  RegisterFamily({
      {Code::DebugText, &RunDebugText, CommandExit::kNext},
      {Code::ClearDebugText, &ClearDebugText, CommandExit::kNext},
  });
}

}  // namespace narv::commands

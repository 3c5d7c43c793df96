// Debug text, transitions, screen freeze, return to the title and the end of
// the game.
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
#include "screen/transitions.h"
#include "state/game_state.h"
#include "platform/services.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

bool ReturnToTitle(EventInterpreter& in) {
  g_GameStateBlock.RunState = 0;
  *g_InterpreterHost.resetHistory = 2;
  in.EndEvent();
  return true;
}

std::string Expand(EventInterpreter& in, std::string text) {
  return ExpandControlCodes(in.mapEventId, in.commonEventId, in.selfMapId, std::move(text));
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A watch line goes to the debug log only while the debug window is open.
void WriteWatchLine(const char* format, int32_t n) {
  if (!g_InterpreterHost.debugWindowOpen()) return;
  const std::string line = FormatMessageText(LocalizeMessage(format), n) + "\r\n";
  g_InterpreterHost.appendDebugText(line.c_str());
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
  } else if (g_InterpreterHost.debugWindowOpen()) {
    std::string line = StripControlEscapes(CrLfLines(Expand(in, text)));
    line += " -->[";
    if (g_RunningMapEventId != -1) line += "MapEv" + std::to_string(g_RunningMapEventId) + "/";
    if (g_RunningCommonEventId != -1) line += "ｺﾓﾝ" + std::to_string(g_RunningCommonEventId) + "/";
    line += std::to_string(g_RunningLine) + "行]\r\n";
    g_InterpreterHost.appendDebugText(line.c_str());
  }
  return true;
}

bool ClearDebugText(EventInterpreter&) {
  if (g_InterpreterHost.debugWindowOpen()) g_InterpreterHost.clearDebugText();
  return true;
}

bool SetTransition(EventInterpreter& in) {
  const EventCommand* c = in.currentCommand;
  if (!c) return true;
  SystemState& s = g_SystemState;
  s.TransitionSettingIndex = Arg(*c, 1);
  s.TransitionSettingFrames = c->arguments.size() >= 4 ? in.ReadInt(Arg(*c, 3)) : (Arg(*c, 2) & 0xFFFF);
  s.TransitionSettingWait = static_cast<uint8_t>((Arg(*c, 2) >> 16) & 1);
  SetTransitionImage(g_GameStateBlock.transition, s.TransitionSettingIndex, s.TransitionSettingFrames, s.TransitionSettingWait);
  return true;
}

// Waits while a window is shown or a transition runs; then the last drawn
// frame is held until the transition starts.
bool PrepareTransition(EventInterpreter&) {
  GameStateBlock& b = g_GameStateBlock;
  if (b.message.WindowOpen || b.transition.TransitionActive) return false;
  b.transition.TransitionScreenHeld = 1;
  CaptureTransitionScreen(b.transition);
  return true;
}

bool RunTransition(EventInterpreter&) { return ExecuteTransition(); }

// Ends the program: the shell's shut-down does not return.
bool EndGame(EventInterpreter& in) {
  g_GameStateBlock.RunState = -1;
  in.EndEvent();
  g_InterpreterHost.shutDown();
  return true;
}

bool FreezeScreen(EventInterpreter&) {
  g_SystemState.MapSceneLive = 0;
  FreezeScreen(g_GameStateBlock.transition);
  return true;
}

bool UnfreezeScreen(EventInterpreter&) {
  g_SystemState.MapSceneLive = 1;
  return true;
}
}  // namespace

bool ExecuteTransition() {
  GameStateBlock& b = g_GameStateBlock;
  // Without a prepared screen the transition starts from the frame shown now.
  if (!b.transition.TransitionScreenHeld && !b.message.WindowOpen) {
    if (b.transition.TransitionActive) return false;
    b.transition.TransitionScreenHeld = 1;
    CaptureTransitionScreen(b.transition);
  }
  if (b.transition.TransitionActive) return false;
  StartTransition(b.transition);
  return true;
}

void RegisterScreenCommands() {
  RegisterFamily({
      {Code::DebugText, &RunDebugText, CommandExit::kNext},
      {Code::ClearDebugText, &ClearDebugText, CommandExit::kNext},
      {Code::TransitionSetting, &SetTransition, CommandExit::kYield},
      {Code::PrepareTransition, &PrepareTransition, CommandExit::kResult},
      {Code::ExecuteTransition, &RunTransition, CommandExit::kResult},
      {Code::ReturnToTitle, &ReturnToTitle, CommandExit::kYield},
      {Code::EndGame, &EndGame, CommandExit::kYield},
      {Code::FreezeScreen, &FreezeScreen, CommandExit::kYield},
      {Code::UnfreezeScreen, &UnfreezeScreen, CommandExit::kYield},
  });
}

}  // namespace narv::commands

#include "interpreter/dispatcher.h"

#include <array>

#include "data/database.h"
#include "interpreter/event_interpreter.h"
#include "state/game_state.h"

namespace narv {
namespace {
namespace Code = EventCommandCode;

// Entries 0..500 are the codes -1..499; the pseudo-code families follow.
enum PseudoSlot : int {
  kSlotNothing = 501,  // codes the table does not list
  kSlot1000,
  kSlot1001,
  kSlot1002,
  kSlotSpecial,
  kSlotSkipComments,
  kSlotFastCondition,
  kSlotFastBreak,
  kSlotFastContinue,
  kSlotSkipZeroLoop,
  kSlotFastVariable,
  kSlotFastDbWrite,
  kSlotFastDbRead,
  kSlotFastElse,
  kSlotFastEndlessEnd,
  kSlotFastCountedEnd,
  kSlotCount
};

std::array<CommandEntry, kSlotCount> g_Table;

int PseudoSlotOf(int32_t code) {
  if (code >= Code::FastNumberCondition && code <= Code::FastNumberCondition + 6) return kSlotFastCondition;
  if (code >= Code::FastVariableOperation && code <= Code::FastVariableOperation + 49) return kSlotFastVariable;
  switch (code) {
    case 1000: return kSlot1000;
    case 1001: return kSlot1001;
    case 1002: return kSlot1002;
    case Code::SpecialCommand: return kSlotSpecial;
    case Code::SkipComments: return kSlotSkipComments;
    case Code::FastBreakLoop: return kSlotFastBreak;
    case Code::FastContinueLoop: return kSlotFastContinue;
    case Code::SkipZeroLoop: return kSlotSkipZeroLoop;
    case Code::FastDatabaseWrite: return kSlotFastDbWrite;
    case Code::FastDatabaseRead: return kSlotFastDbRead;
    case Code::FastElseBranch: return kSlotFastElse;
    case Code::FastEndlessLoopEnd: return kSlotFastEndlessEnd;
    case Code::FastCountedLoopEnd: return kSlotFastCountedEnd;
    default: return kSlotNothing;
  }
}

inline const CommandEntry& Lookup(int32_t code) {
  const uint32_t index = static_cast<uint32_t>(code) + 1u;
  return index <= 500u ? g_Table[index] : g_Table[static_cast<size_t>(PseudoSlotOf(code))];
}

// ---- The commands the dispatcher carries out itself --------------------------

bool EndRun(EventInterpreter& in) {
  in.EndEvent();
  return true;
}

bool Wait(EventInterpreter& in) {
  const int32_t n = in.ReadInt(in.currentCommand->arguments.size() > 1 ? in.currentCommand->arguments[1] : 0);
  in.waitFrames = n < 0 ? 0 : n;
  return true;
}

bool WaitForMoves(EventInterpreter& in) {
  in.movesWait = 1;
  return true;
}

bool EndBranch(EventInterpreter& in) {
  in.branchSlots[in.currentCommand->indent % in.branchSlots.size()] = -100;
  return true;
}

// Continues after jump target 0. Targets only the speed-up pass writes;
// a pseudo-code read from a file has none and does nothing.
bool ContinueAfterTarget(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  if (c.jumpTargets.empty()) return true;
  const int32_t target = c.jumpTargets[0];
  const EventCommandList* list = in.commands;
  if (target >= 0 && static_cast<size_t>(target) < list->size()) in.line = target;
  return true;
}
}  // namespace

void RegisterCommand(int32_t code, CommandHandler handler, CommandExit exit) {
  const uint32_t index = static_cast<uint32_t>(code) + 1u;
  const size_t slot = index <= 500u ? index : static_cast<size_t>(PseudoSlotOf(code));
  if (slot == kSlotNothing) return;
  g_Table[slot] = {handler, exit};
}

const CommandEntry* FindCommand(int32_t code) { return &Lookup(code); }

void ResetCommandTable() {
  g_Table.fill(CommandEntry{});
  RegisterCommand(Code::ListEnd, &EndRun, CommandExit::kYield);
  RegisterCommand(Code::ExitEvent, &EndRun, CommandExit::kYield);
  RegisterCommand(Code::Wait, &Wait, CommandExit::kYield);
  RegisterCommand(Code::WaitForMoves, &WaitForMoves, CommandExit::kYield);
  RegisterCommand(Code::BranchEnd, &EndBranch, CommandExit::kNext);
  RegisterCommand(1002, nullptr, CommandExit::kYield);
  RegisterCommand(Code::SkipComments, &ContinueAfterTarget, CommandExit::kNext);
  RegisterCommand(Code::SkipZeroLoop, &ContinueAfterTarget, CommandExit::kNext);
  RegisterCommand(Code::FastEndlessLoopEnd, &ContinueAfterTarget, CommandExit::kNext);
}

bool EventInterpreter::ExecuteCommands() {
  line -= 1;
  if (g_CommandStepCounter >= kCommandStepLimit) return true;
  const uint8_t& restartPending = g_GameStateBlock.RestartPending;
  for (;;) {
    if (restartPending) return true;
    ++line;
    g_RunningLine = line;
    // A list always ends with its end command; a line outside it can only
    // come from a damaged jump, and ends the run.
    const EventCommandList* list = commands;
    if (line < 0 || static_cast<size_t>(line) >= list->size()) {
      EndEvent();
      return true;
    }
    const EventCommand& command = (*list)[static_cast<size_t>(line)];
    currentCommand = &command;
    const int32_t code = command.arguments.empty() ? Code::Blank : command.arguments.front();
    if (code != Code::Blank && code != Code::Comment) {
      const CommandEntry& entry = Lookup(code);
      const bool done = entry.handler ? entry.handler(*this) : true;
      if (g_DbAccessError >= 1 && g_GameStateBlock.RunState > 0) ReportFailedDbAccess(*this);
      if (entry.exit == CommandExit::kResult) return done;
      if (entry.exit == CommandExit::kYield) return true;
      if (commands == nullptr) return true;  // a "next" handler ended the run
    }
    if (++g_CommandStepCounter >= kCommandStepLimit) return true;
  }
}

}  // namespace narv

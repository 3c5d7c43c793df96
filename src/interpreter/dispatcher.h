// The command codes and the dispatcher's table. The codes below 1,000 come
// from the game's data files; from 1,000 on they are written by the
// common-event speed-up pass, but for the special command.
#pragma once

#include <cstdint>

namespace narv {

class EventInterpreter;

namespace EventCommandCode {
enum : int32_t {
  ListEnd = -1,
  Blank = 0,
  Message = 101,
  Choices = 102,
  Comment = 103,
  CloseChoices = 104,
  CloseMessage = 105,
  DebugText = 106,
  ClearDebugText = 107,
  NumberCondition = 111,
  StringCondition = 112,
  VariableOperation = 121,
  StringOperation = 122,
  KeyInput = 123,
  VariableOperationPlus = 124,
  AutoKeyInput = 125,
  KeyInputPermission = 126,
  Transfer = 130,
  Sound = 140,
  SpeechSynthesis = 141,
  Picture = 150,
  ScreenTone = 151,
  TransitionSetting = 160,
  PrepareTransition = 161,
  ExecuteTransition = 162,
  LoopStart = 170,
  BreakLoop = 171,
  ExitEvent = 172,
  EraseEvent = 173,
  ReturnToTitle = 174,
  EndGame = 175,
  ContinueLoop = 176,
  FreezeScreen = 177,
  UnfreezeScreen = 178,
  CountedLoopStart = 179,
  Wait = 180,
  SetMoveRoute = 201,
  WaitForMoves = 202,
  CallEvent = 210,
  ReserveEvent = 211,
  Label = 212,
  JumpToLabel = 213,
  SaveLoad = 220,
  ReadSaveValues = 221,
  WriteSaveValues = 222,
  MovesDuringEventsOn = 230,
  MovesDuringEventsOff = 231,
  ChipSetting = 240,
  ChangeTileset = 241,
  OverwriteMapChips = 242,
  DatabaseOperation = 250,
  DatabaseCsv = 251,
  DatabaseRows = 252,
  Download = 260,
  PartyOperation = 270,
  ShakeScreen = 280,
  ScrollScreen = 281,
  Effect = 290,
  InsertCommonFile = 300,
  CaseBranch = 401,
  PlainCaseBranch = 402,
  ElseBranch = 420,
  PlainElseBranch = 421,
  LoopEnd = 498,
  BranchEnd = 499,
  SpecialCommand = 10001,
  SkipComments = 103000,
  FastNumberCondition = 111000,  // + operator 0..6
  FastBreakLoop = 171000,
  FastContinueLoop = 176000,
  SkipZeroLoop = 179000,
  FastVariableOperation = 210000,  // + 10 x assignment + calculation
  FastDatabaseWrite = 250100,
  FastDatabaseRead = 250101,
  FastElseBranch = 420000,
  FastEndlessLoopEnd = 498000,
  FastCountedLoopEnd = 498001,
};
}  // namespace EventCommandCode

// What the dispatcher does after a command:
//  kNext    goes on with the following command at once (the handler's
//           answer is not looked at);
//  kYield   hands back to the runner, which re-checks every wait first;
//  kResult  the handler's answer: true as kYield, false runs the command
//           again in the next frame.
enum class CommandExit : uint8_t { kNext, kYield, kResult };

// A handler reads its arguments from the interpreter's current command and
// the variables its operands name through the interpreter's accessors; the
// shared records and the libraries its family works on (the pictures, the
// map, the sound, the saves) it reaches directly.
using CommandHandler = bool (*)(EventInterpreter&);

struct CommandEntry {
  CommandHandler handler = nullptr;  // null: nothing happens
  CommandExit exit = CommandExit::kNext;
};

// The table has one entry per code from -1 to 499 and one per pseudo-code
// family; a code without an entry is skipped.
void RegisterCommand(int32_t code, CommandHandler handler, CommandExit exit);
// Every entry back to the core's own: the commands the dispatcher carries
// out itself.
void ResetCommandTable();

// After a command whose database cell accesses failed (the accessors
// raised g_DbAccessError): one report naming the interpreter's event and
// the command's line, and the flag is lowered. The dispatcher calls it
// after every command, so commands that go straight on to the next one are
// named by their own line; the runner calls it after the dispatcher.
void ReportFailedDbAccess(const EventInterpreter& in);

}  // namespace narv

// What the runner needs of the game around it: the map, the windows, the
// input and the shell's flags live in libraries above the interpreter's core,
// so they are reached through these hosts (the shared records and the run
// settings sit below the core and are read directly). There are three, one
// per owner, since each owner connects its own part: the command families
// install the map's and the game's (InstallEventCommands), the shell its own.
// Each default answers "nothing to wait for"; every program holds the
// defaults before anything runs, also one that never installs the command
// families.
#pragma once

#include <cstdint>

namespace narv {

class EventInterpreter;
class Game_Character;

// The live map's events and characters, as the commands reach them.
class InterpreterMapHost {
 public:
  virtual ~InterpreterMapHost() = default;
  virtual Game_Character* FindCharacter(EventInterpreter& in, int32_t reference);  // null: none
  virtual bool RouteWaitHolds(EventInterpreter& in);  // the awaited character still follows its route
  virtual bool AnyForcedRoute();   // the hero, a follower or a map event follows a forced route
  virtual bool ScrollRemains();    // the screen scroll has distance left
  virtual void MarkEventRefresh();
  virtual void RefreshEventsIfPending();
  // Starts the first map event with a start request on `main`; false when
  // there is none.
  virtual bool StartRequestedMapEvent(EventInterpreter& main);
  // The main interpreter's map event ended: its saved facing comes back.
  virtual void RestoreEventFacing(int32_t mapEventId);
};
InterpreterMapHost& CurrentInterpreterMapHost();
// Installs the map's host (null puts the default back); the caller keeps it
// alive while it is installed.
void SetInterpreterMapHost(InterpreterMapHost* host);

// The rest of the game the commands connect: the current map, the windows'
// and the screen's waits, downloads and transfers.
class InterpreterGameHost {
 public:
  virtual ~InterpreterGameHost() = default;
  virtual int32_t CurrentMapId();  // 0 by default
  // Step 3 of a frame: an open string input. True while it goes on waiting;
  // otherwise it has been finished (confirmed or cancelled).
  virtual bool StringInputWaits(EventInterpreter& in);
  // Closes an open string input as a cancelled one.
  virtual void CancelStringInput(EventInterpreter& in);
  virtual bool TransitionHolds();   // a transition the event waits for runs
  // The download an interpreter waits for (by the ticket the download gave
  // it) still runs. The download never writes into the interpreter, which
  // may be gone (a map change) or moved before it ends.
  virtual bool DownloadWaitHolds(int32_t ticket);
  virtual void PollKeyInput(EventInterpreter& in);
  virtual bool TransferHolds();    // a transfer to another map is pending
};
InterpreterGameHost& CurrentInterpreterGameHost();
// Installs the game's host (null puts the default back); the caller keeps
// it alive while it is installed.
void SetInterpreterGameHost(InterpreterGameHost* host);

// The shell's flags, its debug window and the program's end.
class InterpreterShellHost {
 public:
  virtual ~InterpreterShellHost() = default;
  // A flag of the shell, read on every pass: while it is up no interpreter
  // runs.
  virtual bool GameJustLoaded();
  // Raises that flag: the save command has loaded a save in this frame.
  virtual void MarkGameJustLoaded();
  // The watch trace: whether writes to a variable are traced (the debug
  // window is open and the variable watched), and where a trace line goes.
  virtual bool WatchesVariable(int32_t id);
  virtual void AppendDebugLine(const char* utf8);
  // The debug window of test play: whether it is open, text added to its
  // log as it stands, and the log emptied (either makes the window refresh).
  virtual bool DebugWindowOpen();
  virtual void AppendDebugText(const char* utf8);
  virtual void ClearDebugText();
  // Ends the program (the end-of-game command); does not return.
  virtual void ShutDown();
  // Ends the program and starts it again with the arguments it was started
  // with; returns only where nothing is connected.
  virtual void RestartProgram();
  // Notes how the game last returned to the title: 0 not yet, 1 by the
  // reset key, 2 by the return-to-title command.
  virtual void SetResetHistory(int how);
  // Test play's position-error marker: bit 0 set, the position warnings of
  // the variable+ command stay silent.
  virtual int PosErrorStop();
};
InterpreterShellHost& CurrentInterpreterShellHost();
// Installs the shell's host (null puts the default back); the caller keeps
// it alive while it is installed.
void SetInterpreterShellHost(InterpreterShellHost* host);

// Every host back at its default.
void ResetInterpreterHost();

}  // namespace narv

// What the runner needs of the game around it: the map, the windows, the
// input and the shell's flags live in libraries above the interpreter's core,
// so they are reached through these hooks (the shared records and the run
// settings sit below the core and are read directly). Each starts at a default that
// answers "nothing to wait for"; the command families connect the real ones
// at start-up (InstallEventCommands).
#pragma once

#include <cstdint>

namespace narv {

class EventInterpreter;
class Game_Character;
struct EventCommand;

struct InterpreterHost {
  // Flags of the shell, read on every pass.
  const int* gameJustLoaded;      // while up no interpreter runs
  // Raises that flag: the save command has loaded a save in this frame.
  void (*markGameJustLoaded)();

  // Step 3 of a frame: an open string input. True while it goes on waiting;
  // otherwise it has been finished (confirmed or cancelled).
  bool (*stringInputWaits)(EventInterpreter&);
  // Closes an open string input as a cancelled one.
  void (*cancelStringInput)(EventInterpreter&);
  bool (*transitionHolds)();   // a transition the event waits for runs
  // The download an interpreter waits for (by the ticket the download gave
  // it) still runs. The download never writes into the interpreter, which
  // may be gone (a map change) or moved before it ends.
  bool (*downloadWaitHolds)(int32_t ticket);
  bool (*routeWaitHolds)(EventInterpreter&);  // the awaited character still follows its route
  bool (*anyForcedRoute)();   // the hero, a follower or a map event follows a forced route
  bool (*scrollRemains)();    // the screen scroll has distance left
  void (*pollKeyInput)(EventInterpreter&);
  bool (*transferHolds)();    // a transfer to another map is pending
  int32_t (*currentMapId)();
  void (*markEventRefresh)();
  void (*refreshEventsIfPending)();
  // Starts the first map event with a start request on `main`; false when
  // there is none.
  bool (*startRequestedMapEvent)(EventInterpreter& main);
  // The main interpreter's map event ended: its saved facing comes back.
  void (*restoreEventFacing)(int32_t mapEventId);
  Game_Character* (*findCharacter)(EventInterpreter&, int32_t reference);
  // The watch trace: whether writes to a variable are traced (the debug
  // window is open and the variable watched), and where a trace line goes.
  bool (*watchesVariable)(int32_t id);
  void (*appendDebugLine)(const char* utf8);
  // The debug window of test play: whether it is open, text added to its
  // log as it stands, and the log emptied (either makes the window refresh).
  bool (*debugWindowOpen)();
  void (*appendDebugText)(const char* utf8);
  void (*clearDebugText)();
  // Ends the program (the end-of-game command); does not return.
  void (*shutDown)();
  // Ends the program and starts it again with the arguments it was started
  // with; returns only where nothing is connected.
  void (*restartProgram)();
  // How the game last returned to the title: 0 not yet, 1 by the reset
  // key, 2 by the return-to-title command.
  int* resetHistory;
  // Test play's position-error marker: bit 0 set, the position warnings of
  // the variable+ command stay silent.
  const int* posErrorStop;
};

extern InterpreterHost g_InterpreterHost;

// Every hook back at its default; the program starts with them so.
void ResetInterpreterHost();

}  // namespace narv

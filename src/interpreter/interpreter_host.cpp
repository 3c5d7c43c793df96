/*
 * Lets the interpreter core call the map, the game and the shell through three pointers to
 * installed hosts. Each pointer starts at a default object whose methods do nothing or answer
 * false, 0 or null. The getters dereference without a check, which holds because the setters turn
 * null into the default. Installed hosts are not owned here.
 */
#include "interpreter/interpreter_host.h"

namespace narv {
namespace {
// The hosts unconnected: every program holds them before anything runs,
// also one that never installs the command families.
InterpreterMapHost g_UnconnectedMap;
InterpreterGameHost g_UnconnectedGame;
InterpreterShellHost g_UnconnectedShell;
// The address of a static object is a constant, so these pointers are set before any dynamic
// initialiser runs; a host installed by one is not overwritten later.
InterpreterMapHost* g_InstalledMap = &g_UnconnectedMap;
InterpreterGameHost* g_InstalledGame = &g_UnconnectedGame;
InterpreterShellHost* g_InstalledShell = &g_UnconnectedShell;
}  // namespace

Game_Character* InterpreterMapHost::FindCharacter(EventInterpreter&, int32_t) { return nullptr; }
bool InterpreterMapHost::RouteWaitHolds(EventInterpreter&) { return false; }
bool InterpreterMapHost::AnyForcedRoute() { return false; }
bool InterpreterMapHost::ScrollRemains() { return false; }
void InterpreterMapHost::MarkEventRefresh() {}
void InterpreterMapHost::RefreshEventsIfPending() {}
bool InterpreterMapHost::StartRequestedMapEvent(EventInterpreter&) { return false; }
void InterpreterMapHost::RestoreEventFacing(int32_t) {}

InterpreterMapHost& CurrentInterpreterMapHost() { return *g_InstalledMap; }
// Install null or another host before destroying the current one, or the next call goes through a
// dangling pointer.
void SetInterpreterMapHost(InterpreterMapHost* host) { g_InstalledMap = host ? host : &g_UnconnectedMap; }

int32_t InterpreterGameHost::CurrentMapId() { return 0; }
bool InterpreterGameHost::StringInputWaits(EventInterpreter&) { return false; }
void InterpreterGameHost::CancelStringInput(EventInterpreter&) {}
bool InterpreterGameHost::TransitionHolds() { return false; }
bool InterpreterGameHost::DownloadWaitHolds(int32_t) { return false; }
void InterpreterGameHost::PollKeyInput(EventInterpreter&) {}
bool InterpreterGameHost::TransferHolds() { return false; }

InterpreterGameHost& CurrentInterpreterGameHost() { return *g_InstalledGame; }
void SetInterpreterGameHost(InterpreterGameHost* host) { g_InstalledGame = host ? host : &g_UnconnectedGame; }

bool InterpreterShellHost::GameJustLoaded() { return false; }
void InterpreterShellHost::MarkGameJustLoaded() {}
bool InterpreterShellHost::WatchesVariable(int32_t) { return false; }
void InterpreterShellHost::AppendDebugLine(const char*) {}
bool InterpreterShellHost::DebugWindowOpen() { return false; }
void InterpreterShellHost::AppendDebugText(const char*) {}
void InterpreterShellHost::ClearDebugText() {}
// This default returns, so without a connected shell the code after the call does run.
void InterpreterShellHost::ShutDown() {}
void InterpreterShellHost::RestartProgram() {}
void InterpreterShellHost::SetResetHistory(int) {}
int InterpreterShellHost::PosErrorStop() { return 0; }

InterpreterShellHost& CurrentInterpreterShellHost() { return *g_InstalledShell; }
void SetInterpreterShellHost(InterpreterShellHost* host) { g_InstalledShell = host ? host : &g_UnconnectedShell; }

// Afterwards nothing here refers to the former hosts, so their owners may destroy them.
void ResetInterpreterHost() {
  SetInterpreterMapHost(nullptr);
  SetInterpreterGameHost(nullptr);
  SetInterpreterShellHost(nullptr);
}

}  // namespace narv

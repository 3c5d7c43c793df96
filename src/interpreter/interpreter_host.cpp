#include "interpreter/interpreter_host.h"

namespace narv {
namespace {
const int kNotJustLoaded = 0;
const int kOneFrame = 1;
const int kNoTestPlay = 0;
int g_UnconnectedResetHistory = 0;

bool Never() { return false; }
bool NeverFor(EventInterpreter&) { return false; }
void Nothing() {}
void NothingFor(EventInterpreter&) {}
}  // namespace

InterpreterHost g_InterpreterHost;

void ResetInterpreterHost() {
  g_InterpreterHost = InterpreterHost{
      .gameJustLoaded = &kNotJustLoaded,
      .frameStep = &kOneFrame,
      .testPlay = &kNoTestPlay,
      .stringInputWaits = &NeverFor,
      .cancelStringInput = &NothingFor,
      .transitionHolds = &Never,
      .routeWaitHolds = &NeverFor,
      .anyForcedRoute = &Never,
      .scrollRemains = &Never,
      .pollKeyInput = &NothingFor,
      .transferHolds = &Never,
      .currentMapId = [] { return int32_t{0}; },
      .markEventRefresh = &Nothing,
      .refreshEventsIfPending = &Nothing,
      .startRequestedMapEvent = &NeverFor,
      .restoreEventFacing = [](int32_t) {},
      .findCharacter = [](EventInterpreter&, int32_t) -> Game_Character* { return nullptr; },
      .watchesVariable = [](int32_t) { return false; },
      .appendDebugLine = [](const char*) {},
      .debugWindowOpen = &Never,
      .appendDebugText = [](const char*) {},
      .clearDebugText = &Nothing,
      .shutDown = &Nothing,
      .resetHistory = &g_UnconnectedResetHistory,
  };
}

namespace {
// The hooks hold their defaults before anything runs, also in programs
// that never install the command families.
const bool g_HostReady = (ResetInterpreterHost(), true);
}  // namespace

}  // namespace narv

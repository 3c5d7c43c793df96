#include "interpreter/interpreter_host.h"

namespace narv {
namespace {
const int kNotJustLoaded = 0;
int g_UnconnectedResetHistory = 0;
const int kNoPosErrorStop = 0;

bool Never() { return false; }
bool NeverFor(EventInterpreter&) { return false; }
void Nothing() {}
void NothingFor(EventInterpreter&) {}

// The hooks unconnected, fixed at compile time: every program holds them
// before anything runs, also one that never installs the command families.
constexpr InterpreterHost kUnconnectedHost{
    .gameJustLoaded = &kNotJustLoaded,
    .markGameJustLoaded = &Nothing,
    .stringInputWaits = &NeverFor,
    .cancelStringInput = &NothingFor,
    .transitionHolds = &Never,
    .downloadWaitHolds = [](int32_t) { return false; },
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
    .restartProgram = &Nothing,
    .resetHistory = &g_UnconnectedResetHistory,
    .posErrorStop = &kNoPosErrorStop,
};
}  // namespace

InterpreterHost g_InterpreterHost = kUnconnectedHost;

void ResetInterpreterHost() { g_InterpreterHost = kUnconnectedHost; }

}  // namespace narv

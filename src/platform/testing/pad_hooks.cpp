/*
 * Stores a whole pad state in the shared input; a null xinput leaves padX as it was.
 */
#include "platform/state/state.h"
#include "platform/testing_pad.h"

using narv::platform::State;

void PlatformTest_PadState(const PadDirectState& direct, const PadXState* xinput) {
  auto& in = State().input;
  in.padConnected = true;
  in.padDirect = direct;
  in.padIsXInput = xinput != nullptr;
  if (xinput) in.padX = *xinput;
}

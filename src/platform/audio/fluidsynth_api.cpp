/*
 * Resolves the whole table of library entry points once, inside a function static, so later calls
 * return the same table or the same null.
 */
#include "platform/audio/fluidsynth_api.h"

namespace narv::platform::audio {

const FluidSynthApi* LoadFluidSynth() {
  static const FluidSynthApi* const loaded = []() -> const FluidSynthApi* {
    static FluidSynthApi table;
    const LoadedLibrary fluidsynth(NARV_SONAME_FLUIDSYNTH);
    bool ok = true;
    NARV_FLUIDSYNTH_ENTRY_POINTS(NARV_ENTRY_POINT_RESOLVE)
    return ok ? &table : nullptr;
  }();
  return loaded;
}

}  // namespace narv::platform::audio

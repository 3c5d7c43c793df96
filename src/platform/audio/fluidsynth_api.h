// The FluidSynth entry points the MIDI sequencer and the MIDI player's
// loading call, opened with the library when a game loads its MIDI player.
#pragma once

#include <fluidsynth.h>

#include "platform/core/loaded_library.h"

// X(LIBRARY, NAME).
#define NARV_FLUIDSYNTH_ENTRY_POINTS(X)        \
  X(fluidsynth, fluid_set_log_function)        \
  X(fluidsynth, new_fluid_settings)            \
  X(fluidsynth, delete_fluid_settings)         \
  X(fluidsynth, fluid_settings_setnum)         \
  X(fluidsynth, fluid_settings_setint)         \
  X(fluidsynth, new_fluid_synth)               \
  X(fluidsynth, delete_fluid_synth)            \
  X(fluidsynth, fluid_synth_sfload)            \
  X(fluidsynth, fluid_synth_system_reset)      \
  X(fluidsynth, fluid_synth_noteon)            \
  X(fluidsynth, fluid_synth_noteoff)           \
  X(fluidsynth, fluid_synth_key_pressure)      \
  X(fluidsynth, fluid_synth_cc)                \
  X(fluidsynth, fluid_synth_program_change)    \
  X(fluidsynth, fluid_synth_channel_pressure)  \
  X(fluidsynth, fluid_synth_pitch_bend)        \
  X(fluidsynth, fluid_synth_sysex)             \
  X(fluidsynth, fluid_synth_all_notes_off)     \
  X(fluidsynth, fluid_synth_all_sounds_off)    \
  X(fluidsynth, fluid_synth_write_float)

namespace narv::platform::audio {

struct FluidSynthApi {
  NARV_FLUIDSYNTH_ENTRY_POINTS(NARV_ENTRY_POINT_MEMBER)
};

// Opens the library at the first call; null when it or one of the entry
// points is missing, which counts as a missing MIDI player.
const FluidSynthApi* LoadFluidSynth();
// The entry points, for code that runs only once LoadFluidSynth has answered
// them (a synth exists).
inline const FluidSynthApi& FluidSynth() { return *LoadFluidSynth(); }

}  // namespace narv::platform::audio

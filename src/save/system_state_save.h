// The system state's part of a save: every saved setting of the screen, the
// windows, the party, the input and the music, in the order saves hold them.
#pragma once

#include "data/save_fields.h"
#include "data/save_stream.h"
#include "state/game_state.h"

namespace narv {

// Every saved field in the save's order, in the current form, at the
// writer's position (a measuring writer only advances by its length).
bool WriteSystemStateSave(const SystemState& state, SaveWriter& out);
// Reads the part for the reader's format version and text form and stores
// values only. False when the data ends early: the reader has failed, and
// fields read before keep their new values; the draw step and the frame
// skip are never read.
bool ReadSystemStateSave(SystemState& state, SaveReader& in);
bool ReadSystemStateSave(SystemState& state, SaveFieldReader& s);
// What a state read from a save changes in the running game beyond the
// record: the mouse pointer shown or hidden, the filter screen made when the
// filters are on, the message language when the save overrides it.
void ApplyLoadedSystemState(SystemState& state);

}  // namespace narv

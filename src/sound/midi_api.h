// The external MIDI player's entry points, resolved by name at start-up
// when the game uses MIDI music; each is null until resolved, and callers
// skip a null one.
#pragma once

#include "platform/midi_player.h"

namespace narv {

struct MidiPlayerApi {
  MidiOpenDeviceFn openDevice = nullptr;
  MidiPlayFn play = nullptr;
  MidiStopFn stop = nullptr;
  MidiPauseFn pause = nullptr;
  MidiRestartFn restart = nullptr;
  MidiSetMasterTempoFn setMasterTempo = nullptr;
  MidiSetMasterVolumeFn setMasterVolume = nullptr;
  MidiGetPlayerStatusFn getPlayerStatus = nullptr;
  MidiAddListFromMemoryFn addListFromMemory = nullptr;
  MidiDeleteListItemFn deleteListItem = nullptr;
  MidiClearListFn clearList = nullptr;
  MidiGetSmfInformationFn getSmfInformation = nullptr;
};
extern MidiPlayerApi g_MidiPlayerApi;

}  // namespace narv

#include "sound/midi_api.h"

namespace narv {
MidiPlayerApi g_MidiPlayerApi;
}  // namespace narv

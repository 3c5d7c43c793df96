// Standard MIDI files: the events of every track merged into one list in
// time order, each with its time in milliseconds from the tempo map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace narv::platform::audio {

struct MidiSongEvent {
  double ms = 0;
  uint32_t tick = 0;
  uint8_t status = 0, d1 = 0, d2 = 0;
  int32_t sysex = -1;  // index into MidiSong::sysex for an F0 message
};

struct MidiSong {
  int ticksPerQuarter = 480;  // 0 for a time-code division
  uint32_t totalTicks = 0;
  double lengthMs = 0;
  std::vector<MidiSongEvent> events;  // channel messages and system exclusives only
  std::vector<std::vector<uint8_t>> sysex;
  // The loop point marked by controller 111, when the song has one.
  double loopMs = -1;
  size_t loopIndex = 0;
};

// False when the bytes are no standard MIDI file. Tracks cut short keep the
// events read so far.
bool ParseMidiSong(const uint8_t* p, size_t n, MidiSong* song);

// The first event at or after a time.
size_t MidiEventAt(const MidiSong& song, double ms);

}  // namespace narv::platform::audio

// Our MIDI sequencer: songs held by item number, played one at a time
// through a FluidSynth synth that renders inside the mixer, so positions are
// exact milliseconds of mixed audio (of the virtual clock in headless runs).
// Every call takes the mixer lock after rendering up to the present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace narv::platform::audio::midi {

enum PlayState : int32_t { kStopped = 0, kPlaying = 1, kPaused = 2 };

// The soundfont the synth loads at the first play.
void SetSoundfont(const std::string& path);
// Joins the mixer; Close stops the music and empties the list.
void Open();
void Close();

// False when the bytes are no standard MIDI file.
bool AddSong(int item, const uint8_t* p, size_t n);
bool DeleteSong(int item);
void ClearSongs();
std::vector<int> Items();
bool HasSong(int item);

// From a position in ms, transposed by keyShift semitones (not the drum
// channel); loops at the end, to the controller-111 mark when the song has
// one. False without such a song or when the soundfont cannot load.
bool Play(int item, int startMs, int keyShift);
void Stop();
void Pause();
void Restart();
void SetTempo(float factor);
// m <= -127 mutes, and so does the master volume games send for their
// volume 0 % (-125, or -69 on the old volume curve). From their 100 % (-12,
// -6) up the gain is 0.2 m dB; in between it falls from there to silence.
void SetMasterVolume(int m);

struct Status {
  PlayState state = kStopped;
  float tempo = 1.0f;
  int positionMs = 0;
};
Status GetStatus();

struct SongInfo {
  int ticksPerQuarter = 0;
  int lengthMs = 0;
  int totalTicks = 0;
};
bool GetSongInfo(int item, SongInfo* info);

// The gain of a master volume.
float MasterGain(int m);

}  // namespace narv::platform::audio::midi

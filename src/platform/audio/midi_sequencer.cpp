/*
 * Plays one song at a time by feeding its timed events to a synth and adding the synth's sound to
 * the mix. Play picks the song, makes the synth if needed and brings it to the start position;
 * from then on the mixer calls Render with its lock held, which moves the position and sends the
 * events that fall due. The state sits in one Sequencer, which Render and the playback controls
 * touch under that same lock. Nothing is heard until Open has installed Render and SetMasterVolume
 * has raised the gain from 0.
 */
#include "platform/audio/midi_sequencer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/audio/fluidsynth_api.h"
#include "platform/audio/midi_song.h"
#include "platform/audio/mixer.h"
#include "platform/state/state.h"

namespace narv::platform::audio::midi {
namespace {

// Also the size of Render's stack buffers. A smaller step would time notes more finely at the cost
// of more synth calls.
constexpr int kStep = 64;        // frames between event dispatches (1.45 ms)
constexpr int kDrumChannel = 9;
constexpr double kSynthGain = 0.6;

struct SynthDeleter {
  // A synth exists only after LoadFluidSynth has returned a table, so the dereference inside
  // FluidSynth() holds here.
  void operator()(fluid_synth_t* s) const { FluidSynth().delete_fluid_synth(s); }
};
struct SettingsDeleter {
  void operator()(fluid_settings_t* s) const { FluidSynth().delete_fluid_settings(s); }
};

struct Sequencer {
  std::string soundfont;
  std::string loadedFont;
  std::unique_ptr<fluid_settings_t, SettingsDeleter> settings;
  std::unique_ptr<fluid_synth_t, SynthDeleter> synth;
  std::map<int, MidiSong> songs;
  // Points into songs. A map keeps its other elements in place on insert and erase, so this needs
  // clearing only when its own entry is replaced or removed.
  const MidiSong* song = nullptr;
  int item = -1;
  PlayState state = kStopped;
  // Song time, not elapsed time: at tempo 2 it moves two milliseconds for each one mixed.
  double posMs = 0;
  // Index of the first event not yet sent; it has to move together with posMs.
  size_t next = 0;
  float tempo = 1.0f;
  int key = 0;
  int master = -127;
  float gain = 0;
};

// Never destroyed, like the mixer whose device thread renders it.
Sequencer& Seq() {
  static Sequencer* s = new Sequencer;
  return *s;
}

// With notes false, note and key pressure events are dropped while controllers, programs, bends
// and system exclusives still go out. Seek and the loop jump use this to rebuild the channel state
// without sounding the notes they pass over.
void Send(Sequencer& q, const MidiSongEvent& e, bool notes) {
  fluid_synth_t* s = q.synth.get();
  const int ch = e.status & 0x0F;
  switch (e.status & 0xF0) {
    case 0x80:
    case 0x90: {
      if (!notes) return;
      // Drum keys select instruments, so they are not transposed. A key shifted out of 0..127 is
      // dropped for note-on and note-off alike, which leaves no unmatched half.
      const int k = ch == kDrumChannel ? e.d1 : e.d1 + q.key;
      if (k < 0 || k > 127) return;
      // A note-on with velocity 0 is a note-off by the MIDI standard.
      if ((e.status & 0xF0) == 0x90 && e.d2 > 0) FluidSynth().fluid_synth_noteon(s, ch, k, e.d2);
      else FluidSynth().fluid_synth_noteoff(s, ch, k);
      return;
    }
    case 0xA0:
      if (notes) FluidSynth().fluid_synth_key_pressure(s, ch, e.d1, e.d2);
      return;
    case 0xB0: FluidSynth().fluid_synth_cc(s, ch, e.d1, e.d2); return;
    case 0xC0: FluidSynth().fluid_synth_program_change(s, ch, e.d1); return;
    case 0xD0: FluidSynth().fluid_synth_channel_pressure(s, ch, e.d1); return;
    // Two 7-bit halves, low one first: d1 = 0 and d2 = 64 give 8192, the centre of the bend range.
    case 0xE0: FluidSynth().fluid_synth_pitch_bend(s, ch, e.d1 | (e.d2 << 7)); return;
    case 0xF0:
      if (e.sysex >= 0 && static_cast<size_t>(e.sysex) < q.song->sysex.size()) {
        const auto& d = q.song->sysex[e.sysex];
        FluidSynth().fluid_synth_sysex(s, reinterpret_cast<const char*>(d.data()), static_cast<int>(d.size()),
                                       nullptr, nullptr, nullptr, 0);
      }
      return;
  }
}

// The song's state at a time: a fresh synth state, then every controller,
// program and bend before it.
void Seek(Sequencer& q, double ms) {
  // The reset comes first, so that controllers left by the previous song or a later position do
  // not leak into this one.
  FluidSynth().fluid_synth_system_reset(q.synth.get());
  q.next = MidiEventAt(*q.song, ms);
  for (size_t i = 0; i < q.next; ++i) Send(q, q.song->events[i], false);
  q.posMs = ms;
}

void Render(float* out, int frames) {
  Sequencer& q = Seq();
  if (!q.synth || q.state != kPlaying || !q.song) return;
  float left[kStep], right[kStep];
  for (int done = 0; done < frames;) {
    const int n = std::min(kStep, frames - done);
    // The song time this step covers: 64 frames at tempo 2 are 1.45 * 2 = 2.9 ms. Events before
    // endMs are sent ahead of the samples, so a note may sound up to one step early.
    const double endMs = q.posMs + n * 1000.0 / kMixRate * q.tempo;
    const auto& ev = q.song->events;
    while (q.next < ev.size() && ev[q.next].ms < endMs) Send(q, ev[q.next++], true);
    FluidSynth().fluid_synth_write_float(q.synth.get(), n, left, 0, 1, right, 0, 1);
    for (int i = 0; i < n; ++i) {
      out[(done + i) * 2] += left[i] * q.gain;
      out[(done + i) * 2 + 1] += right[i] * q.gain;
    }
    q.posMs = endMs;
    const double length = q.song->lengthMs;
    if (length > 0 && q.posMs >= length) {
      // Background music goes round: back to the loop mark, or the start.
      FluidSynth().fluid_synth_all_notes_off(q.synth.get(), -1);
      // A mark at or past the end is ignored, which keeps length - start above zero for the fmod
      // below.
      const bool marked = q.song->loopMs >= 0 && q.song->loopMs < length;
      const double start = marked ? q.song->loopMs : 0;
      // The overshoot is carried into the next round, so loops do not drift: with length 10000,
      // mark 4000 and position 10001.5, play goes on at 4001.5.
      q.posMs = start + std::fmod(q.posMs - length, length - start);
      q.next = marked ? q.song->loopIndex : 0;
      while (q.next < ev.size() && ev[q.next].ms < q.posMs) Send(q, ev[q.next++], false);
    }
    done += n;
  }
}

void Quiet(int, const char*, void*) {}

// Loads the soundfont into a synth once per soundfont; outside the lock.
bool EnsureSynth() {
  // Loading a font can take long, and the device thread needs the same lock for each block, so the
  // new synth is built aside and only swapped in under the lock. On failure the old synth and
  // loadedFont stay as they were, and the next Play tries again.
  Sequencer& q = Seq();
  {
    auto lock = TheMixer().Lock();
    if (q.synth && q.loadedFont == q.soundfont) return true;
  }
  if (q.soundfont.empty() || !LoadFluidSynth()) return false;
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
    FluidSynth().fluid_set_log_function(level, &Quiet, nullptr);
  }
  // Declared before the synth, so that on an early return the synth is destroyed first; it must
  // not outlive its settings.
  std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(FluidSynth().new_fluid_settings());
  if (!settings) return false;
  FluidSynth().fluid_settings_setnum(settings.get(), "synth.sample-rate", kMixRate);
  FluidSynth().fluid_settings_setnum(settings.get(), "synth.gain", kSynthGain);
  FluidSynth().fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
  std::unique_ptr<fluid_synth_t, SynthDeleter> synth(FluidSynth().new_fluid_synth(settings.get()));
  if (!synth || FluidSynth().fluid_synth_sfload(synth.get(), q.soundfont.c_str(), 1) == FLUID_FAILED) return false;
  auto lock = TheMixer().Lock();
  // Assigning the synth first deletes the old one while its old settings are still alive.
  q.synth = std::move(synth);
  q.settings = std::move(settings);
  q.loadedFont = q.soundfont;
  return true;
}

}  // namespace

namespace {
// The master volumes that games send for their volume 0 % and 100 %: the
// games' own adjustment differs between the two volume curves.
struct MasterScale {
  int silent, full;
};
MasterScale GameMasterScale() {
  return State().options.oldVolumeCurve ? MasterScale{-69, -6} : MasterScale{-125, -12};
}
// Steps of 0.2 dB turned into a linear factor: m = -100 is -20 dB, a gain of 0.1.
double StepGain(int m) { return std::pow(10.0, 0.2 * m / 20.0); }
}  // namespace

// From a game's 100 % up each step is 0.2 dB. Below it those steps are
// lowered by their gain at the game's 0 % and scaled to meet 100 %
// unchanged, so the gain reaches silence where the game's volume does and
// a fade-out ends without a click.
float MasterGain(int m) {
  const MasterScale s = GameMasterScale();
  if (m <= -127 || m <= s.silent) return 0.0f;
  if (m >= s.full) return static_cast<float>(StepGain(m));
  // With the scale {-125, -12}, m = -50 has a step gain of 0.316, floor is 0.056 and top 0.759, so
  // the result is 0.759 * 0.260 / 0.702, about 0.28.
  const double floor = StepGain(s.silent), top = StepGain(s.full);
  return static_cast<float>(top * (StepGain(m) - floor) / (top - floor));
}

// Only stores the path. EnsureSynth compares it with loadedFont at the next Play and loads again
// when they differ.
void SetSoundfont(const std::string& path) { Seq().soundfont = path; }

void Open() {
  auto lock = TheMixer().Lock();
  TheMixer().SetMusic(&Render);
}

void Close() {
  auto lock = TheMixer().Lock();
  Sequencer& q = Seq();
  // The synth and its font are kept, so a later Play need not load them again. Render stays
  // installed and returns at once while the state is stopped.
  if (q.synth) FluidSynth().fluid_synth_all_sounds_off(q.synth.get(), -1);
  q.songs.clear();
  q.song = nullptr;
  q.item = -1;
  q.state = kStopped;
  q.posMs = 0;
  q.tempo = 1.0f;
  q.master = -127;
  q.gain = 0;
}

bool AddSong(int item, const uint8_t* p, size_t n) {
  MidiSong song;
  // Parsed before the lock is taken, so a long file does not hold up the mixer, and a bad one
  // leaves the present song of that number untouched.
  if (!ParseMidiSong(p, n, &song)) return false;
  auto lock = TheMixer().Lock();
  Sequencer& q = Seq();
  // Replacing the current song swaps its events under the song pointer and makes the next index
  // meaningless, so play has to end first.
  if (q.item == item) {
    q.song = nullptr;
    q.state = kStopped;
  }
  q.songs[item] = std::move(song);
  return true;
}

bool DeleteSong(int item) {
  auto lock = TheMixer().Lock();
  Sequencer& q = Seq();
  if (q.item == item) {
    q.song = nullptr;
    q.state = kStopped;
    if (q.synth) FluidSynth().fluid_synth_all_sounds_off(q.synth.get(), -1);
  }
  return q.songs.erase(item) > 0;
}

void ClearSongs() {
  auto lock = TheMixer().Lock();
  Sequencer& q = Seq();
  q.songs.clear();
  q.song = nullptr;
  q.state = kStopped;
  if (q.synth) FluidSynth().fluid_synth_all_sounds_off(q.synth.get(), -1);
}

std::vector<int> Items() {
  auto lock = TheMixer().Lock();
  std::vector<int> out;
  for (const auto& [item, song] : Seq().songs) out.push_back(item);
  return out;
}

bool HasSong(int item) {
  auto lock = TheMixer().Lock();
  return Seq().songs.count(item) > 0;
}

bool Play(int item, int startMs, int keyShift) {
  // Both calls release the lock again, which is why the song is looked up once more below.
  if (!HasSong(item) || !EnsureSynth()) return false;
  auto lock = TheMixer().Lock();
  Sequencer& q = Seq();
  auto it = q.songs.find(item);
  if (it == q.songs.end()) return false;
  q.song = &it->second;
  q.item = item;
  q.key = std::clamp(keyShift, -127, 127);
  double start = std::max(0, startMs);
  // A start at or past the end falls back to the beginning; a song of length 0 keeps the start it
  // was given.
  if (q.song->lengthMs > 0 && start >= q.song->lengthMs) start = 0;
  Seek(q, start);
  q.state = kPlaying;
  return true;
}

void Stop() {
  auto lock = TheMixer().Lock();
  Sequencer& q = Seq();
  if (q.synth) FluidSynth().fluid_synth_all_sounds_off(q.synth.get(), -1);
  // The song and position stay, so GetStatus goes on reporting where it stopped, but Restart
  // resumes only from a pause.
  q.state = kStopped;
}

void Pause() {
  auto lock = TheMixer().Lock();
  Sequencer& q = Seq();
  if (q.state != kPlaying) return;
  // Cuts the sounding notes. Restart goes on with the next event and does not strike them again.
  if (q.synth) FluidSynth().fluid_synth_all_sounds_off(q.synth.get(), -1);
  q.state = kPaused;
}

void Restart() {
  auto lock = TheMixer().Lock();
  Sequencer& q = Seq();
  if (q.state == kPaused && q.song) q.state = kPlaying;
}

void SetTempo(float factor) {
  auto lock = TheMixer().Lock();
  Seq().tempo = factor;
}

void SetMasterVolume(int m) {
  auto lock = TheMixer().Lock();
  Seq().master = m;
  // Worked out here and not per block, so a change of volume curve takes effect at the next call.
  Seq().gain = MasterGain(m);
}

Status GetStatus() {
  auto lock = TheMixer().Lock();
  const Sequencer& q = Seq();
  Status s;
  s.state = q.state;
  s.tempo = q.tempo;
  s.positionMs = q.song ? static_cast<int>(q.posMs) : 0;
  return s;
}

bool GetSongInfo(int item, SongInfo* info) {
  auto lock = TheMixer().Lock();
  const auto& songs = Seq().songs;
  auto it = songs.find(item);
  if (it == songs.end()) return false;
  info->ticksPerQuarter = it->second.ticksPerQuarter;
  info->lengthMs = static_cast<int>(it->second.lengthMs);
  info->totalTicks = static_cast<int>(it->second.totalTicks);
  return true;
}

}  // namespace narv::platform::audio::midi

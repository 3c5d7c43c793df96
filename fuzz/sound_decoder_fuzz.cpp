// Feeds arbitrary bytes to the sound decoders (the WAV reader by hand, and
// whatever the sniffing picks), to the MIDI song reader and to the loop-tag
// scan: every reader reads to its end and seeks about. Nothing may crash,
// read out of bounds, hang or leak.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/midi_song.h"
#include "platform/audio/sound_source.h"
#include "sound/sound_manager.h"

namespace {

void Drain(narv::platform::audio::FrameReader& r, int64_t frames) {
  float buf[2 * 512];
  int64_t total = 0;
  for (int i = 0; i < 4096; ++i) {
    const int got = r.Read(buf, 512);
    if (got <= 0) break;
    total += got;
  }
  r.Seek(0);
  r.Seek(frames / 2);
  r.Read(buf, 512);
  r.Seek(frames + 10);
  r.Read(buf, 512);
  (void)total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace narv::platform::audio;
  SoundInfo info;
  if (auto wav = OpenWav(data, size, &info)) Drain(*wav, info.frames);
  SoundInfo any;
  if (auto r = OpenSound(data, size, &any)) Drain(*r, any.frames);
  MidiSong song;
  if (ParseMidiSong(data, size, &song)) MidiEventAt(song, song.lengthMs / 2);
  narv::ScanLoopTags(data, size);
  return 0;
}

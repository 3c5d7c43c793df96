/*
 * Turns the bytes of a standard MIDI file into one time-ordered event list. ParseMidiSong checks
 * the header, lets ReadTrack collect raw events track by track, sorts them by tick and then walks
 * them once, turning ticks into milliseconds as tempo events go by. Tempo events are used up in
 * that walk and do not reach the song. Times therefore never decrease along the list, which
 * MidiEventAt needs for its binary search.
 */
#include "platform/audio/midi_song.h"

#include <algorithm>
#include <cstring>

namespace narv::platform::audio {
namespace {

constexpr size_t kMaxEvents = 4'000'000;  // a bound on what a damaged length can make us hold

uint32_t Be32(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

struct RawEvent {
  uint32_t tick;
  uint32_t order;  // track and position, so ties keep the file's order
  uint8_t status, d1, d2;
  int32_t sysex;
  uint32_t tempo;  // microseconds per quarter note, for a tempo event (status 0xFF)
};

class TrackReader {
 public:
  TrackReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  // Seven bits a byte, high bits first, with the top bit set on all but the last: 0x81 0x48 gives
  // 1 * 128 + 72 = 200. Fails at the end of the data or when a fourth byte still asks for more.
  bool VarLen(uint32_t* v) {
    *v = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_ >= n_) return false;
      const uint8_t b = p_[at_++];
      *v = (*v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool Byte(uint8_t* b) {
    if (at_ >= n_) return false;
    *b = p_[at_++];
    return true;
  }
  bool Skip(uint32_t len, const uint8_t** start) {
    // Compared with what is left, not as at_ + len, so a huge length cannot wrap around; at_ never
    // passes n_.
    if (len > n_ - at_) return false;
    *start = p_ + at_;
    at_ += len;
    return true;
  }
  bool Peek(uint8_t* b) const {
    if (at_ >= n_) return false;
    *b = p_[at_];
    return true;
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
};

int DataBytes(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    default: return 2;
  }
}

// Appends one track's events and returns at its end mark or at the first thing it cannot read,
// keeping what it has. endTick is raised to the latest tick of the tracks read so far, and the
// delta before the end mark counts, so trailing silence belongs to the song.
void ReadTrack(const uint8_t* p, size_t n, uint32_t trackNo, std::vector<RawEvent>* out, MidiSong* song,
               uint32_t* endTick) {
  TrackReader r(p, n);
  uint32_t tick = 0, order = 0;
  uint8_t running = 0;
  while (out->size() < kMaxEvents) {
    uint32_t delta;
    if (!r.VarLen(&delta)) return;
    tick += delta;
    *endTick = std::max(*endTick, tick);
    uint8_t b;
    if (!r.Peek(&b)) return;
    // Track number in the top 10 bits, position in the low 22: event 5 of track 2 gets 2 * 4194304
    // + 5 = 8388613. The position stops at its maximum so it cannot spill into the track number.
    RawEvent e{tick, (trackNo << 22) | std::min<uint32_t>(order++, (1u << 22) - 1), 0, 0, 0, -1, 0};
    if (b == 0xFF) {
      uint8_t type;
      uint32_t len;
      const uint8_t* data;
      r.Byte(&b);
      if (!r.Byte(&type) || !r.VarLen(&len) || !r.Skip(len, &data)) return;
      if (type == 0x2F) return;
      if (type == 0x51 && len >= 3) {
        e.status = 0xFF;
        // Three bytes, high first: 07 A1 20 is 500000 microseconds, or 120 beats a minute. Zero is
        // dropped, as it would stop time.
        e.tempo = (data[0] << 16) | (data[1] << 8) | data[2];
        if (e.tempo > 0) out->push_back(e);
      }
      continue;
    }
    if (b == 0xF0 || b == 0xF7) {
      uint32_t len;
      const uint8_t* data;
      r.Byte(&b);
      if (!r.VarLen(&len) || !r.Skip(len, &data)) return;
      // A system exclusive ends running status, so the next channel message must bring its own
      // status byte.
      running = 0;
      if (b == 0xF0 && len > 0) {
        e.status = 0xF0;
        e.sysex = static_cast<int32_t>(song->sysex.size());
        // Without the closing F7, which the synth does not want.
        song->sysex.emplace_back(data, data + (data[len - 1] == 0xF7 ? len - 1 : len));
        out->push_back(e);
      }
      continue;
    }
    // Only a status byte is consumed here. With running status the byte was merely peeked at and
    // is read below as the first data byte.
    if (b & 0x80) {
      r.Byte(&b);
      if (b >= 0xF0) return;  // no other system message belongs in a file
      running = b;
    } else if (!running) {
      return;
    }
    e.status = running;
    if (!r.Byte(&e.d1)) return;
    if (DataBytes(running) == 2 && !r.Byte(&e.d2)) return;
    e.d1 &= 0x7F;
    e.d2 &= 0x7F;
    out->push_back(e);
  }
}

}  // namespace

bool ParseMidiSong(const uint8_t* p, size_t n, MidiSong* song) {
  *song = MidiSong();
  if (!p || n < 14 || std::memcmp(p, "MThd", 4) != 0) return false;
  const uint32_t headLen = Be32(p + 4);
  if (headLen < 6 || headLen > n - 8) return false;
  const uint16_t division = Be16(p + 12);
  if (division == 0) return false;
  double msPerTickFixed = 0;  // time-code division: ticks are a fixed time
  if (division & 0x8000) {
    // The high byte is a negative frame rate: 0xE728 means 25 frames a second with 40 ticks each,
    // so 1000 ticks a second and 1 ms a tick.
    const int fps = -static_cast<int8_t>(division >> 8);
    const int perFrame = division & 0xFF;
    if (fps <= 0 || perFrame == 0) return false;
    msPerTickFixed = 1000.0 / (fps * perFrame);
    song->ticksPerQuarter = 0;
  } else {
    song->ticksPerQuarter = division;
  }
  std::vector<RawEvent> raw;
  uint32_t endTick = 0, trackNo = 0;
  // Steps over the header by its stated length, so one longer than 6 bytes is accepted.
  size_t at = 8 + headLen;
  // The limit of 1024 tracks is what fits above the 22 position bits in RawEvent::order.
  while (at + 8 <= n && trackNo < 1024) {
    const uint32_t len = Be32(p + at + 4);
    // A length reaching past the file is cut to what is there; that track is still read, and the
    // loop ends after it. Chunks that are not tracks are skipped.
    const size_t body = std::min<size_t>(len, n - at - 8);
    if (std::memcmp(p + at, "MTrk", 4) == 0) ReadTrack(p + at + 8, body, trackNo++, &raw, song, &endTick);
    if (len > n - at - 8) break;
    at += 8 + len;
  }
  if (trackNo == 0) return false;
  std::sort(raw.begin(), raw.end(), [](const RawEvent& a, const RawEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  // Times from the tempo map: 120 beats a minute until the first tempo event.
  double segMs = 0;
  uint32_t segTick = 0, tempo = 500'000;
  auto msAt = [&](uint32_t tick) {
    if (msPerTickFixed > 0) return tick * msPerTickFixed;
    // Time since the last tempo change: at 480 ticks a quarter and tempo 500000, 960 ticks are
    // 1000 ms.
    return segMs + static_cast<double>(tick - segTick) * tempo / division / 1000.0;
  };
  song->events.reserve(raw.size());
  for (const RawEvent& e : raw) {
    if (e.status == 0xFF) {
      // Must come before segTick and tempo change, since the stretch up to here still runs at the
      // old tempo.
      segMs = msAt(e.tick);
      segTick = e.tick;
      tempo = e.tempo;
      continue;
    }
    MidiSongEvent out{msAt(e.tick), e.tick, e.status, e.d1, e.d2, e.sysex};
    // The first such controller wins, on whichever channel. The index is taken before the push, so
    // it names the marking event itself.
    if (song->loopMs < 0 && (e.status & 0xF0) == 0xB0 && e.d1 == 111) {
      song->loopMs = out.ms;
      song->loopIndex = song->events.size();
    }
    song->events.push_back(out);
  }
  song->totalTicks = endTick;
  song->lengthMs = msAt(endTick);
  return true;
}

size_t MidiEventAt(const MidiSong& song, double ms) {
  // For a time after the last event this gives events.size(), so callers can use it as an end
  // index.
  auto it = std::lower_bound(song.events.begin(), song.events.end(), ms,
                             [](const MidiSongEvent& e, double t) { return e.ms < t; });
  return static_cast<size_t>(it - song.events.begin());
}

}  // namespace narv::platform::audio

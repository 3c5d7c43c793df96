// The sound operations over the mixer's handle table.
#include <algorithm>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/core/handles.h"
#include "platform/dx.h"
#include "platform/files/stream_provider.h"

using namespace narv::platform;
using namespace narv::platform::audio;

namespace {

// Loads sounds into the mixer's handle table and runs the calls made on their handles. A load goes
// through MakeData, which opens the bytes and either decodes them or keeps them for streaming, and
// then AddSound, which wraps that shared data in a Sound with its own settings. Calls that read or
// change one sound go through WithSound, which holds the mixer's lock while the callback runs.
// Times are milliseconds at the calls that take or return them and frames inside.
int64_t MsToFrames(int64_t ms, int rate) { return ms <= 0 ? 0 : ms * rate / 1000; }
// Rounds down: at 44100 Hz, 66150 frames are 1500 ms and 100 frames are 2 ms.
int64_t FramesToMs(int64_t frames, int rate) { return rate <= 0 ? 0 : frames * 1000 / rate; }

int AddSound(std::shared_ptr<const SoundData> data, int voices) {
  Sound s;
  s.maxVoices = std::clamp(voices, 1, 16);
  s.frequency = data->rate;
  // A file without a loop start reports -1, which becomes frame 0 here; an end of -1 is kept as it
  // is.
  s.loopStart = std::max<int64_t>(0, data->fileLoopStart);
  s.loopEnd = data->fileLoopEnd;
  // Moved last, because the lines above still read the rate and the loop from data.
  s.data = std::move(data);
  auto lock = TheMixer().Lock();
  return TheMixer().Sounds().Add(std::move(s));
}

// Runs fn on a live sound under the lock; -1 for an invalid handle.
template <class F>
auto WithSound(int h, F&& fn) -> decltype(fn(std::declval<Sound&>())) {
  auto& m = TheMixer();
  auto lock = m.Lock();
  Sound* s = m.Sounds().Get(h);
  // The -1 converts to whatever fn returns, so the int64_t queries report a bad handle the same
  // way.
  if (!s) return -1;
  return fn(*s);
}

std::shared_ptr<const SoundData> MakeData(const uint8_t* p, size_t n) {
  SoundInfo info;
  auto reader = OpenSound(p, n, &info);
  if (!reader || info.rate <= 0) return nullptr;
  auto data = std::make_shared<SoundData>();
  data->rate = info.rate;
  // The loop is copied only at load, so changing the setting later does not alter a loaded sound.
  if (TheMixer().ignoreLoopArea == 0) {
    data->fileLoopStart = info.loopStart;
    data->fileLoopEnd = info.loopEnd;
  }
  if (TheMixer().createMode == 0) {
    auto pcm = std::make_shared<std::vector<float>>();
    int64_t frames = 0;
    // Decoding that stops partway still loads with the frames it got; only a sound with no frames
    // fails.
    if (!DecodeWhole(*reader, pcm.get(), &frames)) return nullptr;
    data->pcm = std::move(pcm);
    data->frames = frames;
  } else {
    // Streamed: the voices decode the kept image; the reader above proved
    // that it opens.
    data->bytes.assign(p, p + n);
    // This may be 0, when the header does not tell the length; DxSetSoundPosition then sets no
    // upper limit.
    data->frames = info.frames;
  }
  return data;
}

}  // namespace

namespace narv::platform::audio {
int DeleteSoundHandle(int h) {
  auto& m = TheMixer();
  std::optional<Sound> gone;
  {
    auto lock = m.Lock();
    gone = m.Sounds().Take(h);
  }
  return gone ? 0 : -1;  // the decoders close outside the lock
}
}  // namespace narv::platform::audio

// MakeData reads the mode at each load, so sounds already loaded keep the form they have.
int DxSetSoundCreateMode(int mode) noexcept {
  TheMixer().createMode = mode;
  return 0;
}

int DxSetSoundIgnoreLoopArea(int ignore) noexcept {
  TheMixer().ignoreLoopArea = ignore;
  return 0;
}

int DxLoadSoundFromMemory(const void* p, int size, int voices, int) noexcept {
  if (!p || size <= 0) return -1;
  try {
      auto data = MakeData(static_cast<const uint8_t*>(p), static_cast<size_t>(size));
    if (!data) return -1;
    return AddSound(std::move(data), voices);
  } catch (...) {
    return -1;
  }
}

int DxLoadSoundFile(const char* path) noexcept {
  if (!path) return -1;
  try {
    std::vector<uint8_t> bytes;
    // The size limit is there because the size is passed on as an int.
    if (!narv::platform::ReadGameFile(path, &bytes) || bytes.empty() || bytes.size() > INT32_MAX) return -1;
    return DxLoadSoundFromMemory(bytes.data(), static_cast<int>(bytes.size()), 3, -1);
  } catch (...) {
    return -1;
  }
}

int DxDuplicateSound(int h, int voices) noexcept {
  try {
    std::shared_ptr<const SoundData> data;
    // Only the shared data is taken under the lock. AddSound locks for itself once this call has
    // returned, and the duplicate starts with fresh settings, not those of the sound it came from.
    if (WithSound(h, [&](Sound& s) {
          data = s.data;
          return 0;
        }) != 0) {
      return -1;
    }
    return AddSound(std::move(data), voices);
  } catch (...) {
    return -1;
  }
}

int DxPlaySound(int h, int type, int fromStart) noexcept {
  try {
    return WithSound(h, [&](Sound& s) {
      auto& m = TheMixer();
      const bool loop = type == kDxPlayLoop;
      const bool playing = m.Playing(s);
      // A sound already playing is not restarted: its voices go on from where they are and only
      // their loop flag changes.
      if (!fromStart && playing) {
        for (auto& v : s.voices) v->loop = loop;
        return 0;
      }
      // A loop keeps one voice; a one-shot from the start takes a free
      // voice (or the oldest), so a repeated effect overlaps itself.
      if (loop || !fromStart) m.StopVoices(s);
      // s.position is what DxStopSound or DxSetSoundPosition left, so a sound stopped at frame
      // 44100 resumes there.
      m.StartVoice(s, fromStart ? 0 : s.position, loop);
      if (s.voices.empty()) return -1;
      m.Activate(h);
      return 0;
    });
  } catch (...) {
    return -1;
  }
}

int DxStopSound(int h, int) noexcept {
  return WithSound(h, [](Sound& s) {
    // Read before the voices are stopped, since the position is taken from them.
    s.position = TheMixer().VoicePosition(s);
    TheMixer().StopVoices(s);
    return 0;
  });
}

int DxIsSoundPlaying(int h) noexcept {
  return WithSound(h, [](Sound& s) { return TheMixer().Playing(s) ? 1 : 0; });
}

int DxSetSoundVolume(int volume, int h) noexcept {
  return WithSound(h, [&](Sound& s) {
    s.volume = std::clamp(volume, 0, 255);
    return 0;
  });
}

int DxSetSoundFrequency(int hz, int h) noexcept {
  return WithSound(h, [&](Sound& s) {
    if (hz == -1) hz = s.data->rate;
    // 0 and negative values other than -1 are refused and leave the frequency unchanged; 50 would
    // be raised to 100.
    if (hz <= 0) return -1;
    s.frequency = std::clamp(hz, 100, 1'000'000);
    return 0;
  });
}

int DxGetSoundFrequency(int h) noexcept {
  return WithSound(h, [](Sound& s) { return s.frequency; });
}

int DxSetSoundPosition(int64_t ms, int h) noexcept {
  try {
    return WithSound(h, [&](Sound& s) {
      int64_t frame = MsToFrames(ms, s.data->rate);
      // For a one-second sound at 44100 Hz, 2000 ms gives frame 88200, which is cut to 44100.
      if (s.data->frames > 0) frame = std::min(frame, s.data->frames);
      s.position = frame;
      if (!s.voices.empty()) {
        // The flag must be read before StopVoices. Overlapping voices are replaced by a single one
        // at the new frame.
        const bool loop = s.voices.front()->loop;
        TheMixer().StopVoices(s);
        TheMixer().StartVoice(s, frame, loop);
      }
      return 0;
    });
  } catch (...) {
    return -1;
  }
}

int64_t DxGetSoundPosition(int h) noexcept {
  return WithSound(h, [](Sound& s) { return FramesToMs(TheMixer().VoicePosition(s), s.data->rate); });
}

int64_t DxGetSoundLength(int h) noexcept {
  return WithSound(h, [](Sound& s) { return FramesToMs(s.data->frames, s.data->rate); });
}

int DxSetSoundLoopStart(int64_t ms, int h) noexcept {
  return WithSound(h, [&](Sound& s) {
    s.loopStart = MsToFrames(ms, s.data->rate);
    return 0;
  });
}

int DxSetSoundLoopStartSamples(int64_t n, int h) noexcept {
  return WithSound(h, [&](Sound& s) {
    s.loopStart = std::max<int64_t>(0, n);
    return 0;
  });
}

int DxSetSoundLoopEndSamples(int64_t n, int h) noexcept {
  return WithSound(h, [&](Sound& s) {
    // Zero or less clears the end, using the same -1 that a file without a loop end gives.
    s.loopEnd = n > 0 ? n : -1;
    return 0;
  });
}

int DxDeleteAllSounds(int) noexcept {
  try {
    auto& m = TheMixer();
    {
      auto lock = m.Lock();
      m.Sounds().Clear();
    }
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxGetSoundHandleCount() noexcept {
  auto lock = TheMixer().Lock();
  return TheMixer().Sounds().LiveCount();
}

// The mixer: 44.1 kHz float stereo. Sounds hold shared sample data and up
// to a few voices (playback cursors). The SDL audio device pulls mixed
// blocks from its own thread; without a device (headless, or no device
// could open) the mixer renders the time the platform clock has moved,
// so a virtual clock drives it exactly. Main-thread calls change the state
// under one short mutex, after rendering up to the present.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/sound_source.h"
#include "platform/core/handles.h"

namespace narv::platform::audio {

constexpr int kMixRate = 44100;

struct SoundData {
  std::vector<uint8_t> bytes;                      // the file image of a streamed sound
  std::shared_ptr<const std::vector<float>> pcm;   // decoded stereo of a whole sound
  int rate = kMixRate;
  int64_t frames = 0;
  int64_t fileLoopStart = -1, fileLoopEnd = -1;    // the loop the file declares, when honoured
  // A new reader at frame 0, or null.
  std::unique_ptr<FrameReader> NewReader() const;
};

// A playback cursor. Its buffer holds decoded frames; frame 0 may be the
// last frame of the previous chunk, kept so the interpolation can reach
// across chunks. Each chunk is a run of consecutive source frames: a read
// never crosses the loop end.
struct Voice {
  std::unique_ptr<FrameReader> reader;
  std::vector<float> buf;
  int bufLen = 0;            // frames in buf
  int idx = 0;               // the current frame in buf
  uint32_t frac = 0;         // position between buf[idx] and buf[idx + 1], in 2^-32
  bool carried = false;      // buf[0] is the previous chunk's last frame
  int64_t carriedFrame = 0;  // its source frame
  int64_t chunkStart = 0;    // source frame of the first frame read into buf
  int64_t readFrame = 0;     // the source frame the reader gives next
  bool ended = false;        // the reader has no more frames
  bool loop = false;
  bool done = false;
  uint64_t order = 0;  // start order, for restarting the oldest

  int64_t SourceFrame() const {
    if (carried && idx == 0) return carriedFrame;
    return chunkStart + idx - (carried ? 1 : 0);
  }
};

struct Sound {
  std::shared_ptr<const SoundData> data;
  int maxVoices = 1;
  std::vector<std::unique_ptr<Voice>> voices;
  int volume = 255;
  int frequency = kMixRate;  // Hz
  int64_t position = 0;      // frames: where a continuing play starts
  int64_t loopStart = 0;     // frames
  int64_t loopEnd = -1;      // frames; -1 = the end of the sound
};

// A source that renders into the mix by itself, such as a movie's sound
// track. Render runs under the mixer lock (on the device's thread when there
// is one) and adds `frames` stereo frames into out; `first` is the number of
// the block's first frame in the mix, the timeline the source places its
// samples on.
class MixStream {
 public:
  virtual ~MixStream() = default;
  virtual void Render(float* out, int frames, int64_t first) = 0;
};

// Adds `frames` stereo frames of music into `out`; runs under the mixer lock.
using MusicRenderFn = void (*)(float* out, int frames);

struct DeviceStats {
  bool open = false;
  int64_t frames = 0;  // frames handed to the device so far
  float peak = 0;      // largest absolute sample handed to it
};

class Mixer {
 public:
  HandleTable<Sound>& Sounds() { return sounds_; }

  // Takes the lock after rendering up to the present (without a device).
  std::unique_lock<std::mutex> Lock();
  // Takes the lock without rendering, so a stream can first supply the
  // samples for the time that has passed.
  std::unique_lock<std::mutex> LockBeforeCatchUp();

  // Renders `frames` into out (overwritten), under the lock.
  void Render(float* out, int frames);

  void StartVoice(Sound& s, int64_t fromFrame, bool loop);
  void StopVoices(Sound& s);
  bool Playing(const Sound& s) const;
  int64_t VoicePosition(const Sound& s) const;
  void Activate(int handle);

  // Streams, with the lock held. They are let go when the mixer stops.
  void AddStream(std::shared_ptr<MixStream> stream);
  void RemoveStream(const MixStream* stream);
  // The mix frame that plays now: the clock's present without a device, the
  // frames handed to the device with one.
  int64_t NowFrame() const;

  // Device and clock.
  void Start(bool wantDevice);
  void Stop();
  void SetMusic(MusicRenderFn fn) { music_ = fn; }
  uint64_t Hash() const { return hash_; }
  void Capture(bool on);
  std::vector<float> TakeCaptured();
  DeviceStats Device() const;
  // Stops and forgets everything, the hash included.
  void ResetForTests();

  // Settings for the next sound made.
  int createMode = 0;
  int ignoreLoopArea = 0;

 private:
  void CatchUp();
  void Sink(const float* p, int frames);
  static void DeviceCallback(void* self, uint8_t* stream, int len);

  std::mutex mu_;
  HandleTable<Sound> sounds_{kKindSound, 32768};
  std::vector<int> active_;
  std::vector<std::shared_ptr<MixStream>> streams_;
  int64_t mixFrame_ = 0;  // the number of the next frame Render makes
  std::vector<float> scratch_;
  uint64_t voiceOrder_ = 0;
  MusicRenderFn music_ = nullptr;
  bool started_ = false;
  int64_t baseMicros_ = 0;
  int64_t rendered_ = 0;
  uint64_t hash_ = 1469598103934665603ull;
  bool capturing_ = false;
  std::vector<float> captured_;
  uint32_t device_ = 0;
  DeviceStats stats_;
};

Mixer& TheMixer();

// DxDeleteHandle's routine for sounds.
int DeleteSoundHandle(int h);

// The gain of a platform volume 0..255 on the current curve.
float VolumeGain(int volume);

}  // namespace narv::platform::audio

/*
 * Mixes the active sounds, the music function and the streams into stereo float blocks and passes
 * each block to a running hash and an optional capture. With a device, its thread calls
 * DeviceCallback, which takes the mutex and renders. Without one, Lock calls CatchUp, which
 * renders the time gone by on the clock before the caller changes anything. StartVoice gives a
 * sound a cursor with its first chunk decoded, but Render reaches sounds through the active list,
 * so the handle must also be activated. Voices that run out are removed in Render.
 */
#include "platform/audio/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/audio/alsa_quiet.h"
#include "platform/state/state.h"

namespace narv::platform::audio {
namespace {

constexpr int kChunk = 1024;       // frames a voice decodes at a time
constexpr int kBlock = 1024;       // frames rendered at a time without a device
constexpr int64_t kMaxRealGap = kMixRate;  // a real clock never owes more than a second

void SayNoDevice() {
  std::fprintf(stderr, "sound: no sound device could be opened (%s); the game plays without sound\n", SDL_GetError());
  std::fflush(stderr);
}

// The frame to loop back from, or -1 to play until the reader runs dry, as with a loop end not
// after the start. With frames at 0 there is no length to cut the loop end to.
int64_t LoopEndOf(const Sound& s) {
  int64_t end = s.loopEnd;
  if (s.data->frames > 0 && end > s.data->frames) end = s.data->frames;
  return end > s.loopStart ? end : -1;
}

bool JumpToLoop(const Sound& s, Voice& v) {
  int64_t start = std::max<int64_t>(0, s.loopStart);
  // A loop start at or past the end would give no frames, so it falls back to the beginning.
  if (s.data->frames > 0 && start >= s.data->frames) start = 0;
  if (!v.reader->Seek(start)) return false;
  v.readFrame = start;
  return true;
}

// Reads the next chunk behind the frame at the end of the buffer; false
// when the sound has no more frames (the buffer keeps that last frame).
bool Refill(const Sound& s, Voice& v) {
  int base = 0;
  if (v.bufLen > 0) {
    const int last = v.bufLen - 1;
    // Taken before idx and carried change, because SourceFrame depends on both.
    v.carriedFrame = v.SourceFrame() + (last - v.idx);
    v.buf[0] = v.buf[last * 2];
    v.buf[1] = v.buf[last * 2 + 1];
    // At high rates idx may already lie past the last frame. Keeping the difference skips the same
    // distance into the new chunk: idx 1026 with last 1024 becomes 2.
    v.idx -= last;
    v.carried = true;
    v.bufLen = 1;
    base = 1;
  }
  // The second pass is for a looping sound whose reader gave nothing: jump back and read once
  // more. If that is empty too, the voice ends instead of spinning here.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int64_t end = v.loop ? LoopEndOf(s) : -1;
    if (end > 0 && v.readFrame >= end && !JumpToLoop(s, v)) break;
    int want = kChunk;
    // Stops the read at the loop end: with the end at 1500 and 1024 frames read, only 476 are
    // asked for.
    if (end > 0) want = static_cast<int>(std::min<int64_t>(want, end - v.readFrame));
    const int n = want > 0 ? v.reader->Read(v.buf.data() + base * 2, want) : 0;
    if (n > 0) {
      v.chunkStart = v.readFrame;
      v.readFrame += n;
      v.bufLen = base + n;
      return true;
    }
    if (!v.loop || !JumpToLoop(s, v)) break;
  }
  v.ended = true;
  return false;
}

constexpr float kFracScale = 1.0f / 4294967296.0f;

// Positions advance in 32.32 fixed point, so the rate of a sound at its own
// frequency is exactly one frame per frame.
void RenderVoice(const Sound& s, Voice& v, float* __restrict out, int frames, float gain, uint64_t step) {
  int i = 0;
  while (i < frames) {
    const float* __restrict b = v.buf.data();
    const int limit = v.bufLen - 1;  // frames that have a successor
    if (v.idx < limit) {
      // Only at 44100 Hz and on a whole frame. Skipping the interpolation also leaves frac at 0,
      // so the voice stays on this path.
      if (step == (uint64_t{1} << 32) && v.frac == 0) {
        // A plain copy, sample-exact.
        const int n = std::min(frames - i, limit - v.idx);
        const float* __restrict src = b + v.idx * 2;
        float* __restrict dst = out + i * 2;
        for (int k = 0; k < n * 2; ++k) dst[k] += gain * src[k];
        i += n;
        v.idx += n;
        continue;
      }
      int idx = v.idx;
      uint32_t frac = v.frac;
      while (i < frames && idx < limit) {
        const float* f = b + idx * 2;
        const float t = static_cast<float>(frac) * kFracScale;
        out[i * 2] += gain * (f[0] + (f[2] - f[0]) * t);
        out[i * 2 + 1] += gain * (f[1] + (f[3] - f[1]) * t);
        ++i;
        // The high half of the sum is whole frames to move, the low half the new fraction; 64 bits
        // keep the carry.
        const uint64_t p = frac + step;
        idx += static_cast<int>(p >> 32);
        frac = static_cast<uint32_t>(p);
      }
      v.idx = idx;
      v.frac = frac;
      continue;
    }
    // Runs when the current frame has no successor in the buffer. Even a failed Refill moves the
    // last frame to buf[0] and rebases idx, so the fade below still finds it; ended then keeps the
    // reader from being asked again.
    if (!v.ended && Refill(s, v)) continue;
    // The last frame fades towards silence; then the voice is done.
    if (v.idx >= v.bufLen) {
      v.done = true;
      return;
    }
    const float* f = b + v.idx * 2;
    const float t = 1.0f - static_cast<float>(v.frac) * kFracScale;
    out[i * 2] += gain * f[0] * t;
    out[i * 2 + 1] += gain * f[1] * t;
    ++i;
    const uint64_t p = v.frac + step;
    v.idx += static_cast<int>(p >> 32);
    v.frac = static_cast<uint32_t>(p);
  }
}

}  // namespace

std::unique_ptr<FrameReader> SoundData::NewReader() const {
  // Voices of a decoded sound share one sample buffer, while a streamed sound opens a decoder for
  // each voice, so their positions stay independent.
  if (pcm) return std::make_unique<PcmReader>(pcm, frames);
  SoundInfo info;
  return OpenSound(bytes.data(), bytes.size(), &info);
}

float VolumeGain(int volume) {
  if (volume <= 0) return 0.0f;
  if (volume >= 255) return 1.0f;
  const double factor = State().options.oldVolumeCurve ? 10.0 : 50.0;
  // Volume 128 gives (128 / 255) ^ 2.5, about 0.18, and on the old curve ^ 0.5, about 0.71.
  return static_cast<float>(std::pow(volume / 255.0, factor / 20.0));
}

// Never destroyed: sounds held by other globals are given back at their
// exit, after function statics would already be gone.
Mixer& TheMixer() {
  static Mixer* mixer = new Mixer;
  // A kind's delete routine is registered with its table.
  [[maybe_unused]] static const bool registered = (RegisterKindDeleter(kKindSound, &DeleteSoundHandle), true);
  return *mixer;
}

std::unique_lock<std::mutex> Mixer::Lock() {
  std::unique_lock<std::mutex> lock(mu_);
  // Rendered before the caller's change, so the change applies from now on and not to time already
  // past.
  CatchUp();
  return lock;
}

std::unique_lock<std::mutex> Mixer::LockBeforeCatchUp() { return std::unique_lock<std::mutex>(mu_); }

int64_t Mixer::NowFrame() const {
  if (device_ != 0) return mixFrame_;
  if (!started_) return 0;
  return (State().clock.Micros() - baseMicros_) * kMixRate / 1'000'000;
}

void Mixer::AddStream(std::shared_ptr<MixStream> stream) {
  // A null stream is ignored, and so is one already listed, which would otherwise be mixed twice.
  if (stream && std::find(streams_.begin(), streams_.end(), stream) == streams_.end()) {
    streams_.push_back(std::move(stream));
  }
}

void Mixer::RemoveStream(const MixStream* stream) {
  streams_.erase(std::remove_if(streams_.begin(), streams_.end(), [&](const auto& p) { return p.get() == stream; }),
                 streams_.end());
}

// Needs mu_ held. With a device it does nothing, since the device's thread renders. The first call
// only sets the time base.
void Mixer::CatchUp() {
  if (device_ != 0) return;
  const int64_t now = State().clock.Micros();
  if (!started_) {
    started_ = true;
    baseMicros_ = now;
    rendered_ = 0;
  }
  // Worked out from the base each time, so rounding does not add up: 10 ms after the base it is
  // 441 frames.
  const int64_t target = (now - baseMicros_) * kMixRate / 1'000'000;
  // After a real gap of 5 seconds the target is 220500, and rendered_ jumps to 176400, so only the
  // last second is mixed. A virtual clock is exempt, so its output stays complete.
  if (!State().clock.IsVirtual() && target - rendered_ > kMaxRealGap) rendered_ = target - kMaxRealGap;
  if (scratch_.size() < kBlock * 2) scratch_.resize(kBlock * 2);
  while (rendered_ < target) {
    const int n = static_cast<int>(std::min<int64_t>(kBlock, target - rendered_));
    // Render advances mixFrame_ itself; setting it here brings it in line again after such a jump.
    mixFrame_ = rendered_;
    Render(scratch_.data(), n);
    Sink(scratch_.data(), n);
    rendered_ += n;
  }
}

void Mixer::Render(float* out, int frames) {
  std::fill(out, out + frames * 2, 0.0f);
  for (size_t i = 0; i < active_.size();) {
    Sound* s = sounds_.Get(active_[i]);
    if (!s || s->voices.empty()) {
      // The last handle takes this place and i stays put, so the moved one is visited next.
      active_[i] = active_.back();
      active_.pop_back();
      continue;
    }
    const float gain = VolumeGain(s->volume);
    // Source frames per output frame in 32.32 fixed point: 22050 Hz gives 2^31, half a frame each.
    const uint64_t step = (static_cast<uint64_t>(s->frequency) << 32) / kMixRate;
    for (auto& v : s->voices) RenderVoice(*s, *v, out, frames, gain, step);
    auto& vs = s->voices;
    const size_t before = vs.size();
    vs.erase(std::remove_if(vs.begin(), vs.end(), [](const std::unique_ptr<Voice>& v) { return v->done; }), vs.end());
    if (vs.empty() && before > 0) s->position = 0;  // a sound that ran out starts again from its beginning
    ++i;
  }
  if (music_) music_(out, frames);
  // Streams place their samples by the block's first frame, so mixFrame_ moves on only after they
  // have run.
  for (const auto& stream : streams_) stream->Render(out, frames, mixFrame_);
  mixFrame_ += frames;
}

void Mixer::Sink(const float* p, int frames) {
  // FNV-1a over pairs of samples.
  uint64_t h = hash_;
  for (int i = 0; i < frames; ++i) {
    uint64_t w;
    // One stereo frame is 8 bytes, hashed as a single word. The same frames split into other
    // blocks therefore give the same hash.
    std::memcpy(&w, p + i * 2, sizeof w);
    h ^= w;
    h *= 1099511628211ull;
  }
  hash_ = h;
  if (capturing_) captured_.insert(captured_.end(), p, p + frames * 2);
}

void Mixer::Activate(int handle) {
  // A handle listed twice would have its voices mixed, and moved on, twice in each block.
  if (std::find(active_.begin(), active_.end(), handle) == active_.end()) active_.push_back(handle);
}

void Mixer::StartVoice(Sound& s, int64_t fromFrame, bool loop) {
  if (static_cast<int>(s.voices.size()) >= s.maxVoices) {
    // At the limit the voice started longest ago gives way. It is gone even if the new one then
    // fails to open.
    auto oldest = std::min_element(s.voices.begin(), s.voices.end(),
                                   [](const auto& a, const auto& b) { return a->order < b->order; });
    s.voices.erase(oldest);
  }
  auto v = std::make_unique<Voice>();
  v->reader = s.data->NewReader();
  if (!v->reader) return;
  // When the start cannot be reached the voice begins at frame 0, and readFrame follows, so
  // reported positions stay true.
  if (fromFrame > 0 && !v->reader->Seek(fromFrame)) {
    fromFrame = 0;
    v->reader->Seek(0);
  }
  v->readFrame = std::max<int64_t>(0, fromFrame);
  // One frame more than a chunk, for the frame carried over from the previous one.
  v->buf.resize((kChunk + 1) * 2);
  v->loop = loop;
  // Decodes the first chunk at once; a sound that yields no frames gets no voice.
  if (!Refill(s, *v)) return;
  v->order = ++voiceOrder_;
  s.voices.push_back(std::move(v));
}

void Mixer::StopVoices(Sound& s) { s.voices.clear(); }

bool Mixer::Playing(const Sound& s) const { return !s.voices.empty(); }

int64_t Mixer::VoicePosition(const Sound& s) const {
  if (s.voices.empty()) return s.position;
  // Voices are appended as they start, so the front one is the oldest still playing.
  return s.voices.front()->SourceFrame();
}

void Mixer::DeviceCallback(void* self, uint8_t* stream, int len) {
  auto* m = static_cast<Mixer*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  // The length is in bytes: 8192 of them are 1024 stereo frames.
  const int frames = len / static_cast<int>(2 * sizeof(float));
  std::lock_guard<std::mutex> lock(m->mu_);
  m->Render(out, frames);
  for (int i = 0; i < frames * 2; ++i) {
    // Clamped before Sink, so the hash and the capture hold what the device gets.
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
    m->stats_.peak = std::max(m->stats_.peak, std::fabs(out[i]));
  }
  m->Sink(out, frames);
  m->stats_.frames += frames;
}

void Mixer::Start(bool wantDevice) {
  // Called before the lock is taken, because Stop takes the same mutex, which is not recursive.
  Stop();
  std::lock_guard<std::mutex> lock(mu_);
  started_ = true;
  baseMicros_ = State().clock.Micros();
  rendered_ = 0;
  mixFrame_ = 0;
  stats_ = DeviceStats();
  if (!wantDevice) return;
  QuietAlsaErrors();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SayNoDevice();
    return;
  }
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &Mixer::DeviceCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // With no changes allowed, SDL converts to the device's own format, and the callback can rely on
  // 44.1 kHz stereo floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    // No device: the mixer runs silent on the clock.
    SayNoDevice();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  stats_.open = true;
  // Devices open paused. A callback that starts now waits on mu_ until this function returns.
  SDL_PauseAudioDevice(device_, 0);
}

void Mixer::Stop() {
  uint32_t dev = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    dev = device_;
  }
  // Closing waits for a running callback, which takes the lock itself.
  if (dev != 0) {
    SDL_CloseAudioDevice(dev);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::lock_guard<std::mutex> lock(mu_);
  device_ = 0;
  stats_.open = false;
  // Sounds, streams and the capture go, but the music function, the hash and the create settings
  // stay; ResetForTests puts those back.
  sounds_.Clear();
  active_.clear();
  streams_.clear();
  started_ = false;
  capturing_ = false;
  captured_.clear();
}

void Mixer::ResetForTests() {
  Stop();
  std::lock_guard<std::mutex> lock(mu_);
  hash_ = 1469598103934665603ull;
  createMode = 0;
  ignoreLoopArea = 0;
  music_ = nullptr;
}

void Mixer::Capture(bool on) {
  // Lock renders the time owed first, so it still falls under the previous capture setting.
  auto lock = Lock();
  capturing_ = on;
  if (!on) captured_.clear();
}

std::vector<float> Mixer::TakeCaptured() {
  auto lock = Lock();
  std::vector<float> out;
  // The swap leaves the buffer empty, and capturing goes on, so successive calls give consecutive
  // stretches of the mix.
  out.swap(captured_);
  return out;
}

DeviceStats Mixer::Device() const {
  std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(mu_));
  return stats_;
}

}  // namespace narv::platform::audio

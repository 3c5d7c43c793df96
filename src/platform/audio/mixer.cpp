#include "platform/audio/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/state/state.h"

namespace narv::platform::audio {
namespace {

constexpr int kChunk = 1024;       // frames a voice decodes at a time
constexpr int kBlock = 1024;       // frames rendered at a time without a device
constexpr int64_t kMaxRealGap = kMixRate;  // a real clock never owes more than a second

int64_t LoopEndOf(const Sound& s) {
  int64_t end = s.loopEnd;
  if (s.data->frames > 0 && end > s.data->frames) end = s.data->frames;
  return end > s.loopStart ? end : -1;
}

bool JumpToLoop(const Sound& s, Voice& v) {
  int64_t start = std::max<int64_t>(0, s.loopStart);
  if (s.data->frames > 0 && start >= s.data->frames) start = 0;
  if (!v.reader->Seek(start)) return false;
  v.readFrame = start;
  v.bufLen = v.bufPos = 0;
  return true;
}

bool Refill(const Sound& s, Voice& v) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int64_t end = v.loop ? LoopEndOf(s) : -1;
    if (end > 0 && v.readFrame >= end && !JumpToLoop(s, v)) return false;
    int want = kChunk;
    if (end > 0) want = static_cast<int>(std::min<int64_t>(want, end - v.readFrame));
    const int n = want > 0 ? v.reader->Read(v.buf.data(), want) : 0;
    if (n > 0) {
      v.bufLen = n;
      v.bufPos = 0;
      return true;
    }
    if (!v.loop || !JumpToLoop(s, v)) return false;
  }
  return false;
}

inline bool Pull(const Sound& s, Voice& v, float* f, int64_t* index) {
  if (v.bufPos >= v.bufLen && !Refill(s, v)) return false;
  f[0] = v.buf[v.bufPos * 2];
  f[1] = v.buf[v.bufPos * 2 + 1];
  *index = v.readFrame;
  ++v.bufPos;
  ++v.readFrame;
  return true;
}

inline bool Advance(const Sound& s, Voice& v) {
  if (!v.haveNext) return false;
  v.cur[0] = v.nxt[0];
  v.cur[1] = v.nxt[1];
  v.curIndex = v.nxtIndex;
  v.haveNext = Pull(s, v, v.nxt, &v.nxtIndex);
  return true;
}

void RenderVoice(const Sound& s, Voice& v, float* out, int frames, float gain, double step) {
  if (!v.haveCur) {
    v.done = true;
    return;
  }
  // At the source's own rate frac stays 0, so every output frame is exactly
  // one source frame.
  int i = 0;
  for (; i < frames; ++i) {
    const float f = static_cast<float>(v.frac);
    out[i * 2] += gain * (v.cur[0] + (v.nxt[0] - v.cur[0]) * f);
    out[i * 2 + 1] += gain * (v.cur[1] + (v.nxt[1] - v.cur[1]) * f);
    v.frac += step;
    while (v.frac >= 1.0) {
      v.frac -= 1.0;
      if (!Advance(s, v)) {
        v.done = true;
        return;
      }
    }
  }
}

}  // namespace

std::unique_ptr<FrameReader> SoundData::NewReader() const {
  if (pcm) return std::make_unique<PcmReader>(pcm, frames);
  SoundInfo info;
  return OpenSound(bytes.data(), bytes.size(), &info);
}

float VolumeGain(int volume) {
  if (volume <= 0) return 0.0f;
  if (volume >= 255) return 1.0f;
  const double factor = State().options.oldVolumeCurve ? 10.0 : 50.0;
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
  CatchUp();
  return lock;
}

void Mixer::CatchUp() {
  if (device_ != 0) return;
  const int64_t now = State().clock.Micros();
  if (!started_) {
    started_ = true;
    baseMicros_ = now;
    rendered_ = 0;
  }
  const int64_t target = (now - baseMicros_) * kMixRate / 1'000'000;
  if (!State().clock.IsVirtual() && target - rendered_ > kMaxRealGap) rendered_ = target - kMaxRealGap;
  if (scratch_.size() < kBlock * 2) scratch_.resize(kBlock * 2);
  while (rendered_ < target) {
    const int n = static_cast<int>(std::min<int64_t>(kBlock, target - rendered_));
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
      active_[i] = active_.back();
      active_.pop_back();
      continue;
    }
    const float gain = VolumeGain(s->volume);
    const double step = static_cast<double>(s->frequency) / kMixRate;
    for (auto& v : s->voices) RenderVoice(*s, *v, out, frames, gain, step);
    auto& vs = s->voices;
    const size_t before = vs.size();
    vs.erase(std::remove_if(vs.begin(), vs.end(), [](const std::unique_ptr<Voice>& v) { return v->done; }), vs.end());
    if (vs.empty() && before > 0) s->position = 0;  // a sound that ran out starts again from its beginning
    ++i;
  }
  if (music_) music_(out, frames);
}

void Mixer::Sink(const float* p, int frames) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(p);
  const size_t n = static_cast<size_t>(frames) * 2 * sizeof(float);
  uint64_t h = hash_;
  for (size_t i = 0; i < n; ++i) {
    h ^= bytes[i];
    h *= 1099511628211ull;
  }
  hash_ = h;
  if (capturing_) captured_.insert(captured_.end(), p, p + frames * 2);
}

void Mixer::Activate(int handle) {
  if (std::find(active_.begin(), active_.end(), handle) == active_.end()) active_.push_back(handle);
}

void Mixer::StartVoice(Sound& s, int64_t fromFrame, bool loop) {
  if (static_cast<int>(s.voices.size()) >= s.maxVoices) {
    auto oldest = std::min_element(s.voices.begin(), s.voices.end(),
                                   [](const auto& a, const auto& b) { return a->order < b->order; });
    s.voices.erase(oldest);
  }
  auto v = std::make_unique<Voice>();
  v->reader = s.data->NewReader();
  if (!v->reader) return;
  if (fromFrame > 0 && !v->reader->Seek(fromFrame)) {
    fromFrame = 0;
    v->reader->Seek(0);
  }
  v->readFrame = std::max<int64_t>(0, fromFrame);
  v->buf.resize(kChunk * 2);
  v->loop = loop;
  v->haveCur = Pull(s, *v, v->cur, &v->curIndex);
  v->haveNext = v->haveCur && Pull(s, *v, v->nxt, &v->nxtIndex);
  if (!v->haveCur) return;
  v->order = ++voiceOrder_;
  s.voices.push_back(std::move(v));
}

void Mixer::StopVoices(Sound& s) { s.voices.clear(); }

bool Mixer::Playing(const Sound& s) const { return !s.voices.empty(); }

int64_t Mixer::VoicePosition(const Sound& s) const {
  if (s.voices.empty()) return s.position;
  return s.voices.front()->curIndex;
}

void Mixer::DeviceCallback(void* self, uint8_t* stream, int len) {
  auto* m = static_cast<Mixer*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  const int frames = len / static_cast<int>(2 * sizeof(float));
  std::lock_guard<std::mutex> lock(m->mu_);
  m->Render(out, frames);
  for (int i = 0; i < frames * 2; ++i) {
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
    m->stats_.peak = std::max(m->stats_.peak, std::fabs(out[i]));
  }
  m->Sink(out, frames);
  m->stats_.frames += frames;
}

void Mixer::Start(bool wantDevice) {
  Stop();
  std::lock_guard<std::mutex> lock(mu_);
  started_ = true;
  baseMicros_ = State().clock.Micros();
  rendered_ = 0;
  stats_ = DeviceStats();
  if (!wantDevice || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &Mixer::DeviceCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    // No device: the mixer runs silent on the clock.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  stats_.open = true;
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
  sounds_.Clear();
  active_.clear();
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
  auto lock = Lock();
  capturing_ = on;
  if (!on) captured_.clear();
}

std::vector<float> Mixer::TakeCaptured() {
  auto lock = Lock();
  std::vector<float> out;
  out.swap(captured_);
  return out;
}

DeviceStats Mixer::Device() const {
  std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(mu_));
  return stats_;
}

}  // namespace narv::platform::audio

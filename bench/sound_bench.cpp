// Mixing cost: one second of audio with 32 playing voices, the music
// streamed from Ogg Vorbis and WAV, the effects decoded whole, some played
// at other rates so the resampler runs. Goal: under 10 ms of one core.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "fixture/sound_writer.h"
#include "platform/dx.h"
#include "platform/testing.h"

namespace {

int Load(const std::vector<uint8_t>& bytes, int mode) {
  DxSetSoundCreateMode(mode);
  DxSetSoundIgnoreLoopArea(mode == 0 ? 1 : 0);
  return DxLoadSoundFromMemory(bytes.data(), static_cast<int>(bytes.size()), 3, -1);
}

void BM_MixOneSecondOf32Voices(benchmark::State& state) {
  setenv("NARV_BACKEND", "headless", 1);
  PlatformTest_Reset();
  DxInit();
  using namespace narv::fixture;
  const auto music = OggVorbisBytes(44100, 2, SineWave(44100, 2, 44100 * 4, 220), {"LOOPSTART=44100"});
  WavLayout ambience;
  ambience.channels = 2;
  ambience.samples = SineWave(44100, 2, 44100 * 3, 330);
  WavLayout effect;
  effect.samples = SineWave(22050, 1, 22050, 880);
  effect.rate = 22050;
  const auto ambienceBytes = WavBytes(ambience);
  const auto effectBytes = WavBytes(effect);

  std::vector<int> voices;
  voices.push_back(Load(music, 2));
  voices.push_back(Load(ambienceBytes, 2));
  const int fx = Load(effectBytes, 0);
  for (int i = 0; i < 30; ++i) {
    const int h = DxDuplicateSound(fx);
    // A third play at the file's rate, the others resampled.
    DxSetSoundFrequency(i % 3 == 0 ? 44100 : 22050 + i * 700, h);
    voices.push_back(h);
  }
  for (int h : voices) {
    DxSetSoundVolume(200, h);
    DxPlaySound(h, kDxPlayLoop, 1);
  }
  for (auto _ : state) {
    PlatformTest_AdvanceClock(1000);
    benchmark::DoNotOptimize(PlatformTest_AudioHash());  // renders the second
  }
  state.counters["voices"] = static_cast<double>(voices.size());
  PlatformTest_Reset();
}
BENCHMARK(BM_MixOneSecondOf32Voices)->Unit(benchmark::kMillisecond);

}  // namespace

// The mixer and the sound operations, heard through the headless sink on
// the virtual clock: every mixed frame can be captured and compared.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "fixture/sound_writer.h"
#include "platform/audio/sound_source.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace {

using narv::fixture::WavBytes;
using narv::fixture::WavLayout;

// A mono ramp whose sample i is distinct for every i below 20000: a frame of
// the mixed stream names the source frame it came from.
std::vector<float> Ramp(int frames) {
  // Dividing by 32768, the 16-bit full scale, makes sample i carry the integer i. The wrap at
  // 20000 keeps the ramp below full scale: the largest value is 19999 / 32768, about 0.61.
  std::vector<float> s(frames);
  for (int i = 0; i < frames; ++i) s[i] = (i % 20000) / 32768.0f;
  return s;
}

// Undoes Ramp's scaling, with rounding to absorb float error. The answer names a source frame only
// while one voice plays at full volume and no interpolation blends neighbours.
int FrameOf(float v) { return static_cast<int>(std::lround(v * 32768.0f)); }

// Mode 0 loads the sound whole and mode 2 streams it. Both settings are made on each call, so a
// load never inherits those of the one before. Several tests pass a temporary, even in mode 2, so
// playback must not depend on `bytes` outliving this call.
int Load(const std::vector<uint8_t>& bytes, int mode = 0, int ignoreLoop = 1) {
  DxSetSoundCreateMode(mode);
  DxSetSoundIgnoreLoopArea(ignoreLoop);
  return DxLoadSoundFromMemory(bytes.data(), static_cast<int>(bytes.size()), 3, -1);
}

// Mixes `frames` frames of 44.1 kHz audio on the virtual clock and answers
// the left channel.
std::vector<float> MixLeft(int frames) {
  PlatformTest_CaptureAudio(true);
  // Throws away frames captured earlier, so the answer starts with the next frame mixed.
  PlatformTest_TakeCapturedAudio();
  // Whole milliseconds, at least `frames` frames (exactly that many for
  // multiples of 441).
  PlatformTest_AdvanceClock(static_cast<int>((static_cast<int64_t>(frames) * 1000 + 44099) / 44100));
  // A request for 100 frames advances (100000 + 44099) / 44100 = 3 ms, about 132 frames. The
  // surplus is cut from the answer but has still been played, so a test that continues from an
  // exact position must ask for a multiple of 441.
  std::vector<float> all = PlatformTest_TakeCapturedAudio();
  std::vector<float> left;
  // The capture is interleaved stereo, so every second value is the left channel. Testing i + 1
  // also covers an empty capture, and the result is shorter than `frames` if too little was mixed.
  for (size_t i = 0; i + 1 < all.size() && static_cast<int>(left.size()) < frames; i += 2) left.push_back(all[i]);
  return left;
}

class Sound : public narv::test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_EQ(DxInit(), 0);
  }
};

TEST_F(Sound, WavLayoutsDecodeToTheirSamples) {
  struct Case {
    int bits;
    bool isFloat;
    int channels;
    // Follows the step of each format: 1/128 for 8 bits, 1/32768 for 16 and about 1.2e-7 for 24.
    // Float samples must come back exactly.
    float tolerance;
  } cases[] = {
      {8, false, 1, 1.0f / 100}, {16, false, 1, 1.0f / 30000}, {16, false, 2, 1.0f / 30000},
      {24, false, 1, 1e-6f},     {32, false, 2, 1e-6f},         {32, true, 1, 0},
      {64, true, 2, 0},
  };
  for (const auto& c : cases) {
    WavLayout layout;
    layout.bits = c.bits;
    layout.isFloat = c.isFloat;
    layout.channels = c.channels;
    layout.samples = narv::fixture::SineWave(44100, c.channels, 2000, 441.0);
    const auto bytes = WavBytes(layout);
    narv::platform::audio::SoundInfo info;
    auto reader = narv::platform::audio::OpenWav(bytes.data(), bytes.size(), &info);
    ASSERT_TRUE(reader) << c.bits;
    EXPECT_EQ(info.rate, 44100);
    EXPECT_EQ(info.frames, 2000);
    // The reader answers stereo whatever the file holds, so 2000 frames need 4000 floats and a
    // mono sample is expected in both channels.
    std::vector<float> out(4000);
    ASSERT_EQ(reader->Read(out.data(), 2000), 2000);
    // The wave repeats every 100 frames; a stride of 37 shares no factor with that, so the checked
    // frames fall on different phases.
    for (int i = 0; i < 2000; i += 37) {
      const float l = layout.samples[i * c.channels];
      const float r = c.channels == 2 ? layout.samples[i * 2 + 1] : l;
      EXPECT_NEAR(out[i * 2], l, c.tolerance) << c.bits << " frame " << i;
      EXPECT_NEAR(out[i * 2 + 1], r, c.tolerance) << c.bits << " frame " << i;
    }
  }
}

TEST_F(Sound, BytesThatAreNoSoundAreRefused) {
  WavLayout good;
  good.samples = Ramp(100);
  auto wav = WavBytes(good);
  // The header is 44 bytes long: 30 bytes end inside the format chunk, and 36 end just before the
  // data chunk's own header.
  const std::vector<uint8_t> truncated(wav.begin(), wav.begin() + 30);
  const std::vector<uint8_t> noData(wav.begin(), wav.begin() + 36);
  std::vector<uint8_t> badBits = wav;
  badBits[34] = 12;  // 12-bit PCM
  const std::vector<uint8_t> midi = narv::fixture::MidiFileBytes(480, {});
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'};
  // Starts with a true Ogg signature and names vorbis but has no usable stream, so recognising the
  // format is not enough to accept it.
  const std::vector<uint8_t> fakeOgg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 1, 'v', 'o', 'r', 'b', 'i', 's'};
  for (const std::vector<uint8_t>* bytes : std::initializer_list<const std::vector<uint8_t>*>{&truncated, &noData, &badBits, &midi, &text, &fakeOgg}) {
    EXPECT_EQ(Load(*bytes), -1);
    // A streamed sound has to be refused at load too, not later when it is first played.
    EXPECT_EQ(Load(*bytes, 2), -1);
  }
  EXPECT_EQ(DxLoadSoundFromMemory(nullptr, 10), -1);
  EXPECT_EQ(DxGetSoundHandleCount(), 0);
}

TEST_F(Sound, MuLawWavIsDecodedAndALyingLengthIsHarmless) {
  WavLayout layout{.bits = 8, .samples = std::vector<float>(100, 0.0f)};
  auto wav = WavBytes(layout);
  wav[20] = 7;  // mu-law
  // The samples begin right after the 44-byte header. Mu-law 0x80 decodes to 32124, and 32124 /
  // 32768 is the 0.98 expected below.
  for (size_t i = 44; i < 144; ++i) wav[i] = 0x80;  // the largest positive value
  const int h = Load(wav);
  ASSERT_GT(h, 0);
  EXPECT_EQ(DxGetSoundLength(h), 100 * 1000 / 44100);
  DxPlaySound(h, kDxPlayOnce, 1);
  EXPECT_NEAR(MixLeft(50)[10], 0.98f, 0.01f);
  // A data chunk that claims gigabytes it does not hold.
  wav[40] = wav[41] = wav[42] = 0xC0;
  // The size field is little-endian, so it now reads 0x7FC0C0C0, about 2.1 GB, while 100 bytes of
  // samples follow.
  wav[43] = 0x7F;
  EXPECT_GT(Load(wav), 0) << "what is there is decoded";
}

TEST_F(Sound, InvalidHandlesAnswerMinusOne) {
  const int h = Load(WavBytes(WavLayout{.samples = Ramp(100)}));
  ASSERT_GT(h, 0);
  ASSERT_EQ(DxDeleteHandle(h), 0);
  // Zero, a negative number and a handle that was valid until its deletion must all be refused
  // alike.
  for (int bad : {0, -1, h}) {
    EXPECT_EQ(DxPlaySound(bad, kDxPlayOnce, 1), -1);
    EXPECT_EQ(DxStopSound(bad), -1);
    EXPECT_EQ(DxIsSoundPlaying(bad), -1);
    EXPECT_EQ(DxSetSoundVolume(100, bad), -1);
    EXPECT_EQ(DxSetSoundFrequency(-1, bad), -1);
    EXPECT_EQ(DxDuplicateSound(bad), -1);
    EXPECT_EQ(DxDeleteHandle(bad), -1);
  }
}

TEST_F(Sound, AOneShotPlaysItsSamplesOnceAndEnds) {
  const auto samples = Ramp(3000);
  const int h = Load(WavBytes(WavLayout{.samples = samples}));
  ASSERT_GT(h, 0);
  EXPECT_EQ(DxGetSoundFrequency(h), 44100);
  EXPECT_EQ(DxGetSoundLength(h), 3000 * 1000 / 44100);
  ASSERT_EQ(DxPlaySound(h, kDxPlayOnce, 1), 0);
  EXPECT_EQ(DxIsSoundPlaying(h), 1);
  const auto left = MixLeft(4000);
  // The file's rate equals the mixer's and the volume is untouched, so output frame i must be
  // source frame i, with no gap at the start.
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(FrameOf(left[i]), i) << i;
  for (int i = 3000; i < 4000; ++i) ASSERT_EQ(left[i], 0.0f) << i;
  EXPECT_EQ(DxIsSoundPlaying(h), 0);
}

TEST_F(Sound, LoopsJumpSampleExactlyFromTheEndToTheStart) {
  // The smpl loop of the file, then the same loop set through the
  // operations on a file without one; whole and streamed.
  WavLayout tagged{.samples = Ramp(5000)};
  tagged.smplStart = 1000;
  tagged.smplEnd = 3000;
  const auto withSmpl = WavBytes(tagged);
  const auto plain = WavBytes(WavLayout{.samples = Ramp(5000)});
  for (int mode : {0, 2}) {
    for (bool fromFile : {true, false}) {
      const int h = fromFile ? Load(withSmpl, mode, 0) : Load(plain, mode, 0);
      ASSERT_GT(h, 0);
      if (!fromFile) {
        // The end is exclusive: frame 2999 is the last one played before the jump to 1000.
        DxSetSoundLoopStartSamples(1000, h);
        DxSetSoundLoopEndSamples(3000, h);
      }
      ASSERT_EQ(DxPlaySound(h, kDxPlayLoop, 1), 0);
      const auto left = MixLeft(7000);
      for (int i = 0; i < 7000; ++i) {
        // The first pass runs through 2999, then a 2000-frame loop repeats: output 3000 is source
        // 1000, 4999 is 2999 and 5000 is 1000 again. The 7000 frames thus cross the jump twice.
        const int want = i < 3000 ? i : 1000 + (i - 3000) % 2000;
        ASSERT_EQ(FrameOf(left[i]), want) << "mode " << mode << " file " << fromFile << " frame " << i;
      }
      // Deleted while still looping, or its voice would be added to the next round's mix.
      DxDeleteHandle(h);
    }
  }
}

TEST_F(Sound, IgnoringTheFileLoopLoopsTheWholeSound) {
  WavLayout tagged{.samples = Ramp(3000)};
  tagged.smplStart = 1000;
  tagged.smplEnd = 2000;
  const int h = Load(WavBytes(tagged), 2, 1);
  ASSERT_EQ(DxPlaySound(h, kDxPlayLoop, 1), 0);
  const auto left = MixLeft(4000);
  // Frame 2500 lies beyond the tagged end; had the tag been obeyed, source frame 1500 would be
  // heard here. Frame 3500 is 500 frames into the second pass over all 3000.
  EXPECT_EQ(FrameOf(left[2500]), 2500);
  EXPECT_EQ(FrameOf(left[3500]), 500);
}

TEST_F(Sound, OggLoopCommentsLoopTheDecodedStream) {
  const auto samples = narv::fixture::SineWave(44100, 2, 44100, 300.0);
  const auto ogg = narv::fixture::OggVorbisBytes(44100, 2, samples, {"LOOPSTART=12345", "LOOPLENGTH=20000"});
  ASSERT_FALSE(ogg.empty());
  narv::platform::audio::SoundInfo info;
  auto reader = narv::platform::audio::OpenVorbis(ogg.data(), ogg.size(), &info);
  ASSERT_TRUE(reader);
  EXPECT_EQ(info.loopStart, 12345);
  // The comments give a start and a length, so the end is 12345 + 20000.
  EXPECT_EQ(info.loopEnd, 32345);
  std::vector<float> decoded;
  int64_t frames = 0;
  // Vorbis is lossy, so the mixed stream is compared with this full decode rather than with the
  // original sine.
  ASSERT_TRUE(narv::platform::audio::DecodeWhole(*reader, &decoded, &frames));
  EXPECT_EQ(frames, 44100);

  const int h = Load(ogg, 2, 0);
  ASSERT_GT(h, 0);
  ASSERT_EQ(DxPlaySound(h, kDxPlayLoop, 1), 0);
  const auto left = MixLeft(40000);
  // A window around the first jump, which falls at 32345. Equality is exact, so the streamed path
  // must seek to the precise sample and not to a nearby packet.
  for (int i = 32300; i < 32400; ++i) {
    const int src = i < 32345 ? i : 12345 + (i - 32345);
    ASSERT_EQ(left[i], decoded[src * 2]) << i;
  }
}

TEST_F(Sound, OpusDecodesAt48kHzWithItsLoopComments) {
  const auto samples = narv::fixture::SineWave(48000, 2, 48000, 440.0);
  const auto opus = narv::fixture::OggOpusBytes(2, samples, {"LOOPSTART=4800", "LOOPLENGTH=9600"});
  ASSERT_FALSE(opus.empty());
  EXPECT_EQ(narv::platform::audio::SniffSoundFormat(opus.data(), opus.size()),
            narv::platform::audio::SoundFormat::kOpus);
  narv::platform::audio::SoundInfo info;
  auto reader = narv::platform::audio::OpenOpus(opus.data(), opus.size(), &info);
  ASSERT_TRUE(reader);
  EXPECT_EQ(info.rate, 48000);
  EXPECT_EQ(info.frames, 48000);
  EXPECT_EQ(info.loopStart, 4800);
  EXPECT_EQ(info.loopEnd, 14400);
  std::vector<float> decoded;
  int64_t frames = 0;
  ASSERT_TRUE(narv::platform::audio::DecodeWhole(*reader, &decoded, &frames));
  double error = 0;
  // Averages the left channel's absolute error over 39000 frames, leaving out both ends of the
  // sound.
  for (int i = 1000; i < 40000; ++i) error += std::fabs(decoded[i * 2] - samples[i * 2]);
  EXPECT_LT(error / 39000, 0.02) << "the decoded wave follows the encoded one";
  const int h = Load(opus, 2);
  ASSERT_GT(h, 0);
  // The handle reports the decoder's 48 kHz, not the mixer's 44.1 kHz, and its length follows:
  // 48000 frames are 1000 ms.
  EXPECT_EQ(DxGetSoundFrequency(h), 48000);
  EXPECT_EQ(DxGetSoundLength(h), 1000);
}

TEST_F(Sound, VolumeFollowsTheCurve) {
  // With a constant level any mixed frame shows the gain directly, and float samples add no
  // rounding of their own.
  const int h = Load(WavBytes(WavLayout{.bits = 32, .isFloat = true, .samples = std::vector<float>(4000, 0.5f)}));
  struct Case {
    bool oldCurve;
    int volume;
    // Gain is (volume / 255) to the power 2.5, or 0.5 on the old curve: volume 100 gives about
    // 0.096 and 0.626. Volumes outside 0 to 255 count as the nearest limit.
    double gain;
  } cases[] = {{false, 255, 1.0}, {false, 250, std::pow(250 / 255.0, 2.5)}, {false, 100, std::pow(100 / 255.0, 2.5)},
               {true, 100, std::pow(100 / 255.0, 0.5)}, {false, 0, 0.0}, {false, 300, 1.0}, {false, -5, 0.0}};
  for (const auto& c : cases) {
    // The curve is chosen before the volume is set, so the case holds whether the gain is worked
    // out then or at play.
    DxSetVolumeCurve(c.oldCurve ? 1 : 0);
    DxSetSoundVolume(c.volume, h);
    DxPlaySound(h, kDxPlayOnce, 1);
    const auto left = MixLeft(100);
    EXPECT_NEAR(left[50], 0.5 * c.gain, 1e-6) << c.volume << (c.oldCurve ? " old curve" : "");
    // Only a few milliseconds of the 4000 frames have played; a voice left running would add to
    // the next case.
    DxStopSound(h);
  }
}

TEST_F(Sound, FrequencySetsThePlaybackRate) {
  const int h = Load(WavBytes(WavLayout{.samples = Ramp(4000)}));
  ASSERT_EQ(DxSetSoundFrequency(88200, h), 0);
  EXPECT_EQ(DxGetSoundFrequency(h), 88200);
  DxPlaySound(h, kDxPlayOnce, 1);
  auto left = MixLeft(2100);
  // At twice the rate each output frame advances two source frames, so the 4000 frames are used up
  // at output 2000.
  EXPECT_EQ(FrameOf(left[1000]), 2000);
  EXPECT_EQ(left[2050], 0.0f) << "twice the rate ends in half the time";
  // Half the rate interpolates between neighbouring frames.
  DxSetSoundFrequency(22050, h);
  DxPlaySound(h, kDxPlayOnce, 1);
  left = MixLeft(10);
  // Output frame 3 sits at source position 1.5, midway between ramp values 1 and 2.
  EXPECT_NEAR(left[3] * 32768.0f, 1.5f, 1e-3);
  // A rate of -1 returns the sound to the rate of its file.
  DxSetSoundFrequency(-1, h);
  EXPECT_EQ(DxGetSoundFrequency(h), 44100);
}

TEST_F(Sound, StopKeepsThePositionForAContinuingPlay) {
  const int h = Load(WavBytes(WavLayout{.samples = Ramp(20000)}), 2);
  DxPlaySound(h, kDxPlayLoop, 1);
  // A multiple of 441, so exactly 100 ms and 4410 frames are played with no surplus.
  MixLeft(4410);
  DxStopSound(h);
  EXPECT_EQ(DxIsSoundPlaying(h), 0);
  EXPECT_NEAR(static_cast<double>(DxGetSoundPosition(h)), 100, 1);
  // The last argument 0 continues from the kept position, where 1 starts from the beginning.
  DxPlaySound(h, kDxPlayLoop, 0);
  auto left = MixLeft(10);
  EXPECT_EQ(FrameOf(left[0]), 4410);
  // A set position starts the next continuing play there.
  DxStopSound(h);
  DxSetSoundPosition(200, h);
  DxPlaySound(h, kDxPlayLoop, 0);
  left = MixLeft(10);
  // Positions are in milliseconds: 200 ms at 44.1 kHz is frame 8820.
  EXPECT_EQ(FrameOf(left[0]), 8820);
}

TEST_F(Sound, OneShotsOverlapUpToTheirVoicesAndDuplicatesShareTheData) {
  const int h = Load(WavBytes(WavLayout{.bits = 32, .isFloat = true, .samples = std::vector<float>(44100, 0.1f)}));
  for (int i = 0; i < 4; ++i) DxPlaySound(h, kDxPlayOnce, 1);
  auto left = MixLeft(100);
  EXPECT_NEAR(left[50], 0.3f, 1e-6) << "three voices; the fourth play restarts the oldest";
  // Has to silence all three voices of the handle, or they would be heard in the duplicate's mix
  // below.
  DxStopSound(h);
  const int dup = DxDuplicateSound(h);
  ASSERT_GT(dup, 0);
  EXPECT_NE(dup, h);
  // Muted after the duplication, so the level heard from the duplicate proves that the volume is
  // not shared.
  DxSetSoundVolume(0, h);
  DxPlaySound(dup, kDxPlayOnce, 1);
  DxPlaySound(dup, kDxPlayOnce, 1);
  left = MixLeft(100);
  EXPECT_NEAR(left[50], 0.1f, 1e-6) << "a duplicate has one voice and its own volume";
  DxDeleteHandle(h);
  EXPECT_EQ(DxIsSoundPlaying(dup), 1) << "the shared data outlives the first handle";
  EXPECT_EQ(DxDeleteAllSounds(), 0);
  EXPECT_EQ(DxGetSoundHandleCount(), 0);
  EXPECT_EQ(DxIsSoundPlaying(dup), -1);
}

TEST_F(Sound, TheSameSequenceMixesTheSameHash) {
  const auto bytes = narv::fixture::OggVorbisBytes(22050, 1, narv::fixture::SineWave(22050, 1, 22050, 500), {});
  uint64_t hashes[2];
  for (auto& hash : hashes) {
    // Each pass starts from a fresh platform, so the hash covers only its own sequence.
    PlatformTest_Reset();
    ASSERT_EQ(DxInit(), 0);
    const int h = Load(bytes, 2);
    DxSetSoundVolume(180, h);
    DxPlaySound(h, kDxPlayLoop, 1);
    PlatformTest_AdvanceClock(300);
    // The rate changes in mid-play, at 300 ms. With a 22050 Hz source that loops within the two
    // seconds, the hash takes in resampling, looping and the change itself.
    DxSetSoundFrequency(30000, h);
    PlatformTest_AdvanceClock(1700);
    hash = PlatformTest_AudioHash();
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(SoundDevice, TheSdlDeviceIsHandedTheMixedSamples) {
  // Set before the reset and DxInit so that they start under these drivers, which need neither a
  // screen nor a sound card.
  setenv("NARV_BACKEND", "sdl", 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  PlatformTest_Reset();
  ASSERT_EQ(DxInit(), 0);
  const PlatformAudioDevice opened = PlatformTest_AudioDevice();
  if (opened.open) {
    const auto bytes = WavBytes(WavLayout{.bits = 32, .isFloat = true, .samples = std::vector<float>(44100, 0.25f)});
    const int h = Load(bytes);
    DxPlaySound(h, kDxPlayLoop, 1);
    PlatformAudioDevice d;
    // The device takes samples in real time, not on the virtual clock, so the test polls for up to
    // 100 times 20 ms until something non-zero has arrived.
    for (int i = 0; i < 100 && (d = PlatformTest_AudioDevice()).peak == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(d.frames, 0);
    // The source is a constant 0.25 at full volume, so any other peak means the samples were
    // altered on the way.
    EXPECT_FLOAT_EQ(d.peak, 0.25f);
  }
  PlatformTest_Reset();
  // Tests after this one in the same process expect the headless backend; the second reset comes
  // after the variable is back.
  setenv("NARV_BACKEND", "headless", 1);
  PlatformTest_Reset();
  // GTEST_SKIP returns from the test, so it has to wait until the backend is restored.
  if (!opened.open) GTEST_SKIP() << "no SDL audio driver could open a device";
}

}  // namespace

// The sequencer with a real General MIDI soundfont: songs play through the
// synth inside the mixer and their positions follow the virtual clock.
#include "platform/audio/midi_sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "fixture/sound_writer.h"
#include "platform/audio/midi_song.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace {

namespace midi = narv::platform::audio::midi;
using narv::fixture::MidiEvent;
using narv::fixture::MidiFileBytes;

// The measures below were tuned on TimGM6mb's instruments: it goes first.
std::string RealSoundfont() {
  for (const char* p : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                        "/usr/share/sounds/sf2/default-GM.sf2"}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

// A piano note held through a song of `quarters` quarter notes at 120 beats a
// minute (500 ms each), with a controller-111 mark after `markQuarters`
// when that is not negative.
std::vector<uint8_t> HeldNote(int quarters, int markQuarters = -1) {
  std::vector<MidiEvent> ev = {{0, {0xC0, 0}}, {0, {0x90, 60, 110}}};
  uint32_t at = 0;
  if (markQuarters >= 0) {
    ev.push_back({static_cast<uint32_t>(markQuarters * 480), {0xB0, 111, 0}});
    at = markQuarters * 480;
  }
  ev.push_back({static_cast<uint32_t>(quarters * 480) - at, {0x80, 60, 0}});
  return MidiFileBytes(480, ev);
}

double Rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += double(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / s.size());
}

class Sequencer : public narv::test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    font_ = RealSoundfont();
    if (font_.empty()) GTEST_SKIP() << "no General MIDI soundfont installed (fluid-soundfont-gm)";
    ASSERT_EQ(DxInit(), 0);
    midi::SetSoundfont(font_);
    midi::Open();
  }
  void TearDown() override {
    midi::Close();
    PlatformTest::TearDown();
  }
  int Position() { return midi::GetStatus().positionMs; }
  std::string font_;
};

TEST_F(Sequencer, APlayingSongAdvancesWithTheClockAndLoops) {
  const auto song = HeldNote(8);  // 4 seconds
  ASSERT_TRUE(midi::AddSong(1, song.data(), song.size()));
  midi::SetMasterVolume(-12);
  ASSERT_TRUE(midi::Play(1, 0, 0));
  EXPECT_EQ(midi::GetStatus().state, midi::kPlaying);
  PlatformTest_AdvanceClock(1000);
  EXPECT_NEAR(Position(), 1000, 2);
  midi::SetTempo(1.5f);
  PlatformTest_AdvanceClock(1000);
  EXPECT_NEAR(Position(), 2500, 3) << "tempo scales the song's time";
  midi::Pause();
  PlatformTest_AdvanceClock(500);
  EXPECT_NEAR(Position(), 2500, 3) << "a paused song keeps its place";
  EXPECT_EQ(midi::GetStatus().state, midi::kPaused);
  midi::Restart();
  PlatformTest_AdvanceClock(1500);
  EXPECT_NEAR(Position(), 750, 3) << "the end at 4000 goes round to the start";
  midi::SetTempo(1.0f);
  ASSERT_TRUE(midi::Play(1, 3000, 0));
  EXPECT_EQ(Position(), 3000) << "a play starts at its position";
  midi::Stop();
  EXPECT_EQ(midi::GetStatus().state, midi::kStopped);
}

TEST_F(Sequencer, TheControllerMarkIsTheLoopStart) {
  const auto song = HeldNote(4, 2);  // 2 seconds, mark at 1 second
  ASSERT_TRUE(midi::AddSong(3, song.data(), song.size()));
  ASSERT_TRUE(midi::Play(3, 0, 0));
  PlatformTest_AdvanceClock(2500);
  EXPECT_NEAR(Position(), 1500, 3);
}

// A square-wave lead held for four seconds: a steady level and a clear pitch.
std::vector<uint8_t> SquareLead(uint8_t channel, uint8_t key, uint8_t program = 80) {
  return MidiFileBytes(480, {{0, {uint8_t(0xC0 | channel), program}},
                             {0, {uint8_t(0x90 | channel), key, 110}},
                             {3840, {uint8_t(0x80 | channel), key, 0}}});
}

// The period in frames of a steady tone: the first lag at which the left
// channel matches itself again.
int Period(const std::vector<float>& stereo) {
  std::vector<double> x;
  for (size_t i = 0; i < stereo.size(); i += 2) x.push_back(stereo[i]);
  const size_t n = std::min<size_t>(x.size() / 2, 8192);
  auto corr = [&](size_t lag) {
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += x[i] * x[i + lag];
    return s;
  };
  const double zero = corr(0);
  for (size_t lag = 20; lag < n; ++lag) {
    if (corr(lag) > 0.9 * zero && corr(lag) >= corr(lag - 1) && corr(lag) >= corr(lag + 1)) return static_cast<int>(lag);
  }
  return 0;
}

std::vector<float> Listen(int ms) {
  PlatformTest_CaptureAudio(true);
  PlatformTest_TakeCapturedAudio();
  PlatformTest_AdvanceClock(ms);
  return PlatformTest_TakeCapturedAudio();
}

TEST_F(Sequencer, TheMasterVolumeScalesTheSynthAndMutesAtMinus127) {
  const auto song = SquareLead(0, 60, 16);  // a drawbar organ holds a steady level
  ASSERT_TRUE(midi::AddSong(1, song.data(), song.size()));
  midi::SetMasterVolume(-12);
  ASSERT_TRUE(midi::Play(1, 0, 0));
  Listen(300);
  const double before = Rms(Listen(100));
  midi::SetMasterVolume(-76);
  const double quiet = Rms(Listen(100));
  midi::SetMasterVolume(-12);
  const double loud = (before + Rms(Listen(100))) / 2;
  midi::SetMasterVolume(-127);
  const double muted = Rms(Listen(200));
  ASSERT_GT(loud, 1e-3) << "the note is heard";
  EXPECT_NEAR(quiet / loud, midi::MasterGain(-76) / midi::MasterGain(-12), 0.02);
  EXPECT_EQ(muted, 0.0);
}

// The game's volume 0 % reaches the player as -125 on the current volume
// curve and as -69 on the old one: both are silence, so a fade-out ends
// without a click. Its 100 % (-12, -6) and everything louder keep 0.2 dB a
// step; in between the gain falls without a step.
TEST(MidiMasterVolume, SilentAtTheGamesZeroAndUnchangedFromItsFullVolumeUp) {
  struct Case {
    bool oldCurve;
    int silent, full;
  } curves[] = {{false, -125, -12}, {true, -69, -6}};
  for (const auto& c : curves) {
    SCOPED_TRACE(c.oldCurve ? "old curve" : "current curve");
    DxSetVolumeCurve(c.oldCurve);
    for (int m : {-200, -127, c.silent - 1, c.silent}) EXPECT_EQ(midi::MasterGain(m), 0.0f) << m;
    for (int m : {c.full, c.full + 1, 0, 20}) EXPECT_NEAR(midi::MasterGain(m), std::pow(10.0, m / 100.0), 1e-6) << m;
    for (int m = c.silent + 1; m <= c.full; ++m) {
      EXPECT_GT(midi::MasterGain(m), midi::MasterGain(m - 1)) << m;
      EXPECT_LE(midi::MasterGain(m), std::pow(10.0, m / 100.0) + 1e-6) << m;
    }
  }
  DxSetVolumeCurve(0);
}

TEST_F(Sequencer, KeyShiftTransposesAllButTheDrums) {
  auto period = [&](uint8_t channel, uint8_t key, int shift) {
    const auto song = SquareLead(channel, key, 16);
    midi::AddSong(9, song.data(), song.size());
    midi::SetMasterVolume(0);
    midi::Play(9, 0, shift);
    Listen(200);
    const int n = Period(Listen(500));
    midi::Stop();
    return n;
  };
  // A drum is heard right after its hit, before its reverb.
  auto drum = [&](int shift) {
    const auto song = MidiFileBytes(480, {{0, {0x99, 38, 120}}, {480, {0x89, 38, 0}}});
    midi::AddSong(8, song.data(), song.size());
    midi::SetMasterVolume(0);
    midi::Play(8, 0, shift);
    const double level = Rms(Listen(60));
    midi::Stop();
    Listen(2000);
    return level;
  };
  const int low = period(0, 48, 0), middle = period(0, 60, 0);
  ASSERT_GT(middle, 0);
  EXPECT_NEAR(double(low) / middle, 2.0, 0.04) << "an octave apart";
  EXPECT_NEAR(period(0, 60, -12), low, low * 0.01) << "an octave down sounds as the note below";
  EXPECT_NEAR(period(0, 48, 12), middle, middle * 0.01) << "an octave up";
  const double snare = drum(0);
  ASSERT_GT(snare, 1e-3);
  EXPECT_NEAR(drum(-12), snare, snare * 0.15) << "the drum channel is not shifted";
}

TEST(MidiSong, TimesComeFromTheTempoMapAndDamagedFilesAreRefused) {
  narv::platform::audio::MidiSong song;
  // Time-code division: 25 frames of 40 ticks, so a tick is a millisecond.
  auto smpte = MidiFileBytes(480, {{0, {0x90, 60, 100}}, {750, {0x80, 60, 0}}});
  smpte[12] = static_cast<uint8_t>(-25);
  smpte[13] = 40;
  ASSERT_TRUE(narv::platform::audio::ParseMidiSong(smpte.data(), smpte.size(), &song));
  EXPECT_DOUBLE_EQ(song.lengthMs, 750);
  // Running status and a tempo change half way.
  const auto running = MidiFileBytes(
      96, {{0, {0x90, 60, 100}}, {96, {62, 100}}, {0, {0xFF, 0x51, 3, 0x03, 0xD0, 0x90}}, {96, {64, 100}}});
  ASSERT_TRUE(narv::platform::audio::ParseMidiSong(running.data(), running.size(), &song));
  ASSERT_EQ(song.events.size(), 3u);
  EXPECT_EQ(song.events[1].d1, 62);
  EXPECT_DOUBLE_EQ(song.events[2].ms, 500 + 250);

  const auto good = MidiFileBytes(480, {{0, {0x90, 60, 100}}});
  struct Case {
    size_t keep;
    const char* why;
  } cut[] = {{4, "no header"}, {13, "a short header"}, {14, "no track"}};
  for (const auto& c : cut) {
    EXPECT_FALSE(narv::platform::audio::ParseMidiSong(good.data(), c.keep, &song)) << c.why;
  }
  auto zeroDivision = good;
  zeroDivision[12] = zeroDivision[13] = 0;
  EXPECT_FALSE(narv::platform::audio::ParseMidiSong(zeroDivision.data(), zeroDivision.size(), &song));
  auto longTrack = good;
  longTrack[21] = 0x7F;  // the track claims more bytes than the file has
  EXPECT_TRUE(narv::platform::audio::ParseMidiSong(longTrack.data(), longTrack.size(), &song))
      << "a cut track keeps what it has";
  EXPECT_EQ(song.events.size(), 1u);
}

}  // namespace

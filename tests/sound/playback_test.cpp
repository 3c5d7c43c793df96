// Background music and sounds: loading, cross-fades, stops, tempo and loop
// points, heard through the headless mixer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "data/basic_data.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "sound/sound_test_support.h"

namespace narv::test {
namespace {

constexpr float kFull = 0.5f;  // the level written into the steady test files

// The steady files hold kFull, so dividing the mixed level by it leaves the gain, which
// VolumeOfGain turns into a volume from 0 to 255. With the settings made in SetUp, list volume 100
// reads as 250.
int LeftVolume(const std::array<float, 2>& lv) { return VolumeOfGain(lv[0] / kFull); }
int RightVolume(const std::array<float, 2>& lv) { return VolumeOfGain(lv[1] / kFull); }

// Each file sounds on one channel only, so both sides of a cross-fade can be read from a single
// mixed frame: the old music on one side, the new on the other.
class Playback : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    WriteData("left.wav", SteadyWav(kFull, 0));
    WriteData("right.wav", SteadyWav(0, kFull));
    // The volume and tempo test takes its expected numbers from BGM row 2 (volume 50, tempo 150)
    // and from the BGS row's volume 1.
    SetLists({{"left.wav", {0, 100, 0, 0}}, {"right.wav", {0, 100, 0, 0}}, {"left.wav", {0, 50, 150, 0}}},
             {{"right.wav", {0, 1, 0, 0}}}, {});
  }
};

TEST_F(Playback, ASwitchCrossFadesFrameByFrame) {
  // The arguments are the kind, the entry, the fade in frames, the start position in milliseconds
  // and an option, which the music tests leave at -1.
  g_SoundManager.Play(kSoundBgm, 0, 0, 0, -1);
  g_SoundManager.UpdateFades();
  EXPECT_EQ(LeftVolume(Level()), 0) << "a fade of 0 starts silent";
  g_SoundManager.UpdateFades();
  EXPECT_EQ(LeftVolume(Level()), 250);
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, 0);
  EXPECT_EQ(g_SystemState.sound.CurrentBgmName, "left.wav");

  g_SoundManager.Play(kSoundBgm, 1, 4, 0, -1);
  // A fade of n takes n + 1 steps. Fade 4 moves both volumes by 250 / 5 = 50 per update, and the
  // sixth update reaches the ends. By the same rule a fade of 0 is one step: silent at the first
  // update, full at the second.
  const int oldVolumes[] = {250, 200, 150, 100, 50, 0};
  const int newVolumes[] = {0, 50, 100, 150, 200, 250};
  for (int i = 0; i < 6; ++i) {
    g_SoundManager.UpdateFades();
    const auto lv = Level();
    EXPECT_EQ(LeftVolume(lv), oldVolumes[i]) << "update " << i;
    EXPECT_EQ(RightVolume(lv), newVolumes[i]) << "update " << i;
  }
  EXPECT_EQ(g_SoundManager.FadingBgmHandle, 0);
  EXPECT_EQ(g_SoundManager.EntryHandles[kSoundBgm][0], 0) << "the old music was given back";
  g_SoundManager.UpdateFades();
  EXPECT_EQ(g_SoundManager.BgmFadeCounter, -1);
}

TEST_F(Playback, AStopFadesOutAndAStopWithoutFadeDeletesAtOnce) {
  g_SoundManager.Play(kSoundBgm, 0, 0, 0, -1);
  g_SoundManager.UpdateFades();
  g_SoundManager.UpdateFades();
  // Entry 65535 asks for a stop. The current entry becomes -1 at once, while the sound itself is
  // still fading.
  g_SoundManager.Play(kSoundBgm, 65535, 3, 0, -1);
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, -1);
  // Fade 3 makes four steps, and fractions are cut off: 250 * 3 / 4 = 187.5 reads as 187, and 250
  // / 4 = 62.5 as 62.
  const int volumes[] = {250, 187, 125, 62, 0};
  for (int v : volumes) {
    g_SoundManager.UpdateFades();
    EXPECT_EQ(LeftVolume(Level()), v);
  }
  EXPECT_EQ(Level()[0], 0.0f);

  g_SoundManager.Play(kSoundBgm, 1, 0, 0, -1);
  // The handle is copied before the stop, because it is still needed to ask about the sound after
  // its deletion.
  const int h = g_SoundManager.BgmHandle;
  ASSERT_GT(h, 0);
  g_SoundManager.Stop(kSoundBgm);
  EXPECT_EQ(DxIsSoundPlaying(h), -1) << "an ordinary entry's sound is deleted at once";
  EXPECT_EQ(g_SoundManager.EntryHandles[kSoundBgm][1], 0);
}

// Fade lengths often come from a game's variables. A negative one switches
// as a fade of 0 does, so the new sound is heard and the old one given back;
// a huge one is held to an hour of frames and fades, from the first update on.
TEST_F(Playback, FadesOutOfRangeStillSwitchTheMusic) {
  // Both kinds get the same two rows, so one loop body can check BGM and BGS alike.
  SetLists({{"left.wav", {0, 100, 0, 0}}, {"right.wav", {0, 100, 0, 0}}},
           {{"left.wav", {0, 100, 0, 0}}, {"right.wav", {0, 100, 0, 0}}}, {});
  // 60 frames * 60 seconds * 60 minutes = 216000 frames.
  constexpr int kHour = 60 * 60 * 60;
  for (int kind : {kSoundBgm, kSoundBgs}) {
    const bool bgm = kind == kSoundBgm;
    // These are references, so each check below sees the manager's field as the calls before it
    // left it.
    const int32_t& counter = bgm ? g_SoundManager.BgmFadeCounter : g_SoundManager.BgsFadeCounter;
    const int32_t& length = bgm ? g_SoundManager.BgmFadeLength : g_SoundManager.BgsFadeLength;
    const int32_t& fading = bgm ? g_SoundManager.FadingBgmHandle : g_SoundManager.FadingBgsHandle;
    for (int fade : {-2, -30, INT32_MIN}) {
      SCOPED_TRACE(testing::Message() << (bgm ? "BGM" : "BGS") << " fade " << fade);
      g_SoundManager.Play(kind, 0, 0, 0, -1);
      g_SoundManager.UpdateFades();
      g_SoundManager.UpdateFades();
      ASSERT_EQ(LeftVolume(Level()), 250);
      g_SoundManager.Play(kind, 1, fade, 0, -1);
      g_SoundManager.UpdateFades();
      g_SoundManager.UpdateFades();
      const auto lv = Level();
      EXPECT_EQ(LeftVolume(lv), 0);
      EXPECT_EQ(RightVolume(lv), 250);
      EXPECT_EQ(fading, 0) << "the old sound was given back";
      g_SoundManager.UpdateFades();
      EXPECT_EQ(counter, -1);
      g_SoundManager.Play(kind, -1, fade, 0, -1);
      g_SoundManager.UpdateFades();
      g_SoundManager.UpdateFades();
      EXPECT_EQ(RightVolume(Level()), 0) << "a stop with such a fade is heard too";
      // One more update lets the stop's fade run out before the next round starts.
      g_SoundManager.UpdateFades();
    }

    g_SoundManager.Play(kind, 0, 0, 0, -1);
    g_SoundManager.UpdateFades();
    g_SoundManager.UpdateFades();
    g_SoundManager.Play(kind, 1, INT32_MAX, 0, -1);
    // INT32_MAX is held to 216000 before the extra step is added, so the length is 216001 and
    // cannot overflow. Three updates then bring the counter down to 215998.
    EXPECT_EQ(length, kHour + 1);
    for (int i = 0; i < 3; ++i) g_SoundManager.UpdateFades();
    const auto lv = Level();
    EXPECT_GE(LeftVolume(lv), 245) << "an hour-long fade has barely begun";
    EXPECT_EQ(RightVolume(lv), 0);
    EXPECT_EQ(counter, kHour - 2);
    // Level hears the whole mix, so the BGM has to be silent before the BGS round reads its
    // volumes.
    g_SoundManager.Stop(kind);
    g_SoundManager.UpdateFades();
    g_SoundManager.UpdateFades();
  }
}

TEST_F(Playback, TheSameEntryRestartsOnlyAtAStartPosition) {
  g_SoundManager.Play(kSoundBgm, 0, 0, 0, -1);
  const int h = g_SoundManager.BgmHandle;
  PlatformTest_AdvanceClock(1000);
  // Asking for the entry that already plays, with start 0, changes nothing: the fade length stays
  // at 1 from the first request and the position runs on at 1000 ms.
  g_SoundManager.Play(kSoundBgm, 0, 30, 0, -1);
  EXPECT_EQ(g_SoundManager.BgmFadeLength, 1) << "no new fade";
  EXPECT_NEAR(static_cast<double>(DxGetSoundPosition(h)), 1000, 2);
  // A start position other than 0 makes the same request seek, on the same handle and without
  // loading again.
  g_SoundManager.Play(kSoundBgm, 0, 0, 5000, -1);
  EXPECT_NEAR(static_cast<double>(DxGetSoundPosition(h)), 5000, 2);
  EXPECT_EQ(g_SoundManager.BgmHandle, h);
}

TEST_F(Playback, ListVolumeTempoAndTheGameWideSettings) {
  g_SystemState.sound.BgmVolumeSetting = 80;
  g_SoundManager.Play(kSoundBgm, 2, 0, 0, -1);
  // List volume 50 at setting 80 gives 50 * 80 / 100 = 40. Tempo 150 plays the 44100 Hz file at
  // 44100 * 150 / 100 = 66150.
  EXPECT_EQ(g_SoundManager.BgmVolume, 40);
  EXPECT_EQ(g_SoundManager.BgmTempo, 150);
  EXPECT_EQ(DxGetSoundFrequency(g_SoundManager.BgmHandle), 66150);
  g_SoundManager.Play(kSoundBgm, 0, 0, 0, -1);
  EXPECT_EQ(DxGetSoundFrequency(g_SoundManager.BgmHandle), 44100) << "tempo 0 keeps the sound's own rate";
  EXPECT_EQ(g_SoundManager.BgmTempo, 100);

  // List volume 1 at half the setting: a BGS keeps 1 percent, a BGM drops to 0.
  g_SystemState.sound.BgsVolumeSetting = 50;
  g_SoundManager.Play(kSoundBgs, 0, 0, 0, -1);
  EXPECT_EQ(g_SoundManager.BgsVolume, 1);
  // The list row is changed in place, before entry 1 is first played in this test.
  lists_.rows[0][1].ints[1] = 1;
  g_SystemState.sound.BgmVolumeSetting = 50;
  g_SoundManager.Play(kSoundBgm, 1, 0, 0, -1);
  EXPECT_EQ(g_SoundManager.BgmVolume, 0);

  // Up to version 210 a volume of 100 reaches the platform as 100; from 211 on it is multiplied by
  // 2.5 and arrives as 250.
  struct Case {
    int version;
    int volume;
  } cases[] = {{210, 100}, {211, 250}};
  for (const auto& c : cases) {
    g_BasicData.settings[15] = static_cast<int16_t>(c.version);
    g_SystemState.sound.BgmVolumeSetting = 100;
    // Without this stop the second round would ask for the entry already playing, which starts no
    // new fade.
    g_SoundManager.Stop(kSoundBgm);
    g_SoundManager.Play(kSoundBgm, 0, 0, 0, -1);
    g_SoundManager.UpdateFades();
    g_SoundManager.UpdateFades();
    DxSetVolumeCurve(c.version <= 210);
    DxSetVolumeCurve(0);  // read the platform volume on one curve
    EXPECT_EQ(LeftVolume(Level()), c.volume) << c.version;
  }
}

TEST_F(Playback, SoundSwitchedOffOnlyRecordsTheEntry) {
  soundMode_ = 1;
  // The list has three own rows and ten spare ones, so row 7 has no file name. Its number is
  // recorded all the same, and no sound is loaded.
  g_SoundManager.Play(kSoundBgm, 7, 0, 0, -1);
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, 7);
  EXPECT_EQ(g_SoundManager.BgmHandle, 0);
  EXPECT_EQ(DxGetSoundHandleCount(), 0);
}

// A ramp whose frame i holds i / 32768, with loop tags in a text chunk
// near the start of the file.
std::vector<uint8_t> TaggedRamp(const std::string& tags, int frames) {
  fixture::WavLayout layout;
  layout.samples.resize(frames);
  // Each frame's value tells its own number, so a captured sample shows exactly which frame was
  // played. Keep frames at 32768 or less, or the values reach full scale.
  for (int i = 0; i < frames; ++i) layout.samples[i] = i / 32768.0f;
  layout.textChunk = tags;
  return fixture::WavBytes(layout);
}

TEST_F(Playback, LoopTagsLoopTheMusicSampleExactly) {
  WriteData("tagged.wav", TaggedRamp("LOOPSTART=1000 LOOPLENGTH=2000", 6000));
  WriteData("timed.wav", TaggedRamp("LOOPSTART=1000 LOOPLENGTH=2000", 6000));
  SetLists({{"tagged.wav", {0, 100, 0, 0}}, {"timed.wav", {0, 100, 0, 100}}}, {{"tagged.wav", {0, 100, 0, 0}}}, {});
  // This is the gain of volume 250, divided out below to get the ramp's values back.
  const float gain = std::pow(250 / 255.0f, 2.5f);
  struct Case {
    int kind, entry;
    int loopStart, loopEnd;  // frames
    const char* what;
  } cases[] = {
      {kSoundBgm, 0, 1000, 3000, "the file's tags"},
      {kSoundBgs, 0, 1000, 3000, "a BGS alike"},
      {kSoundBgm, 1, 4410, 6000, "field 3 loops back to 100 ms and ignores the tags"},
  };
  for (const auto& c : cases) {
    g_SoundManager.Play(c.kind, c.entry, 0, 0, -1);
    // The two updates bring the volume to 250 without moving the clock, so the capture starts at
    // frame 0 of the sound.
    g_SoundManager.UpdateFades();
    g_SoundManager.UpdateFades();
    PlatformTest_CaptureAudio(true);
    // Taking once throws away whatever was captured earlier.
    PlatformTest_TakeCapturedAudio();
    PlatformTest_AdvanceClock(300);  // 13230 frames
    const auto s = PlatformTest_TakeCapturedAudio();
    const int span = c.loopEnd - c.loopStart;
    for (int i = 0; i < 13000; ++i) {
      // The first pass runs up to loopEnd, then the loop repeats. With the tags, frame 3000 plays
      // 1000 again and frame 5500 plays 1000 + 2500 % 2000 = 1500. With field 3, 100 ms is frame
      // 4410 and the loop runs to the file's end at 6000.
      const int want = i < c.loopEnd ? i : c.loopStart + (i - c.loopEnd) % span;
      ASSERT_EQ(std::lround(s[i * 2] / gain * 32768.0f), want) << c.what << ", frame " << i;
    }
    g_SoundManager.Stop(c.kind);
  }
}

TEST(LoopTagScan, TagsAreFoundByAByteScanOfTheFirst1000Bytes) {
  auto scan = [](const std::string& s) { return ScanLoopTags(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
  // After 995 bytes the tag's name starts inside the first 1000 bytes but its digits lie beyond
  // them; after 1000 bytes the name itself starts too late.
  const std::string pad995(995, 'x'), pad1000(1000, 'x');
  struct Case {
    std::string text;
    int start, length;
    const char* what;
  } cases[] = {
      {"..LOOPSTART=12345..LOOPLENGTH=100000..", 12345, 100000, "both tags"},
      {"LOOPLENGTH=44100", 0, 44100, "only a length"},
      {"LOOPSTART=1000", 1000, 0, "only a start"},
      {"LOOPSTART= 77", 0, 0, "a space is no digit"},
      {"LOOPSTART=12ab34", 12, 0, "a letter ends the number"},
      {"loopstart=5 LoopLength=6", 0, 0, "upper case only"},
      {pad1000 + "LOOPSTART=5", 0, 0, "a tag at byte 1000 is not found"},
      {pad995 + "LOOPSTART=5678", 5678, 0, "a tag that starts before byte 1000 reads on past it"},
      {"LOOPSTART=1 LOOPSTART=2", 2, 0, "the last tag counts"},
      {"LOOPSTART=", 0, 0, "no digits"},
      {"LOOPSTART", 0, 0, "a cut tag"},
      {"LLLOOPSTART=9", 9, 0, "a tag after other L bytes"},
  };
  for (const auto& c : cases) {
    const LoopTags t = scan(c.text);
    EXPECT_EQ(t.start, c.start) << c.what;
    EXPECT_EQ(t.length, c.length) << c.what;
  }
  // A null pointer gives no tags, even with a size that is not 0.
  EXPECT_EQ(ScanLoopTags(nullptr, 10).start, 0);
}

TEST_F(Playback, LoopPointsBelongToTheHandleAndSoundEffectsGetNone) {
  WriteData("tagged.wav", TaggedRamp("LOOPSTART=10 LOOPLENGTH=20", 100));
  SetLists({{"tagged.wav", {0, 100, 0, 0}}}, {}, {{"tagged.wav", {0, 100, 0, 0}}});
  ASSERT_TRUE(g_SoundManager.LoadEntry(kSoundBgm, 0));
  const int h = g_SoundManager.EntryHandles[kSoundBgm][0];
  // The end is stored as a frame, not as a length: 10 + 20 = 30.
  EXPECT_EQ(g_SoundManager.LoopStarts[h], 10);
  EXPECT_EQ(g_SoundManager.LoopEnds[h], 30);
  ASSERT_TRUE(g_SoundManager.LoadEntry(kSoundSe, 0));
  // count() is used here because operator[] would insert the very key whose absence is checked.
  EXPECT_EQ(g_SoundManager.LoopStarts.count(g_SoundManager.EntryHandles[kSoundSe][0]), 0u);
  ASSERT_TRUE(g_SoundManager.ReleaseEntry(kSoundBgm, 0));
  EXPECT_EQ(g_SoundManager.LoopStarts[h], 10) << "releasing leaves the points";
}

}  // namespace
}  // namespace narv::test

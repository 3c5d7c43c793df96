// Sound effects: the queue's delays, overlapping duplicates and stops by
// option.
#include <gtest/gtest.h>

#include <cmath>

#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "sound/sound_test_support.h"

namespace narv::test {
namespace {

// The level is low so that several effects can add up and still stay well below full scale.
constexpr float kLevel = 0.1f;
// The gain of volume 250, which list volume 100 gives, is about 0.95. One effect therefore adds
// about 0.095 to the mix, and Sounding divides by that.
const float kGain = std::pow(250 / 255.0f, 2.5f);

// Time passes only where a test moves the clock: Update leaves it alone, while each call of
// Sounding mixes 2 ms. The one-second beep thus outlasts many updates.
class SeQueue : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    WriteData("beep.wav", SteadyWav(kLevel, kLevel, 44100));  // one second
    WriteData("short.wav", SteadyWav(kLevel, kLevel, 441));   // 10 ms
    // Row 2 has no file name, for the test of requests that queue nothing.
    SetLists({}, {}, {{"beep.wav", {0, 100, 0, 0}}, {"short.wav", {0, 100, 0, 0}}, {"", {}}});
  }
  // How many effects sound now, from the mixed level.
  int Sounding() { return static_cast<int>(std::lround(Level(2)[0] / (kLevel * kGain))); }
  void Update() { g_SoundManager.UpdateFades(); }
};

TEST_F(SeQueue, EffectsStartAtTheNextUpdateOrAfterTheirDelay) {
  g_SoundManager.Play(kSoundSe, 0, 0, 0, 1);
  EXPECT_EQ(Sounding(), 0) << "never at the request";
  Update();
  EXPECT_EQ(Sounding(), 1);
  g_SoundManager.StopSe(-1);
  // For effects the third argument is a delay in updates, not a fade, and the last one is the
  // option under which the effect can be stopped.
  g_SoundManager.Play(kSoundSe, 0, 1, 0, 1);
  Update();
  EXPECT_EQ(Sounding(), 0) << "delay 1: not at the first update";
  Update();
  EXPECT_EQ(Sounding(), 1) << "but at the second";
}

TEST_F(SeQueue, DuplicatesOverlapAndTheOwnSoundRestarts) {
  const int before = DxGetSoundHandleCount();
  g_SoundManager.Play(kSoundSe, 0, 0, 0, 1);
  g_SoundManager.Play(kSoundSe, 0, 0, 0, 1);
  Update();
  EXPECT_EQ(Sounding(), 2) << "two duplicates";
  EXPECT_EQ(DxGetSoundHandleCount(), before + 3) << "the entry's sound and two duplicates";
  // 1100 ms is longer than the beep, but the finished duplicates are removed only by the update
  // that follows.
  PlatformTest_AdvanceClock(1100);
  Update();
  EXPECT_TRUE(g_SoundManager.SeQueueHandles.empty());
  EXPECT_EQ(DxGetSoundHandleCount(), before + 1) << "finished duplicates are deleted";

  g_SoundManager.Play(kSoundSe, 0, 0, 0, 0);
  g_SoundManager.Play(kSoundSe, 0, 0, 0, 0);
  Update();
  const int own = g_SoundManager.EntryHandles[kSoundSe][0];
  // Both requests are queued with the same handle, so the second restarts the sound instead of
  // adding to it.
  EXPECT_EQ(g_SoundManager.SeQueueHandles, (std::vector<int32_t>{own, own})) << "option 0 plays the entry's own sound";
  EXPECT_EQ(DxGetSoundHandleCount(), before + 1) << "no duplicate is made";
  PlatformTest_AdvanceClock(1100);
  Update();
  EXPECT_EQ(g_SoundManager.EntryHandles[kSoundSe][0], 0) << "a finished own sound is given back";
}

TEST_F(SeQueue, AStopItemStopsItsOptionWhenItsDelayRunsOut) {
  g_SoundManager.Play(kSoundSe, 0, 0, 0, 4);
  g_SoundManager.Play(kSoundSe, 0, 0, 0, 5);
  // Entry -1 queues a stop for option 4. With delay 30 it is still waiting after 30 updates and
  // acts at the 31st, just as delay 1 acts at the second.
  g_SoundManager.Play(kSoundSe, -1, 30, 0, 4);
  Update();
  EXPECT_EQ(Sounding(), 2);
  for (int i = 0; i < 29; ++i) Update();
  EXPECT_EQ(Sounding(), 2);
  Update();
  EXPECT_EQ(Sounding(), 1) << "option 4 stopped, option 5 plays on";

  // StopSe(0) also stops the loaded entries, but keeps them loaded.
  g_SoundManager.StopSe(-1);
  g_SoundManager.Play(kSoundSe, 0, 0, 0, 0);
  Update();
  g_SoundManager.StopSe(0);
  EXPECT_EQ(Sounding(), 0);
  EXPECT_NE(g_SoundManager.EntryHandles[kSoundSe][0], 0);
}

TEST_F(SeQueue, SwitchedOffEffectsDoNothing) {
  g_SystemState.sound.SeVolumeSetting = 0;
  g_SoundManager.Play(kSoundSe, 0, 0, 0, 1);
  EXPECT_TRUE(g_SoundManager.SeQueueHandles.empty());
  g_SystemState.sound.SeVolumeSetting = 100;
  g_SoundManager.Play(kSoundSe, 0, 0, 0, 1);
  Update();
  g_SystemState.sound.SeVolumeSetting = 0;
  // With the setting at 0 the stop request is dropped like a play request, so the beep goes on.
  g_SoundManager.Stop(kSoundSe);
  EXPECT_EQ(Sounding(), 1) << "a stop request is ignored too";
  g_SystemState.sound.SeVolumeSetting = 100;
  // This clears the beep still playing, so an empty queue below can only mean that the new request
  // was dropped.
  g_SoundManager.StopSe(-1);
  soundMode_ = 2;
  g_SoundManager.Play(kSoundSe, 0, 0, 0, 1);
  EXPECT_TRUE(g_SoundManager.SeQueueHandles.empty());
  // Sound mode 2 drops effects and mode 3 plays them, so from here on only the row decides whether
  // something is queued.
  soundMode_ = 3;
  PlaySeEntry(-1);
  PlaySeEntry(2);  // an empty file name
  EXPECT_TRUE(g_SoundManager.SeQueueHandles.empty());
  PlaySeEntry(1);
  EXPECT_EQ(g_SoundManager.SeQueueHandles.size(), 1u);
}

TEST_F(SeQueue, VolumeHasAFloorOfOnePercent) {
  lists_.rows[2][0].ints[1] = 1;
  g_SystemState.sound.SeVolumeSetting = 50;
  g_SoundManager.Play(kSoundSe, 0, 0, 0, 1);
  Update();
  // 1 * 50 / 100 would fall to 0, so it is raised to 1; times 2.5 that is 2.5, cut to 2. The level
  // is divided by kLevel alone because the gain is what is measured.
  EXPECT_EQ(VolumeOfGain(Level(2)[0] / kLevel), 2) << "1 percent at factor 2.5";
}

}  // namespace
}  // namespace narv::test

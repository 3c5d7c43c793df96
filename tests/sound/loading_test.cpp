// Loading list entries and giving them back.
#include <gtest/gtest.h>

#include "catalogue/message_catalogue.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "sound/sound_test_support.h"

namespace narv::test {
namespace {

// Checks how the sound manager loads list entries, gives them back and resets itself. SetUp writes
// a few small files and builds the BGM, BGS and SE lists that the tests address by kind and entry
// number. The tests then drive g_SoundManager and judge it by three things: the handle kept in
// EntryHandles, the texts gathered in reports_, and what DxLib says about playing sounds and open
// handles. All of them work on the one global manager and on name caches that lie outside it, so
// several steps depend on what the step before left loaded.
class Loading : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    WriteData("tone.wav", SteadyWav(0.1f, 0.1f, 4410));
    WriteData("rain.mid.ogg", SteadyWav(0.1f, 0.1f, 4410));
    // Twelve bytes that are no sound: the file exists but cannot be decoded, which takes another
    // path and another message than a file that is missing.
    WriteData("noise.bin", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // The bytes are wave data under a mixed-case MIDI ending, and the SE list loads it, while the
    // BGS list refuses rain.mid.ogg by its name although that holds wave data too.
    WriteData("hit.Mid", SteadyWav(0.1f, 0.1f, 4410));
    // The lists are BGM, BGS and SE in that order. No file is written for missing.wav, and the
    // third BGS row has an empty name.
    SetLists({{"tone.wav"}, {"noise.bin"}}, {{"tone.wav"}, {"rain.mid.ogg"}, {""}},
             {{"tone.wav"}, {"hit.Mid"}, {"missing.wav"}});
  }
};

TEST_F(Loading, EntriesLoadOnceAndFailuresAreReported) {
  // The result and the loaded flag are separate because success does not imply a handle: entry -1
  // and a spare row without a name return true and leave the handle at 0.
  struct Case {
    int kind, entry;
    bool result, loaded;
    const char* message;  // the first text of the report, or null
    const char* detail;   // a part of the second text
  } cases[] = {
      {kSoundBgm, -1, true, false, nullptr, nullptr},
      {kSoundBgm, 0, true, true, nullptr, nullptr},
      {kSoundBgs, 1, false, false, "音声ファイル読み込みエラー  BGSにMIDIが設定されています", "rain.mid.ogg"},
      {kSoundBgs, 2, false, false, "音声ファイル読み込みエラー", "2-2"},
      {kSoundSe, 1, true, true, nullptr, nullptr},
      {kSoundSe, 2, false, false, "音声ファイル読み込みエラー", "Data/missing.wav"},
      {kSoundBgm, 1, false, false, "サウンドデータを正常に読み込めませんでした", "noise.bin"},
      {kSoundBgm, 2, true, false, nullptr, nullptr},  // the first spare row
      {kSoundSe, 3, true, false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the count below belongs to this one load.
    reports_.clear();
    EXPECT_EQ(g_SoundManager.LoadEntry(c.kind, c.entry), c.result) << c.kind << "-" << c.entry;
    EXPECT_EQ(g_SoundManager.EntryHandles[c.kind][c.entry] != 0, c.loaded) << c.kind << "-" << c.entry;
    // This must be an ASSERT, since reports_[0] is read next and would be out of range on an empty
    // list.
    ASSERT_EQ(reports_.size(), c.message ? 1u : 0u) << c.kind << "-" << c.entry;
    if (c.message) {
      EXPECT_EQ(reports_[0].message, LocalizeMessage(c.message));
      EXPECT_NE(reports_[0].location.find(c.detail), std::string::npos) << reports_[0].location;
    }
  }
  // Loaded once; a sound that is no sound is reported once per entry.
  const int h = g_SoundManager.EntryHandles[kSoundBgm][0];
  // From here the entries of the table are loaded a second time. The undecodable BGM entry 1 still
  // fails but stays quiet, whereas the refused BGS entry 1 reports again.
  reports_.clear();
  EXPECT_TRUE(g_SoundManager.LoadEntry(kSoundBgm, 0));
  EXPECT_EQ(g_SoundManager.EntryHandles[kSoundBgm][0], h);
  EXPECT_FALSE(g_SoundManager.LoadEntry(kSoundBgm, 1));
  EXPECT_TRUE(reports_.empty());
  EXPECT_FALSE(g_SoundManager.LoadEntry(kSoundBgs, 1));
  EXPECT_EQ(reports_.size(), 1u) << "a missing or refused file is reported each time";
  EXPECT_EQ(g_SoundManager.BaseFrequencies[h], 44100);
}

// The modes read as two bits, 1 for effects and 2 for music, so mode 3 loads both. A load that the
// setting turns off still returns true and just leaves the handle at 0.
TEST_F(Loading, TheSoundSettingDecidesWhatLoads) {
  struct Case {
    int mode;
    bool bgm, se;
  } cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}};
  for (const auto& c : cases) {
    soundMode_ = c.mode;
    // Handles of the previous mode must go first: the effect loaded under mode 1 would otherwise
    // still be there under mode 2, where none is expected.
    g_SoundManager.ReleaseLoaded(true);
    EXPECT_TRUE(g_SoundManager.LoadEntry(kSoundBgm, 0));
    EXPECT_TRUE(g_SoundManager.LoadEntry(kSoundSe, 0));
    EXPECT_EQ(g_SoundManager.EntryHandles[kSoundBgm][0] != 0, c.bgm) << c.mode;
    EXPECT_EQ(g_SoundManager.EntryHandles[kSoundSe][0] != 0, c.se) << c.mode;
  }
  g_SoundManager.BgmMidiFlags[0] = 1;
  // The loop ended in mode 3 with entry 0 loaded. Releasing it makes the next load start afresh,
  // so the refusal comes from the MIDI flag and not from the sound setting.
  g_SoundManager.ReleaseLoaded(true);
  EXPECT_FALSE(g_SoundManager.LoadEntry(kSoundBgm, 0)) << "a MIDI entry belongs to the player";
  EXPECT_FALSE(g_SoundManager.LoadEntry(5, 0)) << "no such kind";
}

TEST_F(Loading, ReleasingGivesBackWhatIsNotInUse) {
  EXPECT_FALSE(g_SoundManager.ReleaseEntry(kSoundBgm, -1));
  EXPECT_FALSE(g_SoundManager.ReleaseEntry(kSoundBgm, 0)) << "never loaded";
  g_SoundManager.Play(kSoundBgm, 0, 0, 0, -1);
  const int bgm = g_SoundManager.BgmHandle;
  EXPECT_FALSE(g_SoundManager.ReleaseEntry(kSoundBgm, 0)) << "the current music";
  EXPECT_EQ(DxIsSoundPlaying(bgm), 1);
  g_SoundManager.ReleaseHandle(kSoundBgm, bgm);
  EXPECT_EQ(DxIsSoundPlaying(bgm), 1) << "nor through its handle";

  ASSERT_TRUE(g_SoundManager.LoadEntry(kSoundSe, 0));
  ASSERT_TRUE(g_SoundManager.LoadEntry(kSoundSe, 1));
  const int queued = g_SoundManager.EntryHandles[kSoundSe][1];
  // The three queue vectors run in parallel, one element per waiting effect, so they are filled
  // together. Filling them by hand makes the effect count as in use without playing it.
  g_SoundManager.SeQueueHandles = {queued};
  g_SoundManager.SeQueueDelays = {5};
  g_SoundManager.SeQueueOptions = {0};
  g_SoundManager.ReleaseLoaded(false);
  EXPECT_EQ(g_SoundManager.EntryHandles[kSoundBgm][0], bgm) << "playing music stays";
  EXPECT_EQ(g_SoundManager.EntryHandles[kSoundSe][0], 0) << "a silent effect goes";
  EXPECT_EQ(g_SoundManager.EntryHandles[kSoundSe][1], queued) << "a queued one stays";
  // Stopped through DxLib behind the manager's back, so the manager's record of the current music
  // is untouched and the release goes by whether the sound is playing.
  DxStopSound(bgm);
  g_SoundManager.ReleaseLoaded(false);
  EXPECT_EQ(g_SoundManager.EntryHandles[kSoundBgm][0], 0) << "a current music that is silent goes too";

  // With true the queued effect goes as well, which brings the count of open handles to 0.
  g_SoundManager.ReleaseLoaded(true);
  EXPECT_EQ(DxGetSoundHandleCount(), 0);
}

TEST_F(Loading, ResetKeepsTheLoopPointsAndTheMidiNumber) {
  // Gives the reset a loaded handle and a fade of 10 to drop; the values set below are split
  // between those that must survive and those that must return to their defaults.
  g_SoundManager.Play(kSoundBgm, 0, 10, 0, -1);
  g_SoundManager.LoopStarts[77] = 5;
  g_SoundManager.MidiListNumber = 3;
  g_SoundManager.BgmVolume = 20;
  SoundNameCache()[1]["Data/x.wav"] = 9;
  EXPECT_TRUE(g_SoundManager.Reset());
  EXPECT_EQ(g_SoundManager.BgmHandle, 0);
  EXPECT_EQ(g_SoundManager.BgmFadeCounter, -1);
  EXPECT_EQ(g_SoundManager.BgmVolume, 100);
  EXPECT_FALSE(g_SoundManager.FormatsInitialised);
  EXPECT_EQ(g_SoundManager.LoopStarts[77], 5);
  EXPECT_EQ(g_SoundManager.MidiListNumber, 3);
  EXPECT_TRUE(SoundNameCache()[1].empty());
  EXPECT_EQ(DxGetSoundHandleCount(), 0);

  lists_.missing[0] = true;
  g_SoundManager.ResizeEntryTables();
  EXPECT_EQ(g_SoundManager.BgmMidiFlags.size(), 19u) << "a missing BGM list";
  SoundNameCache()[0]["Data/y.wav"] = 4;
  // The name caches are shared and not members, so constructing even a local manager empties them
  // for the global one.
  SoundManager copy;
  EXPECT_TRUE(SoundNameCache()[0].empty()) << "every construction empties the caches";
  // Filled again because the construction above has just emptied it; the assignment that follows
  // constructs no new manager.
  SoundNameCache()[0]["Data/y.wav"] = 4;
  copy = g_SoundManager;
  EXPECT_EQ(SoundNameCache()[0].size(), 1u) << "an assignment leaves them";
}

}  // namespace
}  // namespace narv::test

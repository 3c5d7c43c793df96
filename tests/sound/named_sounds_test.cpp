// Sounds named by file: the spare rows, the name text, the cache and the
// name "INITIALIZE".
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "sound/sound_test_support.h"

namespace narv::test {
namespace {

// Plays sounds that are named by a text instead of a list entry. PrepareNamedSound reads the text,
// writes it into one of ten spare rows behind the list, loads the file through a name cache and
// returns the row, which Play can then use like a list entry. A refused text returns -1, and a
// request settled without a new row returns -10. The tests follow the row cursor in the game
// state, the rows in lists_, and the handles that rows and cache share.
class NamedSounds : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // Eleven files, one more than there are spare rows, so the ring has to wrap.
    for (int i = 0; i < 11; ++i) WriteData("t" + std::to_string(i) + ".wav", SteadyWav(0.1f, 0.1f, 4410));
    SetLists({{"t0.wav", {0, 100, 0, 0}}, {"t1.wav", {0, 100, 0, 0}}}, {{"t0.wav"}}, {{"t0.wav"}});
  }
  // Passes 0 for the fade length and the argument after it; tests that need a fade call
  // PrepareNamedSound directly.
  int Prepare(int kind, const std::string& name, int volume = 100, int tempo = 100, int start = 0) {
    return g_SoundManager.PrepareNamedSound(kind, 0, 0, volume, tempo, start, name);
  }
};

TEST_F(NamedSounds, NamesTakeTheSpareRowsInARing) {
  const int first = g_GameStateBlock.sound.SoundEntryCount[kSoundBgm];
  for (int i = 0; i < 11; ++i) {
    const int row = Prepare(kSoundBgm, "t" + std::to_string(i) + ".wav");
    // The entry count is also the number of the first spare row. The eleventh name, i = 10, lands
    // on first + 0 again.
    EXPECT_EQ(row, first + i % 10) << i;
    EXPECT_EQ(lists_.Name(kSoundBgm, row), "t" + std::to_string(i) + ".wav");
    // Adding 9 modulo 10 steps back by one without going negative: for i = 0 the row before is
    // first + 9, for i = 1 it is first + 0.
    const int before = first + (i + 9) % 10;
    EXPECT_EQ(lists_.Name(kSoundBgm, before), "") << "the row before is cleared";
    EXPECT_NE(g_SoundManager.EntryHandles[kSoundBgm][row], 0);
  }
}

TEST_F(NamedSounds, TheNameTextCarriesVolumeTempoAndExtra) {
  // The lines of a text are name, volume, tempo and extra, and a line left out keeps the value
  // passed by the caller, 100 here for volume and tempo. The order of the cases matters: a refused
  // text takes no row, so the first accepted one gets spare row 0 and each later one the next.
  struct Case {
    std::string text;
    int row;  // relative to the first spare row; -1 refused
    int volume, tempo, extra;
    const char* what;
  } cases[] = {
      {"", -1, 0, 0, 0, "empty"},
      {"\n50", -1, 0, 0, 0, "a line feed first"},
      {"a\n50", -1, 0, 0, 0, "a line feed second"},
      {"t1.wav\n50", 0, 50, 100, 0, "a volume line"},
      {"t2.wav\r\n50\r\n120\r\n7\n99", 1, 50, 120, 7, "all lines, carriage returns dropped, a fifth ignored"},
      {"t3.wav\n50\n", 2, 50, 0, 0, "an empty tempo line reads 0"},
      {"t4.wav\n -40x", 3, -40, 100, 0, "white space, a sign, digits to the first other byte"},
  };
  for (const auto& c : cases) {
    const int row = Prepare(kSoundBgs, c.text);
    const int first = g_GameStateBlock.sound.SoundEntryCount[kSoundBgs];
    EXPECT_EQ(row, c.row < 0 ? -1 : first + c.row) << c.what;
    // A refused text has no row whose fields could be read.
    if (row < 0) continue;
    EXPECT_EQ(lists_.Int(kSoundBgs, row, 1), c.volume) << c.what;
    EXPECT_EQ(lists_.Int(kSoundBgs, row, 2), c.tempo) << c.what;
    EXPECT_EQ(lists_.Int(kSoundBgs, row, 3), c.extra) << c.what;
    EXPECT_EQ(g_GameStateBlock.sound.NamedSoundVolume, c.volume) << c.what;
  }
  const int se = Prepare(kSoundSe, "t1.wav\n5\n6\n7");
  EXPECT_EQ(lists_.Int(kSoundSe, se, 3), 0) << "an SE row keeps its field 3";
}

TEST_F(NamedSounds, AFileIsReadOnceAndAMissingOneReportedOnce) {
  const int row = Prepare(kSoundBgm, "t5.wav");
  const int h = g_SoundManager.EntryHandles[kSoundBgm][row];
  // The cache is keyed by the path with its data folder, not by the bare name in the text.
  EXPECT_EQ(SoundNameCache()[0]["Data/t5.wav"], h);
  // The same name still takes a new row; what is shared is the loaded handle.
  EXPECT_EQ(Prepare(kSoundBgm, "t5.wav"), row + 1);
  EXPECT_EQ(g_SoundManager.EntryHandles[kSoundBgm][row + 1], h) << "the cached sound";
  reports_.clear();
  Prepare(kSoundBgm, "gone.wav");
  // The failure is remembered, so this second request adds no report.
  Prepare(kSoundBgm, "gone.wav");
  EXPECT_EQ(reports_.size(), 1u);
  Prepare(kSoundBgm, "gone.wav", 100, 100, 10);
  EXPECT_EQ(reports_.size(), 2u) << "a start position reads the file again";
  reports_.clear();
  Prepare(kSoundSe, "picture.png");
  ASSERT_EQ(reports_.size(), 2u) << "the image warning, then the missing file";
}

TEST_F(NamedSounds, TheCurrentMusicOnlyChangesVolumeAndTempo) {
  const int row = Prepare(kSoundBgm, "t6.wav");
  // The music must be current before its name is prepared again; otherwise the request would take
  // the next spare row.
  g_SoundManager.Play(kSoundBgm, row, 0, 0, -1);
  const int cursor = g_GameStateBlock.sound.SpareRowCursor[kSoundBgm];
  EXPECT_EQ(g_SoundManager.PrepareNamedSound(kSoundBgm, 60, 0, 40, 120, 0, "t6.wav"), -10);
  EXPECT_EQ(g_GameStateBlock.sound.SpareRowCursor[kSoundBgm], cursor);
  // The counter starts one above the fade length: 60 gives 61, and a negative length is held to 0
  // and gives 1.
  EXPECT_EQ(g_SoundManager.BgmFadeCounter, 61);
  EXPECT_EQ(g_SoundManager.BgmVolume, 40);
  EXPECT_EQ(DxGetSoundFrequency(g_SoundManager.BgmHandle), 44100 * 120 / 100);
  EXPECT_EQ(g_SystemState.sound.CurrentBgmVolume, 40);
  // Fade lengths from a game's variables are held to 0 .. one hour.
  g_SoundManager.PrepareNamedSound(kSoundBgm, INT32_MAX, 0, 40, 120, 0, "t6.wav");
  EXPECT_EQ(g_SoundManager.BgmFadeCounter, 60 * 60 * 60 + 1);
  g_SoundManager.PrepareNamedSound(kSoundBgm, -5, 0, 40, 120, 0, "t6.wav");
  EXPECT_EQ(g_SoundManager.BgmFadeCounter, 1);
}

// A sound named by file is shared by its cache entry and every row it was
// prepared for; once one of them gives it back, no row may still hold it,
// or a later release would give it back a second time.
TEST_F(NamedSounds, NoRowKeepsASoundGivenBack) {
  // Each case brings one file into two holders and gives it back by a different route; the loop
  // below then looks for rows left with a dead handle.
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"one SE file on two rows, released as unused",
       [this] {
         // Neither row is playing or queued, so the release meets the same handle twice.
         Prepare(kSoundSe, "t7.wav");
         Prepare(kSoundSe, "t7.wav");
         g_SoundManager.ReleaseLoaded(false);
       }},
      {"music and background sound of one file, the music's row released",
       [this] {
         const int bgm = Prepare(kSoundBgm, "t8.wav");
         Prepare(kSoundBgs, "t8.wav");
         // The music was prepared but not played, so it is not the current music and its release
         // is allowed.
         EXPECT_TRUE(g_SoundManager.ReleaseEntry(kSoundBgm, bgm));
       }},
      {"one BGS file on two rows, given back by handle",
       [this] {
         const int row = Prepare(kSoundBgs, "t9.wav");
         Prepare(kSoundBgs, "t9.wav");
         g_SoundManager.ReleaseHandle(kSoundBgs, g_SoundManager.EntryHandles[kSoundBgs][row]);
       }},
      {"a start position reads the file again",
       [this] {
         Prepare(kSoundBgm, "t10.wav");
         // The start position goes past the cache and loads the file anew, while the first row was
         // prepared with the earlier sound.
         Prepare(kSoundBgm, "t10.wav", 100, 100, 10);
       }},
  };
  for (const auto& c : cases) {
    // Empties rows and caches, so a failure can be traced to the case that is running.
    g_SoundManager.Reset();
    c.run();
    for (int kind = 0; kind < 3; ++kind) {
      for (const auto& [row, h] : g_SoundManager.EntryHandles[kind]) {
        if (h != 0) {
          // DxLib answers -1 for a handle that has been deleted, which makes the frequency query a
          // test of whether the sound still exists.
          EXPECT_NE(DxGetSoundFrequency(h), -1) << c.what << ": kind " << kind << " row " << row;
        }
      }
    }
  }
}

TEST_F(NamedSounds, InitializeStopsEverythingAndResets) {
  g_SoundManager.Play(kSoundBgm, 0, 0, 0, -1);
  g_SoundManager.Play(kSoundBgs, 0, 0, 0, -1);
  g_SoundManager.Play(kSoundSe, 0, 0, 0, 1);
  // The updates bring the started sounds up to an audible level, which the check below needs
  // before silence can prove anything.
  g_SoundManager.UpdateFades();
  g_SoundManager.UpdateFades();
  ASSERT_GT(Level()[0], 0.0f);
  // A value other than 0 shows that the cursor is left alone and not set back.
  g_GameStateBlock.sound.SpareRowCursor[kSoundBgm] = 3;
  EXPECT_EQ(Prepare(kSoundBgm, "INITIALIZE"), -10);
  EXPECT_EQ(Level()[0], 0.0f);
  EXPECT_EQ(DxGetSoundHandleCount(), 0);
  EXPECT_EQ(g_SoundManager.BgmHandle, 0);
  EXPECT_EQ(g_SoundManager.BgsHandle, 0);
  EXPECT_TRUE(g_SoundManager.SeQueueHandles.empty());
  EXPECT_EQ(g_SoundManager.BgmVolume, 100);
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, -1);
  EXPECT_EQ(g_GameStateBlock.sound.SpareRowCursor[kSoundBgm], 3) << "the cursors stay";
  // The name must match exactly, in case and length. Even a trailing carriage return, which is
  // dropped from ordinary texts, makes it an ordinary name here.
  for (const char* other : {"initialize", "INITIALIZE\r", "INITIALIZE\n50"}) {
    EXPECT_NE(Prepare(kSoundBgm, other), -10) << other;
  }
}

}  // namespace
}  // namespace narv::test

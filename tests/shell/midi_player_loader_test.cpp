/*
 * Checks how the MIDI player is loaded, opened, used and shut down, first through whole game runs
 * and then by calling the loader directly. The game runs read the platform's MIDI state both
 * during play and after the run, because shutting down closes the device and empties the song
 * list. NARV_SOUNDFONT decides whether loading can succeed: pointing it at a file that does not
 * exist makes the load fail. The outcome shows in three shared globals: the entry table
 * g_MidiPlayerApi, the flag g_RunSettings.midiAvailable and the player held by g_Shell.
 */
#include "shell/midi_player_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "fixture/data_file_writer.h"
#include "fixture/sound_writer.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "shell/shell_globals.h"
#include "shell_test_support.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr const char* kMissingText =
    "実行ファイルの場所に「 GuruGuruSMF4.dll 」が見つかりませんでした。\r\nMIDI再生なしで起動します。";

bool AllEntriesResolved(const MidiPlayerApi& a) {
  return a.openDevice && a.play && a.stop && a.pause && a.restart && a.setMasterTempo && a.setMasterVolume &&
         a.getPlayerStatus && a.addListFromMemory && a.deleteListItem && a.clearList && a.getSmfInformation;
}

// Not the negation of AllEntriesResolved: a table filled only in part fails both checks, so a load
// that stopped halfway would be noticed.
bool NoEntryResolved(const MidiPlayerApi& a) {
  return !a.openDevice && !a.play && !a.stop && !a.pause && !a.restart && !a.setMasterTempo && !a.setMasterVolume &&
         !a.getPlayerStatus && !a.addListFromMemory && !a.deleteListItem && !a.clearList && !a.getSmfInformation;
}

class MidiStartUp : public narv::test::ShellTest {
 protected:
  // Option byte 3 says whether the game uses MIDI and byte 6 chooses the device. Both are stored
  // as signed bytes, so -1 can be tested too.
  void WriteGame(int usesMidi, int device) {
    fixture::BasicDataFile basic;
    basic.optionBytes[20] = 1;
    basic.optionBytes[3] = static_cast<int8_t>(usesMidi);
    basic.optionBytes[6] = static_cast<int8_t>(device);
    ASSERT_TRUE(game_.Bytes("Data/BasicData/Game.dat", fixture::EncodeBasicData(basic)));
  }
  void NoSoundfont() { setenv("NARV_SOUNDFONT", (dir_.Path() / "missing.sf2").c_str(), 1); }

  // The MIDI state copied during play; after RunGame the device is closed again and would no
  // longer show what was opened.
  PlatformMidiState during_;
  void WatchPlay() {
    duringPlay_ = [this] { during_ = PlatformTest_MidiState(); };
  }
};

TEST_F(MidiStartUp, AMidiGameOpensTheDeviceItsOptionChooses) {
  // Byte 0 gives device -1 and the other values tried give -1100, so 2 and -1 act like 1: the
  // choice is zero or not zero.
  struct Case {
    int deviceByte, device;
  } cases[] = {{0, -1}, {1, -1100}, {2, -1100}, {-1, -1100}};
  for (const Case& c : cases) {
    StartCase();
    WriteGame(1, c.deviceByte);
    WatchPlay();
    const auto r = RunGame("", 1);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << r.stderrText;
    EXPECT_TRUE(during_.open) << "byte " << c.deviceByte;
    EXPECT_EQ(during_.device, c.device) << "byte " << c.deviceByte;
    EXPECT_EQ(during_.opens, 1);
    EXPECT_EQ(g_RunSettings.midiAvailable, 1);
    EXPECT_TRUE(AllEntriesResolved(g_MidiPlayerApi));
    EXPECT_NE(g_Shell.midiPlayer, nullptr);
  }
}

TEST_F(MidiStartUp, AReturnToTheTitleStopsTheMidiMusic) {
  // The stop calls are compared as a difference, so calls made before this run do not count.
  const int before = PlatformTest_MidiState().stopCalls;
  duringPlay_ = [] { g_GameStateBlock.RunState = 0; };
  const auto r = RunGame("", 5);
  EXPECT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(PlatformTest_MidiState().stopCalls, before + 1);
}

TEST_F(MidiStartUp, WithoutTheSoundfontTheBoxShowsOnceAndTheGameRunsWithoutMidi) {
  // No Game.dat is written here: the folder's own settings already ask for MIDI, or the box would
  // not show.
  NoSoundfont();
  WatchPlay();
  const auto r = RunGame("", 3);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(PlatformTest_FrameCount(), 2) << "the game plays on (a pass presents the frame drawn before it)";
  const auto box = PlatformTest_LastMessageBox();
  EXPECT_EQ(box.count, 1) << r.stderrText;
  EXPECT_EQ(box.caption, LocalizeMessage("初期化失敗"));
  EXPECT_EQ(box.text, LocalizeMessage(kMissingText));
  // If both lookups gave the error string, the comparison above would still hold; this rules that
  // out.
  EXPECT_NE(box.text, "<ERROR STRING>");
  EXPECT_EQ(box.buttons, kSvcButtonsOkCancel);
  EXPECT_EQ(g_RunSettings.midiAvailable, 0);
  EXPECT_FALSE(during_.open);
  EXPECT_EQ(during_.opens, 0);
  EXPECT_TRUE(NoEntryResolved(g_MidiPlayerApi));
}

TEST_F(MidiStartUp, AGameWithoutMidiNeverLoadsThePlayer) {
  NoSoundfont();  // a box would show if the player were looked for
  // Values 2 and -1 show that a nonzero byte is not enough to load the player, unlike the device
  // byte, where it selects -1100.
  for (int usesMidi : {0, 2, -1}) {
    WriteGame(usesMidi, 0);
    WatchPlay();
    const auto r = RunGame("", 1);
    EXPECT_EQ(r.exitCode, 0) << usesMidi;
    EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << r.stderrText;
    // The flag is cleared by a failed load, not by a game that never tries one, so 1 does not
    // prove that the entries are resolved.
    EXPECT_EQ(g_RunSettings.midiAvailable, 1) << "stays 1: " << usesMidi;
    EXPECT_EQ(during_.opens, 0) << usesMidi;
    EXPECT_TRUE(NoEntryResolved(g_MidiPlayerApi)) << usesMidi;
  }
}

TEST_F(MidiStartUp, ShutDownLeavesThePlayerListEmpty) {
  duringPlay_ = [this] {
    const auto song = fixture::MidiFileBytes(480, {{0, {0x90, 60, 100}}});
    // A failed ASSERT leaves only this lambda; the run goes on, and the song count checked after
    // it fails as well.
    ASSERT_NE(g_MidiPlayerApi.addListFromMemory, nullptr);
    g_MidiPlayerApi.addListFromMemory(song.data(), static_cast<int>(song.size()), 0, 7);
    during_ = PlatformTest_MidiState();
  };
  const auto r = RunGame("", 1);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(during_.songs, 1);
  EXPECT_EQ(PlatformTest_MidiState().songs, 0);
  EXPECT_FALSE(PlatformTest_MidiState().open);
}

// The loader alone, without the rest of the start-up.
class MidiLoader : public narv::test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The start-up does not run here, so the flag and the device it would have prepared are set by
    // hand before any load.
    g_RunSettings.midiAvailable = 1;
    ASSERT_EQ(DxInit(), 0) << "the device opens into the running platform";
  }
};

TEST_F(MidiLoader, TheLibraryLoadsOnceAndEveryLoadOpensTheDevice) {
  LoadMidiPlayer();
  ASSERT_TRUE(AllEntriesResolved(g_MidiPlayerApi));
  EXPECT_EQ(PlatformTest_MidiState().opens, 1);
  // Without a soundfont now, a second load would fail: it is not tried.
  setenv("NARV_SOUNDFONT", (dir_.Path() / "missing.sf2").c_str(), 1);
  // The device choice is read from g_BasicData at each load, so changing the byte in memory is
  // enough for the second open to use -1100.
  g_BasicData.optionBytes[6] = 1;
  LoadMidiPlayer();
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 0);
  EXPECT_EQ(PlatformTest_MidiState().opens, 2);
  EXPECT_EQ(PlatformTest_MidiState().device, -1100);
  EXPECT_EQ(g_RunSettings.midiAvailable, 1);
}

TEST_F(MidiLoader, ThePlayerIsMadeOnFirstUseAndClearsOnlyThroughItsEntry) {
  EXPECT_EQ(g_Shell.midiPlayer, nullptr);
  MidiPlayer* first = GetMidiPlayer();
  EXPECT_EQ(GetMidiPlayer(), first);
  EXPECT_EQ(g_Shell.midiPlayer.get(), first);
  first->ClearList();  // no entry resolved: nothing happens

  LoadMidiPlayer();
  // A pointer taken before the load stays valid, and the same object that did nothing above can
  // now clear the list, since ClearList goes by the entry table as it is when called.
  EXPECT_EQ(GetMidiPlayer(), first) << "the load keeps the one player";
  const auto song = fixture::MidiFileBytes(480, {{0, {0x90, 60, 100}}});
  const int size = static_cast<int>(song.size());
  ASSERT_EQ(g_MidiPlayerApi.addListFromMemory(song.data(), size, 0, 1), 0);
  ASSERT_EQ(g_MidiPlayerApi.addListFromMemory(song.data(), size, 0, 2), 0);
  EXPECT_EQ(PlatformTest_MidiState().songs, 2);
  GetMidiPlayer()->ClearList();
  EXPECT_EQ(PlatformTest_MidiState().songs, 0);
}

}  // namespace
}  // namespace narv

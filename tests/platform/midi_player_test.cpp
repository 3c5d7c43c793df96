/*
 * Exercises the MIDI player library the way a game uses it: load it with a game folder, look entry
 * points up by name, and call them through typed pointers. Which soundfont is found depends on the
 * NARV_SOUNDFONT variable and on files built in a temporary folder. Those files hold four bytes,
 * enough for loading to succeed but not for playing. Device calls work between DxInit and DxEnd,
 * and the song list goes away with the device.
 */
#include "platform/midi_player.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fixture/sound_writer.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "support/test_support.h"

namespace {

constexpr const char* kEntryNames[] = {
    "GGS4OpenDevice",      "GGS4CloseDevice",      "GGS4AddDlsW",           "GGS4AddDlsA",
    "GGS4Play",            "GGS4Stop",             "GGS4Pause",             "GGS4Restart",
    "GGS4SetMasterTempo",  "GGS4SetMasterVolume",  "GGS4SetMasterPitch",    "GGS4GetPlayerStatus",
    "GGS4AddListFromFileW", "GGS4AddListFromFileA", "GGS4AddListFromMemory", "GGS4DeleteListItem",
    "GGS4ClearList",       "GGS4EnumList",         "GGS4GetSmfInformation",
};

// The environment belongs to the whole process, so the variable is saved before each test and put
// back after it; otherwise one test's soundfont would leak into the next.
class MidiPlayerLibrary : public narv::test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    const char* v = std::getenv("NARV_SOUNDFONT");
    // Copied into a string because later setenv calls may invalidate getenv's pointer. An empty
    // optional means unset, which TearDown must tell apart from set but empty.
    saved_ = v ? std::optional<std::string>(v) : std::nullopt;
  }
  void TearDown() override {
    saved_ ? setenv("NARV_SOUNDFONT", saved_->c_str(), 1) : unsetenv("NARV_SOUNDFONT");
    PlatformTest::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // next call looks for it.
  void File(const std::filesystem::path& p) { std::ofstream(p) << "RIFF"; }
  // Repeated calls rewrite the same file and set the same path, so a second load is made under the
  // same conditions as the first.
  void* LoadWithSoundfont() {
    File(dir_.Path() / "gm.sf2");
    setenv("NARV_SOUNDFONT", (dir_.Path() / "gm.sf2").c_str(), 1);
    return SvcLoadMidiPlayer(dir_.Str().c_str());
  }
  // The cast is unchecked: Fn has to match the real signature of the named entry, and an unknown
  // name gives a null pointer that must not be called.
  template <typename Fn>
  Fn Entry(void* lib, const char* name) {
    return reinterpret_cast<Fn>(SvcMidiProc(lib, name));
  }

  narv::test::TempDir dir_;
  std::optional<std::string> saved_;
};

TEST_F(MidiPlayerLibrary, TheSoundfontDecidesWhetherTheLibraryLoads) {
  const std::filesystem::path game = dir_.Path() / "game", empty = dir_.Path() / "empty";
  std::filesystem::create_directories(game);
  // Creates both the otherwise soundfont-free folder and, inside it, a directory whose name ends
  // in .sf2.
  std::filesystem::create_directories(empty / "folder.sf2");
  File(game / "Piano.SF2");
  File(empty / "notes.txt");
  File(dir_.Path() / "chosen.sf2");
  unsetenv("NARV_SOUNDFONT");
  // Whether the machine has a system soundfont varies, so the expected result is asked for here
  // rather than fixed.
  const bool debianSoundfont = !SvcFindSoundfont(nullptr).empty();
  struct Case {
    const char* env;  // null: unset
    std::filesystem::path folder;
    bool loads;
    const char* why;
  } cases[] = {
      {"chosen.sf2", empty, true, "the named soundfont"},
      {"missing.sf2", game, false, "a named soundfont that is missing is not replaced by another"},
      {nullptr, game, true, "the game folder's soundfont, any case of the extension"},
      {"", game, true, "an empty name counts as unset"},
      {nullptr, empty, debianSoundfont, "a folder named .sf2 is no soundfont: the system's"},
      {"empty", game, false, "a folder named by the variable is no soundfont"},
  };
  for (const Case& c : cases) {
    if (c.env) {
      // An empty name stays empty; joined to the temporary folder it would name that folder and
      // test a different case.
      const std::string path = *c.env ? (dir_.Path() / c.env).string() : "";
      setenv("NARV_SOUNDFONT", path.c_str(), 1);
    } else {
      unsetenv("NARV_SOUNDFONT");
    }
    void* lib = SvcLoadMidiPlayer(c.folder.c_str());
    EXPECT_EQ(lib != nullptr, c.loads) << c.why;
  }
  unsetenv("NARV_SOUNDFONT");
  EXPECT_EQ(SvcLoadMidiPlayer(nullptr) != nullptr, debianSoundfont) << "no folder: only the system's soundfont";
}

TEST_F(MidiPlayerLibrary, SystemSoundfontsAreTakenInTheirOrder) {
  unsetenv("NARV_SOUNDFONT");
  // The second argument of SvcFindSoundfont stands in for the system's folder, so the result
  // doesn't depend on what is installed.
  const std::filesystem::path sys = dir_.Path() / "sf2", game = dir_.Path() / "game";
  std::filesystem::create_directories(sys);
  std::filesystem::create_directories(game);
  File(sys / "TimGM6mb.sf2");
  EXPECT_EQ(SvcFindSoundfont(game.c_str(), sys.c_str()), (sys / "TimGM6mb.sf2").string()) << "the only one there";
  File(sys / "FluidR3_GM.sf2");
  EXPECT_EQ(SvcFindSoundfont(game.c_str(), sys.c_str()), (sys / "FluidR3_GM.sf2").string());
  // The target is relative, so it resolves inside the folder that holds the link.
  std::filesystem::create_symlink("TimGM6mb.sf2", sys / "default-GM.sf2");
  EXPECT_EQ(SvcFindSoundfont(game.c_str(), sys.c_str()), (sys / "default-GM.sf2").string())
      << "the alternatives link names the system's choice";
  File(game / "own.sf2");
  EXPECT_EQ(SvcFindSoundfont(game.c_str(), sys.c_str()), (game / "own.sf2").string()) << "the game's own comes first";
  // The old link has to go first, since create_symlink fails on an existing name. The game's own
  // file goes too, or it would win before the system folder is considered.
  std::filesystem::remove(sys / "default-GM.sf2");
  std::filesystem::create_symlink("missing.sf2", sys / "default-GM.sf2");
  std::filesystem::remove(game / "own.sf2");
  EXPECT_EQ(SvcFindSoundfont(game.c_str(), sys.c_str()), (sys / "FluidR3_GM.sf2").string()) << "a broken link is passed over";
}

TEST_F(MidiPlayerLibrary, EveryEntryPointIsResolvedByItsNameOnly) {
  void* lib = LoadWithSoundfont();
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(LoadWithSoundfont(), lib) << "one library";
  for (const char* name : kEntryNames) EXPECT_NE(SvcMidiProc(lib, name), nullptr) << name;
  EXPECT_NE(SvcMidiProc(lib, "GGS4Play"), SvcMidiProc(lib, "GGS4Stop"));
  EXPECT_EQ(SvcMidiProc(lib, "GGS4Unknown"), nullptr);
  EXPECT_EQ(SvcMidiProc(lib, "ggs4play"), nullptr) << "names are exact";
  EXPECT_EQ(SvcMidiProc(lib, ""), nullptr);
  EXPECT_EQ(SvcMidiProc(lib, nullptr), nullptr);
  EXPECT_EQ(SvcMidiProc(nullptr, "GGS4Play"), nullptr);
  // A valid, non-null address that isn't the handle returned by the load.
  int other = 0;
  EXPECT_EQ(SvcMidiProc(&other, "GGS4Play"), nullptr) << "not the library";
}

TEST_F(MidiPlayerLibrary, TheDeviceHoldsParsedSongsWhileThePlatformRuns) {
  void* lib = LoadWithSoundfont();
  ASSERT_NE(lib, nullptr);
  auto open = Entry<MidiOpenDeviceFn>(lib, "GGS4OpenDevice");
  auto add = Entry<MidiAddListFromMemoryFn>(lib, "GGS4AddListFromMemory");
  auto play = Entry<MidiPlayFn>(lib, "GGS4Play");
  auto tempo = Entry<MidiSetMasterTempoFn>(lib, "GGS4SetMasterTempo");
  auto status = Entry<MidiGetPlayerStatusFn>(lib, "GGS4GetPlayerStatus");
  auto info = Entry<MidiGetSmfInformationFn>(lib, "GGS4GetSmfInformation");
  auto remove = Entry<MidiDeleteListItemFn>(lib, "GGS4DeleteListItem");
  auto enumerate = Entry<MidiEnumListFn>(lib, "GGS4EnumList");

  EXPECT_EQ(open(-1, 0), -1) << "no mixer before the platform starts";
  ASSERT_EQ(DxInit(), 0);
  ASSERT_EQ(open(-1100, 0), 0);
  EXPECT_EQ(PlatformTest_MidiState().device, -1100);

  // Two quarter notes at 120 beats a minute, then a tempo of 60: one more
  // quarter note takes a second.
  std::vector<uint8_t> song = narv::fixture::MidiFileBytes(
      480, {{0, {0x90, 60, 100}}, {960, {0x80, 60, 0}}, {0, {0xFF, 0x51, 3, 0x0F, 0x42, 0x40}}, {480, {0xB0, 7, 100}}});
  ASSERT_EQ(add(song.data(), static_cast<int>(song.size()), 0, 5), 0);
  // Breaking the first byte of the "MThd" tag also makes this buffer the invalid file for the add
  // under id 6 below.
  song[0] = 0;  // the player keeps its own copy
  // The tag and a length of 6, but none of the six bytes that length promises.
  unsigned char header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  EXPECT_EQ(add(header, sizeof header, 0, 6), -1) << "no song in it";
  EXPECT_EQ(add(song.data(), static_cast<int>(song.size()), 0, 6), -1) << "no MIDI file";
  EXPECT_EQ(add(nullptr, 4, 0, 6), -1);
  EXPECT_EQ(add(header, 0, 0, 6), -1);
  EXPECT_EQ(PlatformTest_MidiState().songs, 1);

  // Nine 32-bit values take 36 bytes, so the call with 35 further down is one byte short.
  int32_t smf[9];
  ASSERT_EQ(info(smf, sizeof smf, 5), 0);
  EXPECT_EQ(smf[0], 480) << "ticks per quarter";
  // 960 ticks are two quarters of 500 ms; 0x0F4240 is 1,000,000 microseconds a quarter, so the
  // last 480 ticks add 1000 ms.
  EXPECT_EQ(smf[1], 2000) << "length in ms";
  EXPECT_EQ(smf[2], 1440) << "ticks";
  EXPECT_EQ(info(smf, sizeof smf, 6), -1) << "no such song";
  EXPECT_EQ(info(smf, 35, 5), -1);

  EXPECT_EQ(play(0, 9, 0, 0, 0), -1) << "no such song";
  // Song 5 is in the list, so this failure comes from the four-byte soundfont.
  EXPECT_EQ(play(0, 5, 0, 0, 0), -1) << "the soundfont here is no soundfont";
  EXPECT_EQ(tempo(1.5f), 0);
  // The refused tempo leaves 1.5 in force, which the status below reports as 150.
  EXPECT_EQ(tempo(0.0f), -1);
  // Filled with -9 so that a field left unwritten can't pass for a zero.
  int32_t rec[5] = {-9, -9, -9, -9, -9};
  ASSERT_EQ(status(rec, sizeof rec), 0);
  EXPECT_EQ(rec[0], 0) << "stopped";
  EXPECT_EQ(rec[1], 150) << "tempo x 100";
  EXPECT_EQ(rec[2], 0) << "position";
  EXPECT_EQ(status(rec, 19), -1) << "too small a record";
  EXPECT_EQ(status(nullptr, 20), -1);

  int items[4] = {};
  EXPECT_EQ(enumerate(items, 4), 1);
  EXPECT_EQ(items[0], 5);
  EXPECT_EQ(remove(5), 0);
  EXPECT_EQ(remove(5), -1);
  EXPECT_EQ(enumerate(nullptr, 0), 0);

  // Restoring the tag makes the buffer parse again, so the list isn't empty when DxEnd clears it.
  song[0] = 'M';
  ASSERT_EQ(add(song.data(), static_cast<int>(song.size()), 0, 1), 0);
  DxEnd();
  const PlatformMidiState after = PlatformTest_MidiState();
  EXPECT_FALSE(after.open) << "the device goes with the platform";
  EXPECT_EQ(after.songs, 0);
}

}  // namespace

// Entering a map starts the music and background sound of its settings row
// in the system database, by list row or by file name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "data/basic_data.h"
#include "data/database.h"
#include "data/data_reset.h"
#include "data/data_report.h"
#include "fixture/sound_writer.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "state/run_settings.h"
#include "platform/dx.h"
#include "sound/sound_manager.h"
#include "support/test_support.h"

namespace narv {
namespace {

// In the slot lists of this fixture, 1000 + n picks the row's integer n and 2000 + n its string n.
// Slots {2000, 1000, 1001} therefore make field 0 a string and fields 1 and 2 the first two
// integers.
DbTable Table(std::vector<int32_t> slots, std::vector<DbRow> rows) {
  DbTable t;
  t.slots = std::move(slots);
  t.rows = std::move(rows);
  return t;
}

DbRow Row(std::vector<int32_t> ints, std::vector<std::string> strings) {
  DbRow r;
  r.ints = std::move(ints);
  r.strings = std::move(strings);
  return r;
}

class MapSound : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    char buf[4096];
    // A failed getcwd leaves "/" here, so TearDown still has a directory to change to.
    old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
    std::filesystem::create_directories(dir_.Path() / "Data");
    // The data folder set below is the relative "Data/", so the sound files are found only while
    // the working directory is the temporary one.
    ASSERT_EQ(::chdir(dir_.Str().c_str()), 0);
    ASSERT_EQ(DxInit(), 0);
    fixture::WavLayout layout;
    layout.samples.assign(4410, 0.1f);
    const auto wav = fixture::WavBytes(layout);
    for (const char* name : {"theme.wav", "rain.wav"}) {
      std::ofstream(dir_.Path() / "Data" / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    }
    // The resets come before the settings, tables and counts below; run later, they would wipe
    // them.
    ResetDataGlobals();
    ResetGameStateGlobals();
    ResetMapGlobals();
    ResetSoundGlobals();
    g_BasicData.settings[15] = 250;
    g_RunSettings.dataFolder = g_RunSettings.dataFolderPath = "Data/";
    SetErrorReporter(&reporter_);
    g_SystemDb.kind = kDbKindSystem;
    // Type 0, the map settings: field 1 BGM, 2 BGS, 5 and 6 their names.
    const std::vector<int32_t> mapSlots = {2000, 1000, 1001, 1002, 1003, 2001, 2002};
    // Row 0 names list rows 1 and 0, row 1 uses -3 to take both sounds from the name fields, and
    // row 2 holds the stop and keep codes -1 and -2.
    g_SystemDb.tables.push_back(Table(mapSlots, {Row({1, 0, 0, 0}, {"", "", ""}),
                                                 Row({-3, -3, 0, 0}, {"", "theme.wav\n40", "rain.wav"}),
                                                 Row({-1, -2, 0, 0}, {"", "", ""})}));
    // The sound lists, each with its ten spare rows.
    const std::vector<int32_t> listSlots = {2000, 1000, 1001, 1002};
    for (int k = 0; k < 3; ++k) {
      // Row 0 has volume 80 and row 1 volume 0. Twelve rows less the two real ones leave ten
      // spare, and with an entry count of 2 the first spare row is index 2.
      std::vector<DbRow> rows = {Row({80, 0, 0}, {"theme.wav"}), Row({0, 0, 0}, {"theme.wav"})};
      rows.resize(12, Row({0, 0, 0}, {""}));
      g_SystemDb.tables.push_back(Table(listSlots, rows));
      g_GameStateBlock.sound.SoundEntryCount[k] = 2;
    }
    g_SoundManager.ResizeEntryTables();
  }
  void TearDown() override {
    ResetSoundGlobals();
    g_RunSettings = RunSettings();
    ResetMapGlobals();
    ResetGameStateGlobals();
    ResetDataGlobals();
    // The reporter is a member of the fixture, so the global pointer must let go of it before the
    // fixture is destroyed.
    SetErrorReporter(nullptr);
    // ADD_FAILURE records the error without returning, so the base TearDown still runs. The
    // temporary directory object outlives this function, and the process has left the directory by
    // then.
    if (::chdir(old_.c_str()) != 0) ADD_FAILURE();
    PlatformTest::TearDown();
  }
  // StartMapSound takes no argument; it works from currentMapId, which must be set first.
  void Enter(int map) {
    g_MapState.currentMapId = map;
    g_MapState.StartMapSound();
  }
  test::TempDir dir_;
  std::string old_;
  // Drops every report; the gate is open.
  struct QuietReports : ErrorReporter {
    bool GateOpen() override { return true; }
  } reporter_;
};

TEST_F(MapSound, ListRowsPlayAtTheirVolumeAtOnce) {
  Enter(0);
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, 1);
  EXPECT_EQ(g_SystemState.sound.CurrentBgsEntry, 0);
  EXPECT_EQ(g_SoundManager.BgmVolume, 100) << "list volume 0 reads as 100";
  EXPECT_EQ(g_SoundManager.BgsVolume, 80);
  EXPECT_EQ(g_SoundManager.BgmFadeCounter, 0) << "no fade";
  EXPECT_EQ(g_SoundManager.BgmFadeLength, 1);
  EXPECT_EQ(DxIsSoundPlaying(g_SoundManager.BgmHandle), 1);
  // This second entry depends on the sounds map 0 left behind: -1 replaces entry 1, while -2 keeps
  // entry 0.
  Enter(2);
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, -1) << "-1 stops the music";
  EXPECT_EQ(g_SystemState.sound.CurrentBgsEntry, 0) << "-2 leaves the sound";
}

// The name field can hold a second line with the volume: "theme.wav\n40" plays at 40, and
// "rain.wav" without one at 100. List rows 0 and 1 already name theme.wav, yet the spare row is
// taken.
TEST_F(MapSound, SoundsNamedByFileTakeTheSpareRows) {
  Enter(1);
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, 2) << "the first spare row";
  EXPECT_EQ(g_SystemState.sound.CurrentBgmName, "theme.wav");
  EXPECT_EQ(g_SoundManager.BgmVolume, 40) << "the name's volume line";
  EXPECT_EQ(g_SystemState.sound.CurrentBgsEntry, 2);
  EXPECT_EQ(g_SoundManager.BgsVolume, 100);
  const int h = g_SoundManager.BgmHandle;
  Enter(1);
  EXPECT_EQ(g_SoundManager.BgmHandle, h) << "the music already playing goes on";
  EXPECT_EQ(g_SoundManager.BgmVolume, 40);
}

// The settings table has rows 0 to 2, so map 7 lies past its end. The handle count of 0 shows that
// no sound was even loaded.
TEST_F(MapSound, AMapWithoutASettingsRowStartsNothing) {
  Enter(7);
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, -1);
  EXPECT_EQ(DxGetSoundHandleCount(), 0);
}

}  // namespace
}  // namespace narv

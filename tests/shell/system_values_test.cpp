/*
 * Checks the system values and system strings that scripts reach through variable IDs, by writing
 * through a VariableStore and reading back what the store then reports. The tests share global
 * state, so the fixture resets it and links the global store to the live record before each one.
 * Most checks are table-driven, and the rows run in order against the same state, so a later row
 * can depend on an earlier one. Two tests link a second store to a separate SystemState, to show
 * which writes stay in that record and which reach the live one.
 */
#include "shell/system_values.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "shell/shell_globals.h"
#include "shell/debug_window.h"
#include "shell/window_hook.h"
#include "platform/testing.h"
#include "shell/variable_services.h"
#include "sound/sound_manager.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

// Bases of the two ID ranges. A test adds the index n to one of them, so system value 115 is
// variable 9,000,115 and system string 10 is variable 9,900,010.
constexpr int32_t kValue = 9'000'000;
constexpr int32_t kString = 9'900'000;

class SystemValueTest : public test::PlatformTest {
 protected:
  // The reset comes before anything is set up, because the stores, settings and sound state are
  // globals that another test may have changed. The global store must be linked to g_SystemState
  // before Read and Write are used: a store linked to null reads 0 even for the runtime version.
  // If DxInit fails, the fatal assertion ends SetUp and the test body does not run.
  void SetUp() override {
    PlatformTest::SetUp();
    ResetAllSubsystems();
    ASSERT_EQ(DxInit(), 0);
    InstallVariableServices();
    g_VariableStore.AttachSystemState(&g_SystemState);
  }
  // Undoes SetUp in reverse: the subsystems are reset before the base fixture tears down the
  // platform.
  void TearDown() override {
    ResetAllSubsystems();
    PlatformTest::TearDown();
  }
  static int32_t Read(int n) { return g_VariableStore.ReadInt(kValue + n); }
  static void Write(int n, int32_t v) { g_VariableStore.WriteInt(kValue + n, v); }
};

// Every system value whose owner exists, written and read back through its
// variable ID: stored, clamped, cut to its width, or left alone when it is
// read only (tile size 32, drawing scale 1, data version below 230).
TEST_F(SystemValueTest, ValuesReadBackWhatTheyKeep) {
  struct Case {
    int n;
    // The column read is what the store must report after the write, not a copy of what was
    // written. For a read-only row it is the value held before the write, so written is chosen to
    // differ from it.
    int32_t written, read;
    const char* what;
  };
  // Order matters here. Key value 52 takes 150 first, so that the refused 99 can be seen to leave
  // 150 behind; pad value 55 does the same with 303 and 400. Narrow fields keep the low bits:
  // 70,000 - 65,536 = 4,464 in 16 bits, and 255 in a signed byte is -1. Message and choice
  // positions given as -1 read back as a computed default, so 304 is 9.5 tiles of 32.
  const Case cases[] = {
      {0, 7, 7, "face graphic"},
      {1, -1, 16, "message X default: half a tile"},
      {2, -1, 304, "message Y default: 9.5 tiles"},
      {3, -1, 320, "choice X default: ten tiles"},
      {4, -1, 170, "choice Y default: 170 at scale 1"},
      {1, 50, 50, "message X"},
      {5, 70'000, 4464, "pause cursor X is 16-bit"},
      {6, -2, -2, "pause cursor Y"},
      {7, 2, 2, "initial choice row"},
      {8, 30, 30, "font size"},
      {9, 60, 60, "message speed"},
      {10, 3, 3, "message wait"},
      {11, 500, 500, "string picture speed"},
      {12, 1, 0, "message shown: read only"},
      {13, 1, 0, "the main interpreter runs nothing"},
      {14, 255, -1, "choice window switch: a signed byte"},
      {15, 0, 1, "key repeat delay at least 1"},
      {16, 7, 7, "key repeat interval"},
      {17, 4, 4, "decide sound"},
      {19, 6, 6, "cancel sound"},
      {20, 3, -1, "choice row: read only"},
      {21, 3, 3, "text shadow"},
      {22, 5, 3, "choice cursor mode clamped to 0-3"},
      {23, -4, 0, "ruby size at least 0"},
      {24, 1, 0, "load result: read only"},
      {25, 3, 3, "save number"},
      {28, 123, 123, "frame counter"},
      {29, 3600, 3600, "play time"},
      {31, 5, 0, "measured rate: read only"},
      {33, 7, 2, "frame skip: the live state takes the level clamped"},
      {36, 70'000, 4464, "hero shadow is 16-bit"},
      {37, 3, 3, "follower distance"},
      {39, 5, 0, "text input result: read only, 0 (entered) at the start"},
      {40, 100, 100, "text input X"},
      {42, 9, 3, "text input smoothing clamped to 0-3"},
      {44, 5, 0, "download total: read only, nothing announced before a download"},
      {48, 1, -1, "download state: only -1 does something; -1 before a download"},
      {50, 1, 0, "forced-route switch: read only"},
      {52, 150, 150, "decide key"},
      {52, 99, 150, "a key code below 100 is refused"},
      {55, 303, 303, "decide pad button"},
      {55, 400, 303, "a pad code past 320 is refused"},
      {59, 1, 1, "decide key repeat"},
      {61, 4, 4, "fog number"},
      {65, 128, 128, "fog opacity"},
      {66, 2, 2, "panorama number"},
      {68, -3, -3, "panorama Y speed"},
      {69, 1, 0, "cursor hot key enabled: read only"},
      {70, 0, 1, "cursor confined: read only"},
      {73, 1, 1, "mouse input"},
      {74, 7, 1, "pointer shown: a flag"},
      {75, 1, 1, "time base"},
      {83, 3600, 3600, "time offset"},
      {84, 0, 1, "screen size code of 640 x 480"},
      {85, 1, 0, "hardware drawing"},
      {86, 5, -1, "nothing: -1"},
      {87, -2, -2, "first follower's shadow"},
      {91, 3, 3, "fifth follower's shadow"},
      {95, 50, 50, "music volume"},
      {96, 120, 120, "music tempo"},
      {97, 40, 40, "background sound volume"},
      {100, -5, 0, "music correction at least 0"},
      {102, -5, -5, "sound effect correction unbounded"},
      {108, 9, 0, "commands this frame: read only"},
      {111, 0, 1, "the window is active"},
      {112, 1, 0, "not test play"},
      {113, 1, 0, "nothing: 0"},
      {115, 1, 318, "runtime version"},
      {116, 0, 640, "screen width"},
      {117, 0, 480, "screen height"},
      {119, 0, 1, "drawing scale"},
      {120, 5, 2, "how the game returned to the title, clamped"},
      {121, 1, 0, "tile drawing mode: read only"},
      {122, 4, 1, "map smoothing clamped"},
      {123, -1, 0, "sharp picture scaling clamped"},
      {125, 20, 10, "font thickness at most 10"},
      {125, 0, 1, "font thickness at least 1"},
      {127, 2, 1, "tiles not saved clamped"},
      {129, 20'000, 10'000, "diagonal speed at most 10000"},
      {131, -200'000, -99'999, "camera offset clamped"},
      {134, 5, 1, "hat directions clamped"},
      {137, 10, 25, "window zoom at least 25 percent"},
      {139, 5, -1, "beyond the table: nothing"},
      {143, 1, 0, "nothing: 0"},
      {200, 1, -1, "far beyond"},
  };
  for (const Case& c : cases) {
    Write(c.n, c.written);
    EXPECT_EQ(Read(c.n), c.read) << c.n << ": " << c.what;
  }
  // The single write of 7 in row 33 has two results: the stored setting is clamped to 2, while the
  // live drawing step becomes a quarter.
  EXPECT_EQ(g_SystemState.drawStep, 0.25f) << "frame skip 7 draws every fourth frame";
  EXPECT_EQ(g_GameIni.frameSkip, 2);
  // Row 95 set the music volume to 50 and row 100 then clamped the correction from -5 to 0, so the
  // volume played is 50 x 0 / 100 = 0. The list volume keeps the uncorrected 50.
  EXPECT_EQ(g_SoundManager.BgmVolume, 0) << "music volume 50 with a correction of 0";
  EXPECT_EQ(g_GameStateBlock.sound.BgmListVolume, 50);

  g_RunSettings.screenScale = 2;
  Write(4, -1);
  EXPECT_EQ(Read(4), 85) << "170 divided by the drawing scale";

  // The table is given its 22 entries first, so that the data version can be set by index. The
  // margin is read before the write because the test only needs it to stay the same at version
  // 229, whatever it is.
  g_BasicData.settings.assign(22, 0);
  g_BasicData.settings[kSettingDataVersion] = 229;
  const int32_t margin = Read(26);
  Write(26, 20);
  EXPECT_EQ(Read(26), margin) << "choice margins need data version 230";
  g_BasicData.settings[kSettingDataVersion] = 230;
  Write(26, 20);
  EXPECT_EQ(Read(26), 20);
}

// No two buttons of a kind may hold the same key, so taking a key that is in use hands the old one
// over. Value 53 held 145 when it took 144 from value 52, so 52 ends with 145. The pad buttons do
// the same: 57 takes 301 and 55 gets its 303.
TEST_F(SystemValueTest, KeysSwapWhenAnotherButtonHoldsThem) {
  Write(52, 144);
  Write(53, 144);
  EXPECT_EQ(Read(53), 144);
  EXPECT_EQ(Read(52), 145) << "the decide button takes the cancel button's old key";
  Write(57, 301);
  EXPECT_EQ(Read(57), 301);
  EXPECT_EQ(Read(55), 303) << "the decide pad button takes the sub button's old one";
  struct Case {
    int32_t code, read;
  };
  // Some pad codes are translated rather than stored: 318 becomes 307, 319 becomes 310, and 316,
  // 317 and 320 become 0. Code 315 is kept as written, which marks the lower edge of the
  // translated codes.
  for (const Case& c : {Case{318, 307}, Case{319, 310}, Case{316, 0}, Case{317, 0}, Case{320, 0}, Case{315, 315}}) {
    Write(56, c.code);
    EXPECT_EQ(Read(56), c.read) << c.code;
  }
}

// A store linked to a snapshot does not take every value from it. The text shadow is set to 9 in
// the snapshot and 2 in the live record, so that the answer shows which one was read.
TEST_F(SystemValueTest, LinkedSnapshotAndLiveValues) {
  SystemState snapshot;
  snapshot.message.messageWindowX = 77;
  snapshot.message.ShadowOffset = 9;
  g_SystemState.message.ShadowOffset = 2;
  VariableStore linked;
  linked.AttachSystemState(&snapshot);
  EXPECT_EQ(linked.ReadInt(kValue + 1), 77) << "the snapshot's message window";
  EXPECT_EQ(linked.ReadInt(kValue + 21), 2) << "the live text shadow";
  linked.WriteInt(kValue + 104, 64);
  EXPECT_EQ(g_MapState.displayX, 0) << "only the global store scrolls the map";
  // A store without a record answers 0, even for value 115, which is a constant 318 through the
  // global store.
  VariableStore unlinked;
  unlinked.AttachSystemState(nullptr);
  EXPECT_EQ(unlinked.ReadInt(kValue + 115), 0);
}

// The view's and the party's values a save's store writes land in that
// save's record, clamped and cut as the live ones are; the live record keeps
// its own.
TEST_F(SystemValueTest, ViewAndPartyValuesGoToTheLinkedRecord) {
  // The second store reads a default-constructed record that nothing writes to. It supplies the
  // expected live values, so the test need not spell out the defaults.
  SystemState snapshot, untouched;
  VariableStore linked, reference;
  linked.AttachSystemState(&snapshot);
  reference.AttachSystemState(&untouched);
  struct Case {
    int n;
    int32_t written, read;
  };
  const Case cases[] = {
      {36, 70'000, 4464}, {37, 4, 4},     {61, 3, 3},   {62, 5, 5},            {63, -6, -6},  {64, 2, 2},
      {65, 99, 99},       {66, 8, 8},     {67, 7, 7},   {68, -8, -8},          {87, 12, 12},  {91, 15, 15},
      {122, 9, 1},        {129, 20'000, 10'000},        {130, -1, 0},          {131, 123'456, 99'999},
      {132, -77, -77},
  };
  // All writes are done before the first read, so a write that lands in another row's field is
  // caught as well.
  for (const Case& c : cases) linked.WriteInt(kValue + c.n, c.written);
  for (const Case& c : cases) {
    EXPECT_EQ(linked.ReadInt(kValue + c.n), c.read) << c.n;
    EXPECT_EQ(Read(c.n), reference.ReadInt(kValue + c.n)) << c.n << ": the live record keeps its value";
  }
  // The field itself is checked too, since a read through the same store could hide a wrong index:
  // value 87 is the first follower, so 91 is element 4.
  EXPECT_EQ(snapshot.party.followerShadowNumbers[4], 15);
  EXPECT_EQ(snapshot.mapView.cameraOffsetX, 99'999);
}

// The windows' values and the game-wide volumes a save's store writes land
// in that save's record the same way, and neither the live record nor the
// music playing takes them; the music's own volume is always the live one.
TEST_F(SystemValueTest, WindowAndVolumeValuesGoToTheLinkedRecord) {
  // Data version 230 is needed for rows 26 and 27, because the choice margins ignore writes below
  // it.
  g_BasicData.settings.assign(22, 0);
  g_BasicData.settings[kSettingDataVersion] = 230;
  SystemState snapshot, untouched;
  VariableStore linked, reference;
  linked.AttachSystemState(&snapshot);
  reference.AttachSystemState(&untouched);
  // 42 is a marker. The linked store writes a music correction of 0 in row 100, and applying that
  // to the live music would change the marker.
  g_SoundManager.BgmVolume = 42;
  struct Case {
    int n;
    int32_t written, read;
  };
  const Case cases[] = {
      {0, 7, 7},     {1, -1, 16},   {2, 40, 40},   {3, -1, 320},   {4, 9, 9},        {5, 70'000, 4464},
      {6, -2, -2},   {7, 2, 2},     {9, 60, 60},   {10, 3, 3},     {11, 500, 500},   {14, 255, -1},
      {17, 4, 4},    {18, 5, 5},    {19, 6, 6},    {26, 20, 20},   {27, -8, -8},     {73, 1, 1},
      {100, -5, 0},  {101, 30, 30}, {102, -5, -5}, {125, 20, 10},
  };
  for (const Case& c : cases) linked.WriteInt(kValue + c.n, c.written);
  for (const Case& c : cases) {
    EXPECT_EQ(linked.ReadInt(kValue + c.n), c.read) << c.n;
    EXPECT_EQ(Read(c.n), reference.ReadInt(kValue + c.n)) << c.n << ": the live record keeps its value";
  }
  EXPECT_EQ(snapshot.message.choicePadY, -8);
  EXPECT_EQ(snapshot.sound.BgsVolumeSetting, 30);
  EXPECT_EQ(g_SoundManager.BgmVolume, 42) << "a save's correction leaves the music alone";

  // Value 95 goes past the linked record to the live one. The snapshot's correction is 0 by now,
  // so a result of 60 also proves that the live correction of 100 was used: 60 x 100 / 100.
  linked.WriteInt(kValue + 95, 60);
  EXPECT_EQ(g_SystemState.sound.CurrentBgmVolume, 60) << "the music's volume is the live one";
  EXPECT_EQ(snapshot.sound.CurrentBgmVolume, 0);
  EXPECT_EQ(g_GameStateBlock.sound.BgmListVolume, 60);
  EXPECT_EQ(g_SoundManager.BgmVolume, 60) << "60 percent under the live correction of 100";
}

// The view is 20 x 15 tiles of 32 pixels, so a map of 30 x 20 leaves 10 tiles (320 pixels) across
// and 5 tiles (160 pixels, plus 1) down. Without looping the lower limit is 0; with looping it
// goes negative, to -319 across and -241 down. Positions are kept in quarter pixels, so a scroll
// to 320 is stored as 1,280.
TEST_F(SystemValueTest, ScrollIsClampedToTheMap) {
  g_MapState.map.info.width = 30;
  g_MapState.map.info.height = 20;
  struct Case {
    int n;
    uint8_t loops;
    int32_t written, read;
  };
  const Case cases[] = {
      {104, 0, 1000, 320},  // (30 - 20) tiles of 32
      {104, 0, -5, 0},
      {104, 1, -1000, -319},
      {105, 0, 1000, 161},  // (20 - 15) tiles + 1
      {105, 1, -1000, -241},
  };
  for (const Case& c : cases) {
    g_MapState.loopX = g_MapState.loopY = c.loops;
    Write(c.n, c.written);
    EXPECT_EQ((c.n == 104 ? g_MapState.displayX : g_MapState.displayY), 4 * c.read) << c.n << " " << c.written;
  }
}

TEST_F(SystemValueTest, ScreenModeAndWindowZoom) {
  DxSetMessageHook(&OnWindowSysCommand);
  struct Case {
    int32_t mode;
    bool windowed, maximized;
    const char* what;
  };
  // The rows form one sequence. Full screen keeps the maximised state left by the first row, and
  // the unknown mode 5 must leave both flags as mode 2 set them.
  const Case cases[] = {
      {1, true, true, "a maximised window"},
      {2, false, true, "full screen over the maximised window"},
      {5, false, true, "no such mode: nothing changes"},
      {0, true, false, "a window again, at scale 1 after full screen"},
  };
  int32_t shown = 0;
  for (const Case& c : cases) {
    Write(138, c.mode);
    // Remembers the last valid mode, so after the refused 5 the value is still expected to read 2.
    if (c.mode <= 2) shown = c.mode;
    EXPECT_EQ(Read(138), shown) << c.what;
    const PlatformWindowState w = PlatformTest_WindowState();
    EXPECT_EQ(w.windowed, c.windowed) << c.what;
    EXPECT_EQ(w.maximized, c.maximized) << c.what;
  }
  EXPECT_EQ(PlatformTest_WindowState().scaleX, 1.0);
  // Zoom is tried only now, when the last row has brought back a plain window. 10,000 is cut to
  // 225, since 1080 / 480 = 2.25.
  Write(137, 150);
  EXPECT_EQ(Read(137), 150);
  Write(137, 10'000);
  EXPECT_EQ(Read(137), 225) << "no larger than the desktop (1080 / 480)";
}

TEST_F(SystemValueTest, DateValuesFollowTheTimeBaseAndOffset) {
  Write(75, 1);
  Write(83, 86'400);
  // The expected date is built from the same clock service plus the one-day offset, and split up
  // as UTC. The struct tm counts years from 1900 and months from 0, hence the additions below.
  const std::time_t t = static_cast<std::time_t>(SvcTimeSeconds() + 86'400);
  std::tm utc{};
  gmtime_r(&t, &utc);
  EXPECT_EQ(Read(77), utc.tm_year + 1900);
  EXPECT_EQ(Read(78), utc.tm_mon + 1);
  EXPECT_EQ(Read(79), utc.tm_mday);
  EXPECT_EQ(Read(80), utc.tm_hour);
}

TEST_F(SystemValueTest, SystemStrings) {
  // Strings 11 to 15 belong to the followers, so five entries must exist before the rows for the
  // first and fifth are written.
  g_Player.Followers.resize(5);
  g_GameStateBlock.message.LastMessageText = "shown";
  g_GameStateBlock.message.ChoiceTexts[2] = "third";
  g_Shell.lastErrorText = "a\nb\nc";
  struct Case {
    int n;
    std::string written, read;
  };
  // Rows that write "x" and expect something else are read only, and 99 names no string and reads
  // empty. Image paths are normalised: a doubled slash, or a run of the control characters 1 and
  // 2, becomes a single slash. In that literal the x after the last \x01 is no hex digit, so it
  // ends the escape and starts the file name.
  const Case cases[] = {
      {1, "x", "Z"},
      {2, "x", "X"},
      {4, "x", LocalizeMessage("ボタン1")},  // the catalogue's name of the first pad button
      {6, "x", LocalizeMessage("ボタン3")},
      {10, "Chara//hero.png", "Chara/hero.png"},
      {10, "Chara\x01\x02\x01x.png", "Chara/x.png"},
      {11, "Chara//first.png", "Chara/first.png"},
      {15, "fifth.png", "fifth.png"},
      {25, "x", "shown"},
      {26, "[", "["},
      {27, "]", "]"},
      {30, "Pano.png", "Pano.png"},
      {31, "Fog.png", "Fog.png"},
      {42, "x", "third"},
      {52, "x", "Data/"},
      {54, "x", "a\nb\nc"},
      {99, "x", ""},
  };
  for (const Case& c : cases) {
    g_VariableStore.WriteString(kString + c.n, nullptr, c.written);
    EXPECT_EQ(g_VariableStore.ReadString(kString + c.n), c.read) << c.n;
  }
  // Writing a file name to string 30 or 31 also switches the panorama or the fog to being chosen
  // by name instead of by number.
  EXPECT_EQ(g_GameStateBlock.mapDraw.PanoramaByName, 1);
  EXPECT_EQ(g_GameStateBlock.mapDraw.FogByName, 1);
}

}  // namespace
}  // namespace narv

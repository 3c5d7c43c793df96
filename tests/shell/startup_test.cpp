/*
 * Runs the real player in-process on small generated game folders and checks what a start does
 * with the command line, Game.ini, fonts, Game.dat and the window caption, and how a failed start
 * ends. A typical test writes files through game_, calls RunGame, then looks at the result, the
 * globals and the files left behind. State that shut-down changes is sampled during play, and
 * Game.ini is read in the middle of the platform start through the init hook, so both kinds of
 * hook must be set before the run. Settings and globals outlive a run, so tests that loop over
 * games bring back a fresh state in each round.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include <unistd.h>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "fixture/common_event_writer.h"
#include "fixture/game_folder_writer.h"
#include "message/control_expansion.h"
#include "pictures/picture_list.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "shell/shell_globals.h"
#include "shell/entry.h"
#include "shell/debug_window.h"
#include "platform/services.h"
#include "platform/services_fonts.h"
#include "fixture/data_file_writer.h"
#include "shell_test_support.h"
#include "state/run_settings.h"

namespace narv {
namespace {

using StartUpTest = narv::test::ShellTest;

TEST_F(StartUpTest, StartsRunsTheLoopAndEndsThroughShutDownWithCodeZero) {
  const auto r = RunGame("", 5);
  EXPECT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(g_RunSettings.dataFolder, "Data/");
  EXPECT_EQ(g_RunSettings.testPlay, 0);
  EXPECT_FALSE(DebugWindow::IsOpen());
  EXPECT_EQ(g_GameStateBlock.RunState, 1);
  EXPECT_EQ(g_SystemState.drawStep, 1.0f);
  // What a pass draws is presented at the start of the next one, so the last
  // pass's frame stays unpresented.
  EXPECT_EQ(PlatformTest_FrameCount(), 4);
  // Game.ini is read only after the run, because the exit writes it.
  const std::string ini = narv::test::ReadFile(game_.PathOf("Game.ini"));
  EXPECT_NE(ini.find("Start=0\r\n"), std::string::npos) << "the marker is cleared at exit";
}

TEST_F(StartUpTest, CommandLineVariants) {
  struct Case {
    const char* line;
    const char* dataFolder;
    int testPlay;
    bool debugWindow;
  };
  // A bare -f gives an empty name plus the slash, so the data folder becomes "/". The last case
  // shows that -f takes just the next word: Use_Debug_Window after "Other" still counts as a
  // switch.
  const Case cases[] = {
      {"-f Foo", "Foo/", 0, false},
      {"-f", "/", 0, false},
      {"Test_Of_Main", "Data/", 1, false},
      {"Use_Debug_Window", "Data/", 0, true},
      {"Test_Of_Main -f Other Use_Debug_Window", "Other/", 1, true},
  };
  for (const Case& c : cases) {
    StartCase();
    // The start reads its common events and databases from the folder the command line chose, so
    // they have to exist there for each case, not just under Data/.
    ASSERT_TRUE(game_.Bytes(std::string(c.dataFolder) + "BasicData/CommonEvent.dat",
                            fixture::EncodeCommonEvents(fixture::CommonEventFile{})));
    ASSERT_TRUE(fixture::WriteMinimalDatabases(game_, c.dataFolder));
    bool debugWindow = false;
    // Sampled while the game plays, since shut-down closes the window and a check after the run
    // would find it closed in every case.
    duringPlay_ = [&] { debugWindow = DebugWindow::IsOpen(); };
    const auto r = RunGame(c.line, 2);
    EXPECT_TRUE(r.exited) << c.line;
    EXPECT_EQ(r.exitCode, 0) << c.line;
    EXPECT_EQ(g_RunSettings.dataFolder, c.dataFolder) << c.line;
    EXPECT_EQ(g_RunSettings.testPlay, c.testPlay) << c.line;
    EXPECT_EQ(debugWindow, c.debugWindow) << c.line;
    EXPECT_FALSE(DebugWindow::IsOpen()) << "shut-down closes it";
    EXPECT_EQ(g_RunSettings.dataFolderPath, g_Shell.exeFolder + c.dataFolder) << c.line;
  }
}

TEST_F(StartUpTest, DebugWindowOnlyWhenNotInFullScreen) {
  bool debugWindow = false;
  duringPlay_ = [&] { debugWindow = DebugWindow::IsOpen(); };
  // Mode 0 is full screen. The same game folder serves both runs, with Game.ini written anew
  // before each, and duringPlay_ stays set for the second.
  ASSERT_TRUE(game_.Text("Game.ini", "WindowModeFlag=0\r\n"));
  RunGame("Use_Debug_Window", 1);
  EXPECT_FALSE(debugWindow);
  ASSERT_TRUE(game_.Text("Game.ini", "WindowModeFlag=5\r\n"));
  RunGame("Use_Debug_Window", 1);
  EXPECT_TRUE(debugWindow) << "any window mode other than 0";
}

TEST_F(StartUpTest, TheStartMarkerIsOneExactlyWhileThePlatformStarts) {
  std::string duringInit;
  // The hook runs inside the platform start, the one moment when the marker should read 1. Reading
  // the file here also proves that the settings reach the disk before the platform is started,
  // which is what lets a crash in that step leave a trace.
  PlatformTest_SetInitHook([&] { duringInit = narv::test::ReadFile(game_.PathOf("Game.ini")); });
  const auto r = RunGame("", 1);
  EXPECT_NE(duringInit.find("Start=1\r\n"), std::string::npos) << duringInit;
  EXPECT_NE(duringInit.find("FrameSkip=0\r\n"), std::string::npos);
  EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << r.stderrText;
}

TEST_F(StartUpTest, AMarkerLeftByACrashedStartShowsTheAdviceAndStartsInAWindow) {
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game_, 0)) << "a game whose messages are in Japanese";
  // This is the file a died start leaves behind: the marker still 1. Full screen is asked for as
  // well, so that the forced change to a window shows in the platform state, in the settings and
  // in the file.
  ASSERT_TRUE(game_.Text("Game.ini", "[DEFAULT]\r\r\nStart=1\r\nWindowModeFlag=0\r\n"));
  std::string duringInit;
  PlatformTest_SetInitHook([&] { duringInit = narv::test::ReadFile(game_.PathOf("Game.ini")); });
  const auto r = RunGame("", 1);
  const auto box = PlatformTest_LastMessageBox();
  EXPECT_EQ(box.caption, "起動中です、初期化処理を行っています") << r.stderrText;
  // rfind with position 0 can match only at the very start, so this tests a prefix and leaves the
  // rest of the advice free to change.
  EXPECT_EQ(box.text.rfind("前回の起動失敗を検知しました。", 0), 0u);
  EXPECT_TRUE(PlatformTest_WindowState().windowed);
  EXPECT_EQ(g_RunSettings.windowMode, 1);
  // Start=1 must be on disk again before the platform starts, so that a second crash in a row is
  // noticed too.
  EXPECT_NE(duringInit.find("Start=1\r\n"), std::string::npos) << "the marker is stored again";
  EXPECT_NE(duringInit.find("WindowModeFlag=1\r\n"), std::string::npos);
}

TEST_F(StartUpTest, SoftwareModeNeverWritesTheMarker) {
  ASSERT_TRUE(game_.Text("Game.ini", "SoftModeFlag=1\r\n"));
  std::string duringInit = "unread";
  // Read at the same moment as in the marker tests above, where an ordinary start would already
  // show Start=1.
  PlatformTest_SetInitHook([&] { duringInit = narv::test::ReadFile(game_.PathOf("Game.ini")); });
  RunGame("", 1);
  EXPECT_EQ(duringInit.find("Start=1"), std::string::npos) << duringInit;
  EXPECT_EQ(DxIsHardwareRendering(), 0);
  EXPECT_NE(narv::test::ReadFile(game_.PathOf("Game.ini")).find("SoftModeFlag=1\r\n"), std::string::npos);
}

TEST_F(StartUpTest, FrameSkipFromTheSettingsIsClamped) {
  struct Case {
    const char* ini;
    int skip;
    float step;
  };
  // The skip is held to 0..2 and the draw step halves with each level: 0 gives 1.0, 1 gives 0.5, 2
  // gives 0.25. So 7 ends as 2 with 0.25, and -1 as 0 with 1.0.
  for (const Case& c : {Case{"FrameSkip=7\r\n", 2, 0.25f}, Case{"FrameSkip=1\r\n", 1, 0.5f},
                        Case{"FrameSkip=-1\r\n", 0, 1.0f}}) {
    StartCase();
    ASSERT_TRUE(game_.Text("Game.ini", c.ini));
    RunGame("", 1);
    EXPECT_EQ(g_SystemState.frameSkip, c.skip) << c.ini;
    EXPECT_EQ(g_SystemState.drawStep, c.step) << c.ini;
  }
}

// The fresh system state of the title load takes its screen-dependent
// defaults from the game's screen, tile size and data version.
TEST_F(StartUpTest, TheSystemStateDefaultsFollowTheGamesScreenTilesAndDataVersion) {
  struct Case {
    int width, height, tile, version;
    int choicePad, pageCursorX, fontSize;
    const char* what;
  };
  // The page cursor follows the tile size, not the screen width: ten tiles, so 16, 32 and 48
  // pixels give 160, 320 and 480, although half of 800 would be 400. Versions 229 and 230 sit on
  // either side of the change in choice layout, and -999 is the value expected for the older one.
  const Case cases[] = {
      {320, 240, 16, 250, 7, 160, 12, "a doubled 320 x 240 game of 16-pixel tiles"},
      {640, 480, 32, 230, 14, 320, 22, "version 230 has the margins"},
      {800, 600, 48, 229, -999, 480, 28, "older data keeps the old choice layout"},
  };
  for (const Case& c : cases) {
    StartCase();
    narv::fixture::BasicDataFile file;
    // Option bytes are signed 8-bit values and settings signed 16-bit ones, so a new case has to
    // keep its tile size at 127 or below.
    file.optionBytes[narv::kOptionTileSize] = static_cast<int8_t>(c.tile);
    file.settings[narv::kSettingWidth] = static_cast<int16_t>(c.width);
    file.settings[narv::kSettingHeight] = static_cast<int16_t>(c.height);
    file.settings[narv::kSettingDataVersion] = static_cast<int16_t>(c.version);
    ASSERT_TRUE(game_.Bytes("Data/BasicData/Game.dat", narv::fixture::EncodeBasicData(file)));
    SystemState seen;
    // Copies the whole state during play, so the checks see what the title load set up whatever
    // shut-down does to the global.
    duringPlay_ = [&] { seen = g_SystemState; };
    RunGame("", 1);
    EXPECT_EQ(seen.message.choicePadX, c.choicePad) << c.what;
    EXPECT_EQ(seen.message.choicePadY, c.choicePad) << c.what;
    EXPECT_EQ(seen.message.pageCursorX, c.pageCursorX) << c.what;
    EXPECT_EQ(seen.defaultFontSize, c.fontSize) << c.what;
  }
}

// Calls the caption functions directly, without running a game, so the globals they read are
// filled in by hand here.
TEST_F(StartUpTest, CaptionTemplateAndStartUpGauge) {
  g_MessageLanguage = 0;
  g_BasicData.strings[0] = "My <TITLE_PLUS>Game";
  g_BasicData.strings[8] = " Plus";
  // The template is filled in two steps. The title brings its own placeholder along, and replacing
  // that with " Plus" gives "My  PlusGame", with two spaces: one from the title, one from the
  // inserted text. The template's own placeholder then adds the second " Plus".
  EXPECT_EQ(GameCaptionText(), "My  PlusGame Plus　 　 F4:画面変更 / F8:情報変更")
      << "the title goes in first, so its own placeholder is replaced too";
  // The argument is the number of filled squares out of four: 1 fills the first, 4 fills them all.
  EXPECT_EQ(StartUpCaptionText(1), "起動中です、初期化処理を行っています ■ □ □ □   ");
  g_RunSettings.softMode = 1;
  EXPECT_EQ(StartUpCaptionText(4), "起動中です、初期化処理を行っています ■ ■ ■ ■   【ソフトウェアモード】");
  EXPECT_EQ(GameCaptionText().find("ソフトウェア"), std::string::npos) << "the game's caption never shows it";
  g_MessageLanguage = 1;
  // With message language 1 the gauge is built from slashes and bars instead of squares.
  EXPECT_NE(StartUpCaptionText(2).find(" //||"), std::string::npos) << StartUpCaptionText(2);
  g_BasicData = BasicDataRecord();
}

TEST_F(StartUpTest, TheMessageCodeOfAPictureInsertsItsNameOnceTheGameRuns) {
  std::string expanded;
  duringPlay_ = [&] {
    // The record is put into the list directly, so RebuildIndex has to follow before a lookup by
    // number can be relied on.
    g_PictureList.Records.resize(1);
    g_PictureList.Records[0].Number = 3;
    g_PictureList.Records[0].Name = "Picture/sign.png";
    g_PictureList.RebuildIndex();
    // Picture 3 exists and gives its name, while picture 4 has no record and gives the
    // <<NotFound>> text. The brackets show that nothing else is added around either of them.
    expanded = ExpandControlCodes(-1, -1, 0, "[\\pic[3]\\pic[4]]");
  };
  RunGame("", 1);
  EXPECT_EQ(expanded, "[Picture/sign.png<<NotFound>>]");
}

TEST_F(StartUpTest, TheCaptionIsOnTheWindowAfterStartUp) {
  g_MessageLanguage = 1;
  // The first drawn frame replaces the start-up gauge with the title line.
  RunGame("", 1);
  EXPECT_EQ(PlatformTest_WindowState().title, "Minimal Game      F4:Change Display / F8:Change Info");
}

}  // namespace
}  // namespace narv

namespace narv {
namespace {

// Puts font files into the game before a run and turns the relative paths the shell recorded into
// full ones. The tests ask whether a font is registered by trying to remove it:
// SvcRemovePrivateFont answers true for a registered font, so a path can be asked about only once.
class PrivateFonts : public narv::test::ShellTest {
 protected:
  void CopyFonts() {
    // Needs this font installed on the machine; without it the empty read fails the test. The same
    // bytes are used under every name, since only the names and places matter.
    const std::string font = narv::test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(font.empty());
    const std::vector<uint8_t> bytes(font.begin(), font.end());
    ASSERT_TRUE(game_.Bytes("one.ttf", bytes));
    // The upper-case extension shows that the search ignores case.
    ASSERT_TRUE(game_.Bytes("Two.TTC", bytes));
    ASSERT_TRUE(game_.Bytes("Data/three.ttf", bytes));
    ASSERT_TRUE(game_.Bytes("Data/BasicData/nested.ttf", bytes)) << "not searched";
    ASSERT_TRUE(game_.Text("notes.txt", "not a font"));
  }
  std::vector<std::string> Paths() {
    std::vector<std::string> out;
    for (const auto& rel : g_Shell.fontFiles.Files()) out.push_back(game_.Root().string() + "/" + rel);
    return out;
  }
};

TEST_F(PrivateFonts, FontFilesOfBothFoldersAreRegisteredDuringPlay) {
  CopyFonts();
  std::vector<bool> registered;
  // Fonts are probed in the first pass, while the game still holds them; after shut-down the same
  // calls would answer false.
  SetFramePassObserver([&](int pass) {
    if (pass == 1) {
      for (const auto& p : Paths()) registered.push_back(SvcRemovePrivateFont(p.c_str()));
    }
    PlatformTest_CloseWindow();
  });
  // Without this hook the player's exit would end the test process before the checks below.
  narv::test::InstallThrowingExitHook();
  Invocation inv{game_.Root().string(), "", ""};
  try {
    RunPlayer(inv);
  } catch (const narv::test::ExitCalled&) {
  }
  // The order is part of the check. The list can still be read after the run, as shut-down
  // unregisters the fonts but keeps their names.
  EXPECT_EQ(g_Shell.fontFiles.Files(), (std::vector<std::string>{"one.ttf", "Two.TTC", "Data/three.ttf"}))
      << "*.ttf then *.ttc of the game folder, then the data folder's, relative to the game folder";
  EXPECT_EQ(registered, (std::vector<bool>{true, true, true}));
}

TEST_F(PrivateFonts, AFontShippedInsideTheDataArchiveIsRegistered) {
  const std::string font = narv::test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(font.empty());
  // The font has to be in the Data folder before the description is carried out, because the
  // archive is built from that folder.
  ASSERT_TRUE(game_.Bytes("Data/Packed.ttf", std::vector<uint8_t>(font.begin(), font.end())));
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription("archive Data.narv <<END\nfrom Data\nremove\ncompress both\nEND\n",
                                              game_, &error))
      << error;
  bool registered = false;
  SetFramePassObserver([&](int pass) {
    // The font is still known by the path it would have as a loose file in Data, though it comes
    // out of the archive.
    if (pass == 1) registered = SvcRemovePrivateFont((game_.Root().string() + "/Data/Packed.ttf").c_str());
    PlatformTest_CloseWindow();
  });
  narv::test::InstallThrowingExitHook();
  Invocation inv{game_.Root().string(), "", ""};
  try {
    RunPlayer(inv);
  } catch (const narv::test::ExitCalled&) {
  }
  EXPECT_EQ(g_Shell.fontFiles.Files(), (std::vector<std::string>{"Data/Packed.ttf"}));
  EXPECT_TRUE(registered) << "read through the archive";
}

TEST_F(PrivateFonts, ShutDownUnregistersEveryOne) {
  CopyFonts();
  RunGame("", 1);
  // Must be fatal: with an empty list the loop below would check nothing and pass. The three are
  // one.ttf, Two.TTC and Data/three.ttf.
  ASSERT_EQ(g_Shell.fontFiles.Count(), 3);
  for (const auto& p : Paths()) EXPECT_FALSE(SvcRemovePrivateFont(p.c_str())) << p << " was still registered";
}

}  // namespace
}  // namespace narv

namespace narv {
namespace {

using BasicDataAtStartUp = narv::test::ShellTest;

TEST_F(BasicDataAtStartUp, EveryFormOfGameDatIsReadAtStartUp) {
  struct Case {
    bool utf8;
    std::array<uint8_t, 3> seeds;
    const char* what;
  };
  // Crosses the two text encodings with the plain and the scrambled form. The expected title is
  // the same in all four, so Shift-JIS text has to come out of the reader as UTF-8.
  const Case cases[] = {
      {true, {0, 0, 0}, "plain, UTF-8"},
      {true, {12, 200, 7}, "scrambled, UTF-8"},
      {false, {0, 0, 0}, "plain, Shift-JIS"},
      {false, {3, 4, 5}, "scrambled, Shift-JIS"},
  };
  for (const Case& c : cases) {
    StartCase();
    narv::fixture::BasicDataFile file;
    file.utf8 = c.utf8;
    file.seeds = c.seeds;
    file.strings[0] = "試験のゲーム";
    file.optionBytes[narv::kOptionLanguage] = 1;
    // Setting 15 is the one DataVersion() answers from, as the check after the run shows.
    file.settings[15] = 231;
    ASSERT_TRUE(game_.Bytes("Data/BasicData/Game.dat", narv::fixture::EncodeBasicData(file)));
    std::string caption;
    duringPlay_ = [&] { caption = GameCaptionText(); };
    const auto r = RunGame("", 1);
    // A file that could not be read would show a box, so a count of zero rules out a start that
    // carried on without its data.
    EXPECT_EQ(PlatformTest_LastMessageBox().count, 0) << c.what << ": " << r.stderrText;
    EXPECT_EQ(g_BasicData.String(0), "試験のゲーム") << c.what;
    EXPECT_EQ(g_BasicData.DataVersion(), 231) << c.what;
    EXPECT_EQ(caption.rfind("試験のゲーム", 0), 0u) << c.what << ": " << caption;
  }
}

TEST_F(BasicDataAtStartUp, AMissingGameDatShowsItsBoxAndTheGameStillStarts) {
  // Unlike a missing CommonEvent.dat, which ends the start with code 1, a missing Game.dat is
  // reported and the run goes on to a normal end with code 0.
  std::filesystem::remove(game_.PathOf("Data/BasicData/Game.dat"));
  const auto r = RunGame("", 1);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.stderrText.find("box: Read Error: "), std::string::npos) << r.stderrText;
}

}  // namespace
}  // namespace narv

namespace narv {
namespace {

using EntryTest = narv::test::ShellTest;

TEST_F(EntryTest, AGameFolderThatCannotBeEnteredIsReportedAndEndsWithCodeOne) {
  const std::string folder = game_.Root().string() + "/locked";
  // A regular file under the folder's name cannot be entered by any user, whereas permission bits
  // would not stop a test run as root.
  ASSERT_TRUE(game_.Text("locked", "a file, not a folder"));
  testing::internal::CaptureStderr();
  // Here RunPlayer returns its code instead of leaving through the exit hook, so no hook is
  // installed.
  EXPECT_EQ(RunPlayer(Invocation{folder, "", ""}), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("box: narv-player: The game folder cannot be opened: " + folder), std::string::npos) << err;
}

}  // namespace
}  // namespace narv

namespace narv {
namespace {

using FailedStart = narv::test::ShellTest;

TEST_F(FailedStart, AStartThatFailsNeverEndsWithCodeZero) {
  ASSERT_TRUE(game_.Text("Game.ini", "[DEFAULT]\r\r\nStart=0\r\nFrameSkip=2\r\n"));
  // No display and no window driver asked for: the platform cannot start.
  const char* display = std::getenv("DISPLAY");
  // Copied before the unsetenv below, which may invalidate the pointer getenv returned.
  const std::string savedDisplay = display ? display : "";
  setenv("NARV_BACKEND", "sdl", 1);
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  PlatformTest_Reset();
  const auto r = RunGame("", 1);
  // The environment belongs to the whole process, so the headless backend is chosen again before
  // later tests run.
  setenv("NARV_BACKEND", "headless", 1);
  if (!savedDisplay.empty()) setenv("DISPLAY", savedDisplay.c_str(), 1);
  PlatformTest_Reset();
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 1) << r.stderrText;
  EXPECT_NE(r.stderrText.find("box: "), std::string::npos) << "the failed start's box";
  const std::string ini = narv::test::ReadFile(game_.PathOf("Game.ini"));
  // The leading line break makes sure the key starts a line and is not the tail of a longer name.
  EXPECT_NE(ini.find("\nFrameSkip=2\r\n"), std::string::npos) << "the player's frame skip is kept\n" << ini;
  EXPECT_NE(ini.find("\nStart=0\r\n"), std::string::npos) << ini;
}

// Every end before the game took the settings' frame skip writes back the
// settings as the file held them, the start marker cleared: an end before
// the file was even read, and ends between the read and the title load
// that takes them.
TEST_F(FailedStart, AnEndBeforeTheGameTookTheSettingsKeepsThem) {
  // The file is compared byte for byte, including the odd line end after [DEFAULT] and the remark
  // behind SEandBGM. A change to any key, default or order that the writer uses has to be repeated
  // here.
  const std::string kept =
      "[DEFAULT]\r\r\nStart=0\r\nSoftModeFlag=0\r\nWindowModeFlag=1\r\nSEandBGM=1  # 0:No Sound 1:Only SE "
      "2:Only BGM 3:SE+BGM ON\r\nFrameSkip=2\r\nProxy=proxy.test\r\nProxyPort=8080\r\nScreenShotFlag=0\r\n"
      "F12_Reset=0\r\nDisplay_Number=0\r\nOld_DirectX_Use=0\r\nClipBoard_Use=0\r\nMainText_to_ClipBoard=1\r\n"
      "SelectedText_to_ClipBoard_F2=1\r\n";
  struct Case {
    const char* what;
    const char* commandLine;
    const char* damaged;  // a file of the game cut short, or null
    const char* removed;  // a file of the game removed, or null
  };
  const Case cases[] = {
      {"no data folder: the end comes before the file is read", "-f NoSuchFolder", nullptr, nullptr},
      {"a damaged database read at the start", "", "Data/BasicData/DataBase.dat", nullptr},
      {"no common events for the title load", "", nullptr, "Data/BasicData/CommonEvent.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartCase();
    // As the file was left with the marker of a start that died.
    std::string before = kept;
    // Both strings are 7 characters long, so only the digit changes and the rest of the file stays
    // equal to kept.
    before.replace(before.find("Start=0"), 7, "Start=1");
    ASSERT_TRUE(game_.Text("Game.ini", before));
    // Cut to 14 bytes, the file still exists, so the failure comes from its contents and not from
    // a missing file.
    if (c.damaged) std::filesystem::resize_file(game_.PathOf(c.damaged), 14);
    if (c.removed) std::filesystem::remove(game_.PathOf(c.removed));
    const auto r = RunGame(c.commandLine, 1);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 1) << r.stderrText;
    // The file went in with Start=1 and has to come out with Start=0 and nothing else altered.
    EXPECT_EQ(narv::test::ReadFile(game_.PathOf("Game.ini")), kept);
  }
}

TEST_F(FailedStart, AMissingDataFolderOrOneOutsideTheGameFolderStopsTheStart) {
  // A sibling of the game folder, which is dir_/game. Both "../out" and "Data/../../out" lead
  // here: the second goes down into Data, then up twice to dir_. The map file inside is the bait
  // that must stay where it is.
  const auto out = dir_.Path() / "out";
  std::filesystem::create_directories(out / "_NetDownloadData/Map");
  ASSERT_TRUE(narv::fixture::GameFolderWriter(out).Text("_NetDownloadData/Map/a.mps", "a"));
  for (const char* line : {"-f NoSuchFolder", "-f ../out", "-f Data/../../out"}) {
    // Starts afresh for each line. dir_ belongs to the fixture object and survives this, so the
    // out folder prepared above stays. TearDown has to come first, as it returns to the folder
    // that SetUp then saves again.
    TearDown();
    SetUp();
    const auto r = RunGame(line, 1);
    EXPECT_TRUE(r.exited) << line;
    EXPECT_EQ(r.exitCode, 1) << line;
    EXPECT_NE(r.stderrText.find("box: Error!: "), std::string::npos) << line << ": " << r.stderrText;
    EXPECT_TRUE(std::filesystem::exists(out / "_NetDownloadData/Map/a.mps")) << line << ": nothing moved outside";
  }
}

TEST_F(FailedStart, AFolderWhosePathCannotBeReadIsNoGameFolder) {
  // Deeper than the longest path getcwd can answer.
  const std::string part(200, 'd');
  ASSERT_EQ(::chdir(dir_.Str().c_str()), 0);
  // Each level adds 201 characters with its slash, so 25 levels make 5025, beyond the 4096 bytes
  // of the usual Linux path limit. Going down one relative step at a time works because no single
  // call sees the long path.
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(::mkdir(part.c_str(), 0755), 0);
    ASSERT_EQ(::chdir(part.c_str()), 0);
  }
  char buf[8];
  ASSERT_EQ(::getcwd(buf, sizeof buf), nullptr);
  testing::internal::CaptureStderr();
  // An invocation without a game folder means the current one, whose path cannot be had here.
  const int code = RunPlayer(Invocation{});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("The game folder cannot be read"), std::string::npos) << err;
  // The relative name still reaches the deep folder, even though no absolute path to it could be
  // used.
  EXPECT_EQ(::access("Game.ini", F_OK), -1) << "nothing written where the process happened to be";
  // RunPlayer was called directly, so RunGame's return to the saved folder has not happened.
  ASSERT_EQ(::chdir(savedCwd_.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists("/Game.ini"));
}

TEST_F(FailedStart, AMistypedGameFolderIsRefusedWithCodeTwo) {
  ASSERT_TRUE(game_.Text("notes.txt", "a file"));
  // The relative arguments are resolved from here. It is also a real game folder, so a player that
  // ignored the bad argument would find a game to run.
  ASSERT_EQ(::chdir(game_.Root().c_str()), 0);
  for (const std::string& arg : std::vector<std::string>{"no/such/folder", "./Missing", "notes.txt", dir_.Str() + "/gone"}) {
    const Invocation inv = ParseInvocation({arg, "Test_Of_Main"});
    // The folder stays empty and the word is kept apart in notAFolder. That is how RunPlayer tells
    // a mistyped folder (code 2) from no folder at all, which would mean the current one.
    EXPECT_TRUE(inv.gameFolder.empty()) << arg;
    EXPECT_EQ(inv.notAFolder, arg);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunPlayer(inv), 2) << arg;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Not a game folder: " + arg), std::string::npos);
  }
  // A run would have written Game.ini, so its absence shows that no start was attempted.
  EXPECT_FALSE(std::filesystem::exists(game_.PathOf("Game.ini"))) << "no run in the current folder";
  const Invocation token = ParseInvocation({"Test_Of_Main", "-f", "Data"});
  EXPECT_TRUE(token.notAFolder.empty()) << "a word that is no path stays a game token";
  // The tokens are joined again with single spaces, in the order given.
  EXPECT_EQ(token.commandLine, "Test_Of_Main -f Data");
  ASSERT_EQ(::chdir(savedCwd_.c_str()), 0);
}

}  // namespace
}  // namespace narv

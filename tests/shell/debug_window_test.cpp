// The debug window of test play: where it opens, the end of the log it
// shows, the log it saves and opens, its close box; and a game that writes
// to it with the debug-text command and an error report.
#include "shell/debug_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/basic_data.h"
#include "data/text_helpers.h"
#include "fixture/game_folder_writer.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/state/state.h"
#include "platform/testing.h"
#include "platform/testing_dialog.h"
#include "shell/error_reporter.h"
#include "shell/shell_globals.h"
#include "shell_test_support.h"
#include "state/game_state.h"

namespace narv {
namespace {

namespace fs = std::filesystem;

// These tests drive the window directly, without running a game, so a button press or a close
// takes effect when the test itself calls DxProcessMessages.
class DebugWindowTest : public test::ShellTest {
 protected:
  // The folder ends in a slash because the log's path is the folder with the file name appended.
  // The list of shell opens is cleared since the tests compare it whole, and an entry left by an
  // earlier test would fail them.
  void SetUp() override {
    ShellTest::SetUp();
    InstallErrorReporter();
    SvcSetCurrentDirectory(game_.Root().c_str());
    g_Shell.exeFolder = game_.Root().string() + "/";
    ASSERT_EQ(DxInit(), 0);
    g_GameStateBlock.RunState = 1;
    PlatformTest_ClearShellOpens();
  }
  // Reads the file back from disk, so the checks see what was saved and not the text still held in
  // g_Shell.
  std::string LogFile() { return test::ReadFile(game_.PathOf("DebugLog.txt")); }
};

TEST_F(DebugWindowTest, OpensBesideTheGameWindowKeptOnItsMonitorAndEmptiesTheLog) {
  struct Case {
    const char* what;
    int windowX;
    MonitorRect monitor;
    int wantX;
  };
  // The game window is 640 wide at scale 1.
  const Case cases[] = {
      {"room to the right", 100, {0, 0, 1920, 1080}, 100 + 640 + 2},
      {"too near the monitor's right edge", 1500, {0, 0, 1920, 1080}, 1920 - 200},
      {"a second monitor's edge", 2000, {1920, 0, 3840, 1080}, 2000 + 640 + 2},
      {"no monitor recorded: the one under the window", 1500, {0, 0, 0, 0}, 1920 - 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_Shell.monitorRect = c.monitor;
    DxSetWindowPosition(c.windowX, 60);
    // Old text and a cleared flag are set up so that both changes made by Open can be seen: the
    // text goes and the flag is raised.
    g_Shell.debugLogText = "from before\r\n";
    g_Shell.debugLogChanged = 0;
    DebugWindow::Open();
    const PlatformDebugDialog d = PlatformTest_DebugDialog();
    ASSERT_TRUE(d.open);
    EXPECT_TRUE(d.shown);
    EXPECT_EQ(d.x, c.wantX);
    EXPECT_EQ(d.y, 60);
    EXPECT_TRUE(DebugWindow::IsOpen());
    EXPECT_EQ(g_Shell.debugWindow.open, 1);
    EXPECT_EQ(g_Shell.debugLogText, "") << "only what happens afterwards is shown and saved";
    EXPECT_EQ(g_Shell.debugLogChanged, 1);
    DebugWindow::Close();
    EXPECT_FALSE(PlatformTest_DebugDialog().open);
    EXPECT_EQ(g_Shell.debugWindow.open, 0);
  }
}

TEST_F(DebugWindowTest, ShowsTheLastTwoThousandBytesAndTheLastLine) {
  std::string longLog;
  for (int i = 0; longLog.size() < 5000; ++i) longLog += "line " + std::to_string(i) + " of the log\r\n";
  // The loop stops after the line that reaches 5000 bytes; cutting to exactly 5000 makes the
  // wanted tail start at byte 3000.
  longLog.resize(5000);
  struct Case {
    const char* what;
    std::string log;
    std::string shown;
  };
  const Case cases[] = {
      {"a log of 5000 bytes", longLog, longLog.substr(3000)},
      {"a log of exactly 2000 bytes", std::string(1998, 'x') + "\r\n", std::string(1998, 'x') + "\r\n"},
      {"a short log", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"a literal-backslash escape", "C:\x01\x02\x01path\r\n", "C:\\path\r\n"},
  };
  DebugWindow::Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_Shell.debugLogText = c.log;
    g_Shell.debugLogChanged = 1;
    DebugWindow::Refresh();
    const PlatformDebugDialog d = PlatformTest_DebugDialog();
    EXPECT_EQ(d.text, c.shown);
    EXPECT_EQ(g_Shell.debugLogChanged, 0);
  }
  g_Shell.debugLogText = longLog;
  // The flag is still 0 from the last case, so Refresh has to take the new text without relying on
  // it. Testing the flag first is left to the caller.
  DebugWindow::Refresh();
  const PlatformDebugDialog d = PlatformTest_DebugDialog();
  EXPECT_GT(d.firstLine, 10) << "scrolled down to the end of the log";
  EXPECT_LT(d.firstLine, d.lines);

  // A closed window shows nothing, but the change flag still goes.
  DebugWindow::Close();
  g_Shell.debugLogChanged = 1;
  DebugWindow::Refresh();
  EXPECT_EQ(g_Shell.debugLogChanged, 0);
}

TEST_F(DebugWindowTest, TheTailBeginsAtAWholeCharacter) {
  struct Case {
    const char* what;
    std::string log;
    int codePage;
    size_t wantBytes;
  };
  // Two-byte characters whose first byte is the first byte past the cut
  // point's left; the whole character lies before the 2000 bytes.
  const std::string sjisA = "\x82\xA0";  // hiragana a in Shift_JIS
  const std::string utf8E = "\xC3\xA9";  // e acute in UTF-8
  // In the first case 3 + 2 + 1999 bytes make 2004, so the cut falls at offset 4, on the trail
  // byte of the character, and 1999 bytes remain. In the second, 2005 bytes put the cut at offset
  // 5, where a character starts, and all 2000 stay. The third cuts at a trail byte 0x61, the same
  // value as the letter a, so the byte alone cannot tell; what precedes it must be looked at.
  const Case cases[] = {
      {"Shift_JIS cut inside a character", "x\r\n" + sjisA + std::string(1999, 'a'), 932, 1999},
      {"Shift_JIS cut between characters", "x\r\n" + sjisA + sjisA + std::string(1998, 'a'), 932, 2000},
      {"a trail byte that looks like ASCII", "\r\n" + std::string(3, 'b') + "\x82\x61" + std::string(1999, 'a'), 932,
       1999},
      {"UTF-8 cut inside a character", "y" + utf8E + std::string(1999, 'a'), 0, 1999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tail = DebugLogTail(c.log, c.codePage);
    EXPECT_EQ(tail.size(), c.wantBytes);
    // The tail must be an unaltered end of the log, not merely a text of the right length.
    EXPECT_EQ(c.log.substr(c.log.size() - tail.size()), tail);
  }
}

TEST_F(DebugWindowTest, TheSaveButtonWritesTheLogOpensItAndConfirms) {
  DebugWindow::Open();
  // The literal is split before "folder" because a hex escape takes every hex digit that follows:
  // joined, \x01f would be read as one character.
  g_Shell.debugLogText = "first line\r\nC:\x01\x02\x01" "folder\r\n";
  // Both the game's setting and the platform's flag start off, so a save that left the platform
  // running in the background would be caught below.
  g_Shell.alwaysRun = 0;
  DxSetAlwaysRun(0);
  ASSERT_TRUE(PlatformTest_PressDialogButton(kDialogSaveButton));
  EXPECT_FALSE(fs::exists(game_.PathOf("DebugLog.txt"))) << "the press waits for the message pump";
  // Capturing starts before the pump, since the pump runs the save and the save prints its report.
  testing::internal::CaptureStderr();
  DxProcessMessages();
  const std::string err = testing::internal::GetCapturedStderr();

  // The exact match also fixes the order: the confirmation enters the log after the file is
  // written, so it is not in the file.
  EXPECT_EQ(LogFile(), "first line\r\nC:\\folder\r\n");
  EXPECT_EQ(PlatformTest_ShellOpens(), std::vector<std::string>{g_Shell.exeFolder + "DebugLog.txt"});
  EXPECT_NE(err.find("report: Saved the contents of the debug window to DebugLog.txt"), std::string::npos) << err;
  EXPECT_FALSE(narv::platform::State().extras.alwaysRun) << "always-run is the game's own again";
  // The confirmation is a report like any other: it is in the log and the
  // window now.
  EXPECT_NE(g_Shell.debugLogText.find("Saved the contents"), std::string::npos);
  // The test makes no Refresh call, so handling the press must itself have brought the window up
  // to date.
  EXPECT_NE(PlatformTest_DebugDialog().text.find("Saved the contents"), std::string::npos);
}

TEST_F(DebugWindowTest, TheSavedLogIsInThePlatformLocalesCodePage) {
  // The log holds the game's Shift_JIS; the file is for the desktop's editors.
  const std::string utf8 = "ログ保存 ok";
  struct Case {
    const char* what;
    const char* lcAll;
    std::string file;
  };
  const Case cases[] = {
      {"a UTF-8 desktop", "C.UTF-8", utf8 + "\r\n"},
      {"a Shift_JIS desktop, even one the system lacks", "ja_JP.SJIS", "\x83\x8D\x83\x4F\x95\xDB\x91\xB6 ok\r\n"},
      {"the C locale reads as UTF-8", "C", utf8 + "\r\n"},
  };
  const char* saved = std::getenv("LC_ALL");
  // The value is copied before the first setenv, which may invalidate the pointer from getenv.
  // After that the pointer serves only to tell whether the variable was set at all.
  const std::string savedAll = saved ? saved : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setenv("LC_ALL", c.lcAll, 1);
    // The window is opened before the log is filled, because Open empties the log.
    DebugWindow::Open();
    g_Shell.debugLogText = Utf8ToCodePage(utf8.c_str(), g_BasicData.LocaleName());
    g_Shell.debugLogText += "\r\n";
    // Guards the premise of the test: if the log were UTF-8 already, the UTF-8 cases would pass
    // without any conversion.
    ASSERT_EQ(g_Shell.debugLogText.rfind("\x83\x8D", 0), 0u) << "the log itself is Shift_JIS";
    testing::internal::CaptureStderr();
    DebugWindow::SaveLog();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(LogFile(), c.file);
    DebugWindow::Close();
  }
  if (saved) setenv("LC_ALL", savedAll.c_str(), 1);
  else unsetenv("LC_ALL");
}

TEST_F(DebugWindowTest, TheSaveButtonGivesTheKeyboardBackToTheGame) {
  DebugWindow::Open();
  EXPECT_FALSE(PlatformTest_DebugDialog().focused) << "opening leaves the game the keyboard";
  // Pressing the button gives the dialog the focus, as a click does.
  SvcFocusWindow(g_Shell.debugWindow.dialog);
  ASSERT_TRUE(PlatformTest_DebugDialog().focused);
  ASSERT_TRUE(PlatformTest_PressDialogButton(kDialogSaveButton));
  testing::internal::CaptureStderr();
  DxProcessMessages();
  const std::string err = testing::internal::GetCapturedStderr();
  // Makes sure the save ran as far as its report, so the focus check below looks at the state
  // after a completed save.
  ASSERT_NE(err.find("report: Saved the contents"), std::string::npos) << err;
  EXPECT_FALSE(PlatformTest_DebugDialog().focused) << "the game's keys reach the game again";
}

TEST_F(DebugWindowTest, AFailedSaveIsNeitherOpenedNorConfirmed) {
  DebugWindow::Open();
  // The log is filled after Open, so there is something to save and only the target can make the
  // save fail.
  g_Shell.debugLogText = "a line\r\n";
  // A folder where the log would go cannot be replaced by the file.
  fs::create_directories(game_.PathOf("DebugLog.txt/inside"));
  testing::internal::CaptureStderr();
  DebugWindow::SaveLog();
  const std::string err = testing::internal::GetCapturedStderr();
  // The failure appears as a message box, printed with "box: ", while a confirmation would be
  // printed with "report: ".
  EXPECT_NE(err.find("box: "), std::string::npos) << err;
  EXPECT_NE(err.find("DebugLog.txt"), std::string::npos) << err;
  EXPECT_EQ(err.find("report: "), std::string::npos) << "no confirmation of a save that did not happen: " << err;
  EXPECT_TRUE(PlatformTest_ShellOpens().empty());
  EXPECT_TRUE(fs::is_directory(game_.PathOf("DebugLog.txt/inside")));
}

TEST_F(DebugWindowTest, TheCloseBoxEndsTheWindowAndANewOneCanOpen) {
  DebugWindow::Open();
  ASSERT_TRUE(PlatformTest_CloseDialog());
  EXPECT_TRUE(DebugWindow::IsOpen()) << "until the message pump delivers the close";
  DxProcessMessages();
  EXPECT_FALSE(DebugWindow::IsOpen());
  EXPECT_FALSE(PlatformTest_DebugDialog().open);
  EXPECT_EQ(g_Shell.debugWindow.dialog, nullptr);

  DebugWindow::Open();
  EXPECT_TRUE(DebugWindow::IsOpen());
  EXPECT_TRUE(PlatformTest_DebugDialog().open);
  // Text reaching the second dialog shows that Refresh uses the new handle and not the one of the
  // closed window.
  g_Shell.debugLogText = "after reopening\r\n";
  DebugWindow::Refresh();
  EXPECT_EQ(PlatformTest_DebugDialog().text, "after reopening\r\n");
}

// A test-play game opened with the debug window: a parallel common event
// writes a debug text, then asks to watch a map event's self variable where
// there is no map event, which is reported.
class DebugWindowGameTest : public test::ShellTest {
 protected:
  void StartCase() override {
    ShellTest::StartCase();
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription("commonevents Data/BasicData/CommonEvent.dat <<END\n"
                                          "event Writer\n"
                                          "start 3\n"
                                          "cmd 106 : Hello from the event\n"
                                          "cmd 106 : ValWatch:ON=1100000\n"
                                          "cmd 180 6000\n"
                                          "END\n",
                                          game_, &error))
        << error;
  }
};

TEST_F(DebugWindowGameTest, ShowsTheDebugTextAndTheReportAndSavesThem) {
  std::string shownAtFive;
  // The text is read before the button is pressed, so it holds no confirmation. Pressing at pass 5
  // of a run of 8 leaves later passes in which the message pump can deliver the press.
  eachPass_ = [&](int pass) {
    if (pass == 5) {
      shownAtFive = PlatformTest_DebugDialog().text;
      PlatformTest_PressDialogButton(kDialogSaveButton);
    }
  };
  const RunResult r = RunGame("Test_Of_Main Use_Debug_Window", 8);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;

  const size_t text = shownAtFive.find("Hello from the event -->[");
  const size_t report = shownAtFive.find("there is no calling map event => 1100000");
  // Both finds are checked against npos before the order is compared: with a missing report, npos
  // is the largest value and the comparison would pass.
  EXPECT_NE(text, std::string::npos) << shownAtFive;
  EXPECT_NE(report, std::string::npos) << shownAtFive;
  EXPECT_LT(text, report) << "in the order they happened";
  EXPECT_NE(r.stderrText.find("report: Tried to store"), std::string::npos) << r.stderrText;

  const std::string saved = test::ReadFile(game_.PathOf("DebugLog.txt"));
  // Searching backwards from position 0 can match only at the start, so the debug text must be the
  // first thing in the file.
  EXPECT_EQ(saved.rfind("Hello from the event -->[", 0), 0u) << saved;
  EXPECT_NE(saved.find("there is no calling map event => 1100000\r\n"), std::string::npos) << saved;
  EXPECT_NE(r.stderrText.find("report: Saved the contents of the debug window to DebugLog.txt"), std::string::npos)
      << r.stderrText;
  EXPECT_EQ(PlatformTest_ShellOpens(), std::vector<std::string>{game_.Root().string() + "/DebugLog.txt"});
  EXPECT_FALSE(PlatformTest_DebugDialog().open) << "shut-down closes the window";
}

TEST_F(DebugWindowGameTest, NoWindowWithoutTheCommandLineToken) {
  bool seen = false;
  // The state is gathered on each pass because shut-down closes the window; a look after the run
  // would find it closed either way.
  eachPass_ = [&](int) { seen = seen || PlatformTest_DebugDialog().open; };
  RunGame("Test_Of_Main", 4);
  EXPECT_FALSE(seen);
}

}  // namespace
}  // namespace narv

/*
 * Checks what a reported error leaves behind and when it is dropped. ReportError takes a flush
 * flag and three texts; it writes them to the log file and the debug log, shows a box and keeps
 * the text as the last error, unless the game is not running, is restarting or has lost its
 * window. WaitForReportDismissal and BuildEventCallChainText are tested on their own. The fixture
 * gives the reporter a game folder, a started platform and a running state, without which reports
 * would be dropped.
 */
#include "shell/error_reporter.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <filesystem>
#include <string>

#include "data/path_helpers.h"
#include "interpreter/event_interpreter.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/state/state.h"
#include "platform/testing.h"
#include "save/save_manager.h"
#include "save/save_values.h"
#include "shell/input_state.h"
#include "shell/shell_globals.h"
#include "shell_test_support.h"

namespace narv {
namespace {

class ErrorReporter : public narv::test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InstallErrorReporter();
    SvcSetCurrentDirectory(game_.Root().c_str());
    g_Shell.exeFolder = game_.Root().string() + "/";
    ASSERT_EQ(DxInit(), 0);
    // A report is dropped while RunState is 0, so the tests would see neither log nor box without
    // this.
    g_GameStateBlock.RunState = 1;
  }
  std::string ErrorLog() { return narv::test::ReadFile(game_.PathOf("Game_ErrorLog.txt")); }
};

TEST_F(ErrorReporter, AReportIsLoggedShownAndKept) {
  g_RunningMapEventId = 3;
  g_RunningLine = 12;
  testing::internal::CaptureStderr();
  ReportError(false, "Something broke", "Map 1 event 3", "a detail");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "report: Something broke | Map 1 event 3 | a detail\n");
  EXPECT_EQ(ErrorLog(), "Something broke\r\nMap 1 event 3\r\na detail\r\n--------------------\r\n");
  EXPECT_EQ(g_Shell.lastErrorText, "Something broke\nMap 1 event 3\na detail");
  EXPECT_NE(g_Shell.debugLogText.find("Something broke\r\nMap 1 event 3\r\na detail\r\n -->[MapEv3/"), std::string::npos)
      << g_Shell.debugLogText;
  EXPECT_NE(g_Shell.debugLogText.find("12"), std::string::npos);
  EXPECT_EQ(g_GameStateBlock.RunState, 1) << "a report never ends the game";

  // The box was drawn over the game and presented: dark green at 240/255.
  auto& front = *narv::platform::State().front;
  // The mask leaves red, green and blue. The tolerance of 1 on the green allows for rounding when
  // the box is blended over the black frame.
  const uint32_t inBox = front.Row(250)[5] & 0xFFFFFF;
  EXPECT_EQ(inBox >> 16, 0u);
  EXPECT_NEAR(static_cast<int>((inBox >> 8) & 0xFF), 47, 1);
  EXPECT_EQ(front.Row(100)[5] & 0xFFFFFF, 0u) << "above the box";
}

// When the log would pass the bound, about half of it is cut from the front, and the cut is moved
// to the start of an entry so that no report is left in pieces.
TEST_F(ErrorReporter, TheDebugLogStaysWithinTheErrorLogsBoundFromAWholeEntryOn) {
  // A log just under the bound, of whole entries, as the window, closed,
  // never shortens it.
  const std::string entry = "an older report\r\nwhere it was\r\nits detail\r\n -->[MapEv1/7]\r\n";
  // The entries are 59 bytes long, so the filled log ends 100 to 158 bytes below the bound and the
  // three reports carry it over.
  std::string log;
  while (log.size() + entry.size() <= static_cast<size_t>(kErrorLogLimitBytes) - 100) log += entry;
  g_Shell.debugLogText = log;
  g_RunningMapEventId = 3;
  g_RunningLine = 12;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) ReportError(false, "newest " + std::to_string(i), "Map 1 event 3", "a detail");
  testing::internal::GetCapturedStderr();
  const std::string& kept = g_Shell.debugLogText;
  EXPECT_LE(kept.size(), static_cast<size_t>(kErrorLogLimitBytes));
  // The cut may miss the exact half by up to one old entry, and the new reports add a little,
  // hence the loose limits on both sides.
  EXPECT_GT(kept.size(), log.size() / 2 - entry.size()) << "the newest half is kept";
  EXPECT_LT(kept.size(), log.size() / 2 + 1000);
  // Searching backwards from position 0 can only match at the very start, so this tests how the
  // text begins.
  EXPECT_EQ(kept.rfind("an older report\r\n", 0), 0u) << "it begins with a whole entry";
  for (const char* newest : {"newest 0\r\nMap 1 event 3\r\na detail\r\n -->[MapEv3/", "newest 2"}) {
    EXPECT_NE(kept.find(newest), std::string::npos) << newest;
  }
  EXPECT_EQ(kept.substr(kept.size() - 2), "\r\n");
}

// The bytes the heap has handed out and not taken back.
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

TEST_F(ErrorReporter, AReportLeavesNothingBehindButItsLogLines) {
  g_RunningMapEventId = 3;
  g_RunningLine = 12;
  // Long enough that a std::string cannot hold them in place: a copy that was kept would show up
  // in the heap count.
  const std::string message(120, 'm'), location(120, 'l'), detail(100, 'd');
  auto report = [&](int n) {
    for (int i = 0; i < n; ++i) ReportError(false, message, location, detail);
  };
  constexpr int kReports = 200;
  // The log has room for all of them, so it takes nothing more from the heap.
  g_Shell.debugLogText.reserve(1 << 20);
  testing::internal::CaptureStderr();
  report(20);  // fonts, caches and buffers are made by the first reports
  // The capacity of the log is taken off both readings, so its own buffer does not count as
  // something left behind.
  const size_t before = HeapInUse() - g_Shell.debugLogText.capacity();
  report(kReports);
  const size_t after = HeapInUse() - g_Shell.debugLogText.capacity();
  testing::internal::GetCapturedStderr();
  // The limit is 200 * 16 = 3200 bytes for all reports together; keeping one 120-byte message per
  // report would already come to 24000. The difference is signed because the heap may also have
  // shrunk.
  EXPECT_LT(static_cast<long long>(after) - static_cast<long long>(before), kReports * 16)
      << "bytes per report: " << (static_cast<double>(after) - before) / kReports;
}

TEST_F(ErrorReporter, DroppedWhileRestartingOrNotRunning) {
  // The plus signs turn the lambdas into plain function pointers, which gives both the one type
  // that the list needs.
  for (auto set : {+[] { g_GameStateBlock.RunState = 0; }, +[] { g_GameStateBlock.RestartPending = 1; }}) {
    // A fresh block for each pass, so the second is dropped for its pending restart and not for
    // the RunState of 0 set by the first.
    g_GameStateBlock = GameStateBlock();
    g_GameStateBlock.RunState = 1;
    set();
    testing::internal::CaptureStderr();
    ReportError(false, "m", "l", "d");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ErrorLog(), "");
    EXPECT_EQ(g_Shell.lastErrorText, "");
  }
}

// A saved value waits in DeferredWrites while its file is still empty. The same report is made
// three times, without the flag, with it but dropped, and with it while running; only the last may
// fill the file.
TEST_F(ErrorReporter, AReportWithTheFlushFlagWritesPendingSaveValuesFirst) {
  SvcSetExeFolder(game_.Root().string());
  WriteSavedString(1, 3'000'001, "pending", "Save/SaveData");
  const std::filesystem::path file = game_.PathOf("Save/SaveData01.sav");
  testing::internal::CaptureStderr();
  ReportError(false, "m", "l", "d");
  EXPECT_EQ(std::filesystem::file_size(file), 0u) << "no flush flag";
  g_GameStateBlock.RestartPending = 1;
  ReportError(true, "m", "l", "d");
  EXPECT_EQ(std::filesystem::file_size(file), 0u) << "a dropped report flushes nothing";
  g_GameStateBlock.RestartPending = 0;
  ReportError(true, "m", "l", "d");
  testing::internal::GetCapturedStderr();
  EXPECT_GT(std::filesystem::file_size(file), 0u);
  EXPECT_TRUE(g_SaveManager.DeferredWrites.empty());
  SvcSetExeFolder("");
}

TEST_F(ErrorReporter, TheGameFolderIsCutFromTheTexts) {
  const std::string f = g_Shell.exeFolder;
  ReportError(false, "cannot read " + f + "Data/a.png", f + "Data/x", "see " + f + "y");
  EXPECT_EQ(g_Shell.lastErrorText, "Data/a.png\nData/x\nsee " + f + "y")
      << "the message loses everything up to the folder; the others only a leading folder";
}

// The log is written before the closed window takes effect, which is why the file has the report
// while stderr and the last error text stay empty. The game is then ended through RunState -1, and
// the step counter is put at its limit.
TEST_F(ErrorReporter, AClosedWindowEndsTheGameWithoutABox) {
  PlatformTest_CloseWindow();
  DxProcessMessages();
  testing::internal::CaptureStderr();
  ReportError(false, "m", "l", "d");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(g_GameStateBlock.RunState, -1);
  EXPECT_EQ(g_CommandStepCounter, kCommandStepLimit);
  EXPECT_NE(ErrorLog().find("m\r\n"), std::string::npos) << "still logged";
  EXPECT_EQ(g_Shell.lastErrorText, "");
}

TEST_F(ErrorReporter, WaitEndsOnANewPressAtOnceAndOnAHeldKeyOnThe11thPoll) {
  // A fresh press dismisses at the first poll: no wait step at all.
  PlatformTest_KeyDown(28);
  int64_t t0 = DxGetTickMicros();
  EXPECT_TRUE(WaitForReportDismissal());
  // One wait step takes 16,000 microseconds, so anything below that means the wait never slept.
  EXPECT_LT(DxGetTickMicros() - t0, 16'000);

  // Held from before the report: ten waits, dismissed on the 11th poll.
  g_Input.buttonHeld[0] = 1;
  t0 = DxGetTickMicros();
  EXPECT_TRUE(WaitForReportDismissal());
  const int64_t waited = DxGetTickMicros() - t0;
  EXPECT_GE(waited, 10 * 16'000);
  EXPECT_LT(waited, 11 * 16'000);
  PlatformTest_KeyUp(28);
}

// The result tells the two endings apart: true for a dismissal by key, false when the window is
// gone. Input and poller are both reset in between, so that the F12 press cannot end the second
// wait.
TEST_F(ErrorReporter, WaitEndsOnF12AndOnAClosedWindow) {
  g_Input = InputState();
  g_Shell.inputPoller.Reset();
  PlatformTest_KeyDown(88);
  EXPECT_TRUE(WaitForReportDismissal());
  PlatformTest_KeyUp(88);
  g_Input = InputState();
  g_Shell.inputPoller.Reset();
  PlatformTest_CloseWindow();
  EXPECT_FALSE(WaitForReportDismissal());
}

// With true the chain starts at the innermost event and is joined by arrows to the left; with
// false it starts at the outermost. A caller's line is printed one lower than it is stored, so
// top's 4 appears as line3 once it has a child.
TEST(EventCallChain, EntriesAndSeparators) {
  EXPECT_EQ(BuildEventCallChainText(nullptr, true), "");
  EventInterpreter top;
  top.mapEventId = 5;
  top.line = 4;
  EXPECT_EQ(BuildEventCallChainText(&top, true), "Ev5  line4") << "a map event alone leaves two blanks";
  EventInterpreter& child = top.AddChild();
  child.commonEventId = 12;
  child.line = 3;
  EXPECT_EQ(BuildEventCallChainText(&child, true), "Common12 line3 <- \r\nEv5  line3")
      << "a caller shows the line that called";
  EXPECT_EQ(BuildEventCallChainText(&child, false), "Ev5  line3 -> \r\nCommon12 line3");
  EventInterpreter both;
  both.mapEventId = 5;
  both.commonEventId = 12;
  both.line = 3;
  EXPECT_EQ(BuildEventCallChainText(&both, false), "Ev5 Common12 line3");
}

}  // namespace
}  // namespace narv

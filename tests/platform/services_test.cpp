/*
 * Drives the window, desktop, clipboard, keyboard, dialog and process services on the headless
 * platform and checks both their answers and the side effects left behind. The effects are read
 * back through the PlatformTest_ probes or from captured stderr, where a message box or report
 * becomes one line of text. All but the death test run on the shared fixture; that one resets and
 * starts the platform itself in a child process. Tests that need a window or a keyboard call
 * DxInit first, while boxes and reports must answer before it too.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dx.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace {

using Services = narv::test::PlatformTest;

TEST_F(Services, HeadlessMessageBoxIsOneLineAndAnswersOk) {
  testing::internal::CaptureStderr();
  const int answer = SvcMessageBox(nullptr, "line one\r\nline two\nend", "Title", kSvcButtonsOkCancel);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, kSvcOk);
  // Only the stderr copy is escaped, with each CR and LF spelt as a backslash and a letter, so the
  // whole box compares as one line; the recorded text keeps its real breaks.
  EXPECT_EQ(err, "box: Title: line one\\r\\nline two\\nend\n");
  const auto box = PlatformTest_LastMessageBox();
  EXPECT_EQ(box.caption, "Title");
  EXPECT_EQ(box.text, "line one\r\nline two\nend");
  EXPECT_EQ(box.count, 1);

  ASSERT_EQ(DxInit(), 0);
  testing::internal::CaptureStderr();
  SvcMessageBox(nullptr, "after start", "T2", kSvcButtonsOk);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "box: T2: after start\n");
}

TEST_F(Services, ReportLineFormat) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(SvcShowReport("message", "where\nnext", "detail"), 1) << "a headless run answers the report itself";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "report: message | where\\nnext | detail\n");
}

TEST_F(Services, ExitHookSeesTheCode) {
  narv::test::InstallThrowingExitHook();
  try {
    // The hook leaves by throwing, so FAIL is reached only if the call returns.
    SvcExitProcess(7);
    FAIL() << "the hook did not run";
  } catch (const narv::test::ExitCalled& e) {
    EXPECT_EQ(e.code, 7);
  }
}

TEST(ServicesDeath, ExitWithoutHookEndsTheProcessWithItsCode) {
  // The threadsafe style runs the test binary afresh for the child, so threads alive in this
  // process cannot disturb it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PlatformTest_Reset();
        DxInit();
        SvcExitProcess(3);
      },
      testing::ExitedWithCode(3), "");
}

TEST_F(Services, LanguageFromTheEnvironment) {
  struct Case {
    const char* narvLang;
    const char* lang;
    const char* want;
  };
  // NARV_LANG wins over LANG, as "en" with a Japanese LANG shows; a language other than Japanese,
  // or none, gives English.
  const Case cases[] = {
      {"ja", nullptr, "Japanese"},      {"en", "ja_JP.UTF-8", "English"}, {nullptr, "ja_JP.UTF-8", "Japanese"},
      {nullptr, "de_DE.UTF-8", "English"}, {nullptr, nullptr, "English"},
  };
  const char* savedLang = std::getenv("NARV_LANG");
  // Copied before the loop because setenv and unsetenv may invalidate the pointer from getenv;
  // afterwards savedLang serves only as a null test.
  const std::string keep = savedLang ? savedLang : "";
  for (const Case& c : cases) {
    c.narvLang ? setenv("NARV_LANG", c.narvLang, 1) : unsetenv("NARV_LANG");
    // These two normally override LANG, so a value from the developer's shell could otherwise
    // decide the result.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
    PlatformTest_Reset();
    EXPECT_EQ(SvcSystemLanguageName(), c.want) << (c.narvLang ? c.narvLang : "-") << " " << (c.lang ? c.lang : "-");
  }
  savedLang ? setenv("NARV_LANG", keep.c_str(), 1) : unsetenv("NARV_LANG");
}

TEST_F(Services, FixedHeadlessDesktop) {
  EXPECT_EQ(SvcDesktopColorDepth(), 32);
  const auto monitors = SvcMonitorRects();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].right, 1920);
  EXPECT_EQ(monitors[0].bottom, 1080);
  EXPECT_EQ(DxGetDisplayCount(), 1);
}

TEST_F(Services, WindowOperationsAreRecorded) {
  ASSERT_EQ(DxInit(), 0);
  DxSetWindowTitle("A title");
  DxSetWindowScale(2.0);
  DxSetWindowPosition(40, -20);
  // Leaving windowed mode comes last, so the checks also show that title, scale and position
  // survive it.
  ChangeWindowMode(0);
  const auto w = PlatformTest_WindowState();
  EXPECT_EQ(w.title, "A title");
  EXPECT_DOUBLE_EQ(w.scaleX, 2.0);
  EXPECT_DOUBLE_EQ(w.scaleY, 2.0) << "-1 means the same as x";
  EXPECT_EQ(w.x, 40);
  EXPECT_EQ(w.y, 0) << "a window above the desktop is moved to 0";
  EXPECT_FALSE(w.windowed);
  EXPECT_DOUBLE_EQ(DxGetWindowScale(), 2.0);
  EXPECT_EQ(DxIsWindowActive(), 1);
  EXPECT_NE(DxGetMainWindowHandle(), nullptr);
}

TEST_F(Services, HeadlessClipboardKeepsTheLastTextAndRefusesAnEmptyOne) {
  ASSERT_EQ(DxInit(), 0);
  EXPECT_EQ(PlatformTest_Clipboard(), "");
  EXPECT_TRUE(SvcSetClipboardText("\xE3\x81\x82 first"));
  EXPECT_TRUE(SvcSetClipboardText("second"));
  EXPECT_FALSE(SvcSetClipboardText(""));
  EXPECT_FALSE(SvcSetClipboardText(nullptr));
  EXPECT_EQ(PlatformTest_Clipboard(), "second") << "a refused text leaves the clipboard as it was";
}

TEST_F(Services, PrintScreenIsReadFromTheKeyboardItself) {
  ASSERT_EQ(DxInit(), 0);
  EXPECT_FALSE(SvcIsPrintScreenDown());
  // No message pump runs between key event and query, so the answer must follow the key's present
  // state.
  PlatformTest_KeyDown(0xB7);
  EXPECT_TRUE(SvcIsPrintScreenDown());
  PlatformTest_KeyUp(0xB7);
  EXPECT_FALSE(SvcIsPrintScreenDown());
}

TEST_F(Services, CloseIsStickyAndEndIsIdempotent) {
  ASSERT_EQ(DxInit(), 0);
  EXPECT_EQ(DxProcessMessages(), 0);
  PlatformTest_CloseWindow();
  EXPECT_NE(DxProcessMessages(), 0);
  // A main loop that misses the first non-zero answer must still learn of the close.
  EXPECT_NE(DxProcessMessages(), 0);
  EXPECT_EQ(DxGetDisplayChangeCloseFlag(), 1);
  EXPECT_EQ(DxEnd(), 0);
  EXPECT_EQ(DxEnd(), 0);
}

// At namespace scope because the callback is a lambda without captures.
int g_restores = 0;
TEST_F(Services, SoftResetCallsTheRestoreCallbackInsideThePump) {
  ASSERT_EQ(DxInit(), 0);
  g_restores = 0;
  DxSetGraphicsRestoreCallback([] { ++g_restores; });
  PlatformTest_RequestDeviceReset(false);
  EXPECT_EQ(g_restores, 0) << "the reset arrives between frames";
  DxProcessMessages();
  EXPECT_EQ(g_restores, 1);
}

}  // namespace

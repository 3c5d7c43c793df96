// The debug dialog in a headless run: a record of its texts, scroll and
// place, whose close box and button reach its procedure through the message
// pump; and document opening, which a headless run only records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dx.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "platform/testing_dialog.h"
#include "support/test_support.h"

namespace {

using DebugDialog = narv::test::PlatformTest;

// One call of Proc, kept so that a test can check order and arguments once the pump has returned.
struct Heard {
  void* dlg;
  unsigned msg;
  uintptr_t w;
};
std::vector<Heard> g_heard;
// While set, Proc destroys the dialog from inside its own close message. It is a global, so the
// test that sets it clears it again at its end.
bool g_destroyOnClose = false;

int Proc(void* dlg, unsigned msg, uintptr_t w, intptr_t) {
  g_heard.push_back({dlg, msg, w});
  if (msg == kMsgClose && g_destroyOnClose) SvcDestroyWindow(dlg);
  return 0;
}

// Makes n lines of one repeated letter each, going from a to z and round again. The last line is
// ended too, so a view counts n + 1 of them: 101 for Lines(100, 200).
std::string Lines(int n, int width) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(static_cast<size_t>(width), static_cast<char>('a' + i % 26)) + "\r\n";
  return s;
}

TEST_F(DebugDialog, KeepsItsTextsPlaceAndScrollHeldToTheText) {
  ASSERT_EQ(DxInit(), 0);
  void* dlg = SvcCreateDebugDialog(DxGetMainWindowHandle(), &Proc);
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(PlatformTest_DebugDialog().shown) << "made hidden";
  EXPECT_EQ(SvcMoveDialog(dlg, 700, 40), 0);
  EXPECT_EQ(SvcShowDialog(dlg), 0);

  // 100 lines of 200 characters: far wider and taller than the view.
  ASSERT_EQ(SvcDialogSetText(dlg, kDialogTextView, Lines(100, 200).c_str()), 0);
  ASSERT_EQ(SvcDialogSetText(dlg, kDialogLabel, "label"), 0);
  PlatformDebugDialog d = PlatformTest_DebugDialog();
  EXPECT_TRUE(d.open);
  EXPECT_TRUE(d.shown);
  EXPECT_EQ(d.x, 700);
  EXPECT_EQ(d.y, 40);
  EXPECT_EQ(d.label, "label");
  EXPECT_EQ(d.lines, 101) << "the last line end starts an empty line";
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(SvcDialogRect(dlg, &left, &top, &right, &bottom), 0);
  EXPECT_EQ(left, 700);
  EXPECT_EQ(right - left, d.width);

  struct Case {
    const char* what;
    int columns, lines;
    int wantX;       // -1: held at the widest line's end
    int wantLine;    // -1: held so the last line is in view
  };
  const Case cases[] = {
      {"3 columns and 5 lines down", 3, 5, 3 * kDialogColumnPixels, 5},
      {"back past the start", -100, -100, 0, 0},
      {"far past the end", 100000, 65535, -1, -1},
  };
  int firstX = 0, firstLine = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Setting the text puts the view back at the top left, so each case starts from the same
    // position whatever the one before it did.
    SvcDialogSetText(dlg, kDialogTextView, Lines(100, 200).c_str());
    ASSERT_EQ(SvcDialogSetScroll(dlg, kDialogTextView, c.columns, c.lines), 0);
    ASSERT_EQ(SvcDialogGetScroll(dlg, kDialogTextView, &firstX, &firstLine), 0);
    if (c.wantX >= 0) {
      EXPECT_EQ(firstX, c.wantX);
      EXPECT_EQ(firstLine, c.wantLine);
    } else {
      // Where the view stops depends on its size, so only bounds are checked. Lines count from 0,
      // so the last of the 101 has the number 100.
      EXPECT_GT(firstX, 0);
      EXPECT_LT(firstX, 200 * kDialogColumnPixels) << "a line is still partly in view";
      EXPECT_GT(firstLine, 50);
      EXPECT_LT(firstLine, 101) << "the last line is still in view";
    }
  }
  // New text starts at the top left again, as an edit control does.
  SvcDialogSetText(dlg, kDialogTextView, "short");
  SvcDialogGetScroll(dlg, kDialogTextView, &firstX, &firstLine);
  EXPECT_EQ(firstX, 0);
  EXPECT_EQ(firstLine, 0);
  EXPECT_EQ(SvcDialogSetScroll(dlg, kDialogTextView, 5, 5), 0);
  SvcDialogGetScroll(dlg, kDialogTextView, &firstX, &firstLine);
  EXPECT_EQ(firstX, 0) << "a text narrower than the view does not scroll";
  EXPECT_EQ(firstLine, 0);

  EXPECT_EQ(SvcDestroyWindow(dlg), 0);
  EXPECT_FALSE(PlatformTest_DebugDialog().open);
  // A gone dialog and a handle that never was one are refused alike.
  int dummy = 0;
  for (void* bad : {dlg, static_cast<void*>(&dummy), static_cast<void*>(nullptr)}) {
    EXPECT_EQ(SvcDialogSetText(bad, kDialogTextView, "x"), -1);
    EXPECT_EQ(SvcDialogSetScroll(bad, kDialogTextView, 1, 1), -1);
    EXPECT_EQ(SvcMoveDialog(bad, 1, 1), -1);
    EXPECT_EQ(SvcDestroyWindow(bad), -1);
  }
}

TEST_F(DebugDialog, ItsButtonAndCloseBoxReachTheProcedureInTheNextPump) {
  ASSERT_EQ(DxInit(), 0);
  // The list is a global and would otherwise still hold what an earlier test heard.
  g_heard.clear();
  g_destroyOnClose = true;
  void* dlg = SvcCreateDebugDialog(DxGetMainWindowHandle(), &Proc);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(PlatformTest_PressDialogButton(kDialogSaveButton));
  ASSERT_TRUE(PlatformTest_CloseDialog());
  // Accepted because the dialog is still open: the close before it is only queued. When the pump
  // gets to this press, Proc has already destroyed the dialog, so three events are queued and two
  // are heard.
  ASSERT_TRUE(PlatformTest_PressDialogButton(kDialogSaveButton));
  EXPECT_TRUE(g_heard.empty()) << "nothing is delivered outside the message pump";

  DxProcessMessages();
  // An assertion rather than an expectation, since the lines below index both entries.
  ASSERT_EQ(g_heard.size(), 2u) << "the press after the close goes with the destroyed dialog";
  EXPECT_EQ(g_heard[0].dlg, dlg);
  EXPECT_EQ(g_heard[0].msg, kMsgCommand);
  EXPECT_EQ(g_heard[0].w, static_cast<uintptr_t>(kDialogSaveButton));
  EXPECT_EQ(g_heard[1].msg, kMsgClose);
  EXPECT_FALSE(PlatformTest_DebugDialog().open);
  EXPECT_FALSE(PlatformTest_PressDialogButton(kDialogSaveButton)) << "no dialog to press";
  g_destroyOnClose = false;
}

TEST_F(DebugDialog, AHeadlessRunRecordsWhatItWouldOpen) {
  ASSERT_EQ(DxInit(), 0);
  // Empties the record so that the exact comparison below sees this test's opens alone.
  PlatformTest_ClearShellOpens();
  EXPECT_EQ(SvcShellOpen("/games/demo/DebugLog.txt"), 0);
  EXPECT_EQ(SvcShellOpen("-option-like name.txt"), 0);
  // Refused names must leave no entry, which the two-element comparison below also checks.
  EXPECT_EQ(SvcShellOpen(""), -1);
  EXPECT_EQ(SvcShellOpen(nullptr), -1);
  EXPECT_EQ(PlatformTest_ShellOpens(), (std::vector<std::string>{"/games/demo/DebugLog.txt", "-option-like name.txt"}));
  // A reset drops the recorded opens together with the rest of the test state.
  PlatformTest_Reset();
  EXPECT_TRUE(PlatformTest_ShellOpens().empty());
}

}  // namespace

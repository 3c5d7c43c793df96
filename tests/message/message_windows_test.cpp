/*
 * Drives the message window and the choice window frame by frame, as a game would, and checks what
 * they draw and what they hand back to the waiting event. A test puts text or rows into
 * g_GameStateBlock.message, steps frames until the window takes input, sets a press in g_Input and
 * runs one more frame. The outcome is then read from the windows' fields, from the waiter's
 * messageWait and branchSlots, and from the pixels of the back screen. The last tests cover the
 * cursor images: cells cycling at their place, and frame counts from the system database checked
 * against the size of the sheet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/database.h"
#include "interpreter/event_interpreter.h"
#include "message/message_text_support.h"
#include "message/message_windows.h"
#include "state/run_settings.h"
#include "state/game_state.h"
#include "state/input_state.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/state/state.h"

namespace narv::test {
namespace {

constexpr unsigned kWhite = 0xFFFFFF;

// Ink of one colour on the back screen, counted.
int InkCount(unsigned colour) {
  // The mask drops the top byte, so pixels are compared by their 24 colour bits; a blended pixel
  // of another shade is not counted.
  const auto& b = *platform::State().back;
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if ((b.Row(y)[x] & 0xFFFFFF) == colour) ++n;
  return n;
}

// Holds both windows and one event interpreter that serves as the waiter of either, so a message
// and its choice release the same event.
class Windows : public MessageTextTest {
 protected:
  void SetUp() override {
    MessageTextTest::SetUp();
    g_Input = InputState();
    g_SystemState.message.choicePadX = g_SystemState.message.choicePadY = 14;
    message_.LoadImages();
    choice_.LoadImages();
    for (MessageText* t : {&message_.Text(), &choice_.text}) {
      // One white entry, marked as up to date, makes the text come out in exactly the colour that
      // InkCount(kWhite) looks for.
      t->ColorTableDirty = 0;
      t->ColorTable.assign(1, static_cast<int>(DxGetColor(255, 255, 255)));
    }
  }
  void TearDown() override {
    // g_Input is global, so it is reset here as well as in SetUp; a press left over would
    // otherwise reach the next test.
    g_Input = InputState();
    MessageTextTest::TearDown();
  }
  // One frame as the frame update runs it: the choice window first, then the
  // message window, then both drawn; the new-press flags last one frame.
  void Frame() {
    DxClearDrawScreen();
    choice_.Update();
    message_.Update();
    message_.Draw();
    choice_.Draw();
    // A press must be set just before the Frame that should see it. The mouse position and the
    // close requests are not cleared here, so a pointer stays where a test put it.
    g_Input.buttonPressed = {};
    g_Input.leftPressed = g_Input.rightPressed = 0;
    g_Input.mouseLeftPressed = g_Input.mouseRightPressed = 0;
    g_Input.direction4Trigger = 0;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // The hand-over of the message command.
  void HandMessage(const std::string& text) {
    GameStateBlock& b = g_GameStateBlock;
    // The wait is raised here and dropped to 0 by the window when it closes, which is how the
    // tests see that the event was released.
    waiter_.messageWait = 1;
    b.message.PendingMessage = text;
    b.message.MessageWaitKind = 1;
    b.message.MessageWaiter = &waiter_;
  }
  // The hand-over of the choice command: rows, cancel value, flags.
  void HandChoice(const std::vector<std::string>& rows, int cancel, int flags = 0, int indent = 0) {
    GameStateBlock& b = g_GameStateBlock;
    waiter_.messageWait = 1;
    // Each row ends in a newline, the last one too, and the count travels separately, so a test
    // can change it afterwards. Every call here leaves indent at 0, and the result is read from
    // branchSlots[0]: a chosen row or cancel value plus 2.
    b.message.PendingChoices.clear();
    for (const auto& r : rows) b.message.PendingChoices += r + "\n";
    b.message.ChoiceCount = static_cast<int32_t>(rows.size());
    b.message.ChoiceCancelValue = cancel;
    b.message.ChoiceFlags = static_cast<uint8_t>(flags);
    b.message.ChoiceBranchIndent = indent;
    b.message.ChoiceWaiter = &waiter_;
  }
  // Frames until the choice takes input (rows typed, delay over).
  void OpenChoice() {
    // The limit of ten frames covers the pick-up and the opening delay, and keeps a choice that
    // never opens from hanging the run. A failed ASSERT leaves only this helper; the calling test
    // goes on.
    for (int i = 0; i < 10 && !(choice_.Showing && choice_.OpenDelay <= 0); ++i) Frame();
    ASSERT_TRUE(choice_.Showing);
  }

  MessageWindow message_;
  ChoiceWindow choice_;
  // Its address is stored in the global hand-over block, so it has to live as long as a window may
  // still answer it.
  EventInterpreter waiter_;
};

TEST_F(Windows, AMessageTypesOutOverFramesAndTheDecideKeyReleasesTheEvent) {
  g_SystemState.message.messageSpeed = 60;  // two bytes a frame
  g_SystemState.message.messageOpenDelay = 0;
  // Twelve bytes at two a frame take six frames after the pick-up: the five in the loop reach ten
  // bytes, and the next one finishes the text.
  HandMessage("ABCDEFGHIJKL");
  Frame();  // picked up and laid out
  EXPECT_EQ(g_GameStateBlock.message.WindowOpen, 1);
  EXPECT_EQ(message_.Showing, 1);
  std::vector<int> ink;
  for (int i = 0; i < 5; ++i) {
    Frame();
    ink.push_back(InkCount(kWhite));
    EXPECT_EQ(g_GameStateBlock.message.MessageTyped, 0) << "frame " << i;
  }
  for (size_t i = 1; i < ink.size(); ++i) EXPECT_GT(ink[i], ink[i - 1]) << "more of the text shows each frame";
  Frame();
  EXPECT_EQ(g_GameStateBlock.message.MessageTyped, 1);
  EXPECT_EQ(message_.WaitingKey, 1);
  // Typed out, it waits for the player as long as it takes.
  Frames(30);
  EXPECT_EQ(message_.Showing, 1);
  EXPECT_EQ(waiter_.messageWait, 1);
  g_Input.buttonPressed[0] = 1;
  Frame();
  EXPECT_EQ(message_.Showing, 0);
  EXPECT_EQ(waiter_.messageWait, 0);
  // Closing also empties the hand-over block, waiter pointer included, so nothing remains for the
  // window to pick up again.
  EXPECT_TRUE(g_GameStateBlock.message.PendingMessage.empty());
  EXPECT_EQ(g_GameStateBlock.message.MessageWaitKind, -1);
  EXPECT_EQ(g_GameStateBlock.message.MessageWaiter, nullptr);
  EXPECT_EQ(g_GameStateBlock.message.WindowOpen, 0);
  Frame();
  EXPECT_EQ(InkCount(kWhite), 0) << "the closed message is no longer drawn";
}

TEST_F(Windows, OpeningDelayPlacementAndClosingInput) {
  // The origin expected below belongs to a screen of this size, not to the fixture's
  // 240-pixel-high one.
  width_ = 640, height_ = 480;
  g_SystemState.message.messageSpeed = 1'000'000;
  g_SystemState.message.messageOpenDelay = 1;
  HandMessage("Hi");
  Frame();
  EXPECT_EQ(message_.Text().OriginX, 16);
  EXPECT_EQ(message_.Text().OriginY, 304);
  // The pick-up frame does not count the delay down, and the frame that ends it types nothing yet,
  // so typing starts in the third frame.
  EXPECT_EQ(message_.OpenDelay, 1);
  Frame();  // the delay runs out
  EXPECT_EQ(message_.Text().TypePos, 0.0);
  Frame();
  EXPECT_GT(message_.Text().TypePos, 0.0);

  // A click closes only with mouse input switched on; cancel closes too.
  Frames(2);
  g_Input.mouseLeftPressed = 1;
  Frame();
  EXPECT_EQ(message_.Showing, 1);
  g_SystemState.message.mouseInput = 1;
  // Frame cleared the first click although the window ignored it, so the press has to be set
  // again.
  g_Input.mouseLeftPressed = 1;
  Frame();
  EXPECT_EQ(message_.Showing, 0);
  HandMessage("Again");
  // Four frames cover the pick-up, the delay of 1 and the typing, so the cancel key meets a
  // message that is waiting.
  Frames(4);
  g_Input.buttonPressed[1] = 1;
  Frame();
  EXPECT_EQ(message_.Showing, 0);
  EXPECT_EQ(waiter_.messageWait, 0);
}

TEST_F(Windows, APauseWaitsForTheKeyWithoutClosing) {
  g_SystemState.message.messageSpeed = 1'000'000;
  g_SystemState.message.messageOpenDelay = 0;
  HandMessage("A" + Esc(kEscBang) + "B");
  Frames(3);
  EXPECT_EQ(message_.Text().Paused, 1);
  // WaitingKey is set during a pause as well as at the end of the text; MessageTyped is what tells
  // the two apart.
  EXPECT_EQ(message_.WaitingKey, 1);
  g_Input.buttonPressed[0] = 1;
  Frame();
  EXPECT_EQ(message_.Showing, 1) << "the key only ends the pause";
  EXPECT_EQ(message_.Text().Paused, 0);
  Frames(2);
  EXPECT_EQ(g_GameStateBlock.message.MessageTyped, 1);
  // The first press was spent on the pause, so closing takes a second one.
  g_Input.buttonPressed[0] = 1;
  Frame();
  EXPECT_EQ(message_.Showing, 0);
}

TEST_F(Windows, ACloseRequestEndsTheMessage) {
  g_SystemState.message.messageOpenDelay = 0;
  HandMessage("Long enough to still be typing");
  Frames(2);
  g_GameStateBlock.message.CloseMessageRequest = 1;
  Frame();
  EXPECT_EQ(message_.Showing, 0);
  EXPECT_EQ(waiter_.messageWait, 0);
  // Carrying out the request also clears it, so it does not stay set for the next message.
  EXPECT_EQ(g_GameStateBlock.message.CloseMessageRequest, 0);
}

TEST_F(Windows, ChoiceRowsAreChosenByKeysSkippingEmptyRows) {
  HandChoice({"Yes", "", "No"}, 3);
  OpenChoice();
  EXPECT_EQ(choice_.Result, 0);
  // Direction 2 is down and 8 is up. From row 0 down goes to 2, past the empty row 1; down again
  // wraps to 0, and up from there wraps to 2.
  g_Input.direction4Trigger = 2;
  Frame();
  EXPECT_EQ(choice_.Result, 2) << "down skips the empty row";
  g_Input.direction4Trigger = 2;
  Frame();
  EXPECT_EQ(choice_.Result, 0) << "and wraps";
  g_Input.direction4Trigger = 8;
  Frame();
  EXPECT_EQ(choice_.Result, 2);
  EXPECT_EQ(g_GameStateBlock.message.ChoiceResult, 2);
  g_Input.buttonPressed[0] = 1;
  Frame();
  EXPECT_EQ(choice_.Showing, 0);
  EXPECT_EQ(waiter_.messageWait, 0);
  // The empty row keeps its number: row 2 gives 2 + 2 = 4, while the cancel value 3 would have
  // given 5.
  EXPECT_EQ(waiter_.branchSlots[0], 4);
  EXPECT_TRUE(g_GameStateBlock.message.PendingChoices.empty());
  EXPECT_EQ(g_GameStateBlock.message.ChoiceWaiter, nullptr);
  EXPECT_EQ(g_GameStateBlock.message.WindowOpen, 0);
}

TEST_F(Windows, CancelSideKeysAndCloseRequestsGiveTheirResults) {
  struct Case {
    const char* what;
    int cancel, flags;
    void (*press)();
    int slot;  // -1: the choice stays open
  };
  // Flag bits 1, 2 and 4 let the left key, the right key and a close request end the choice, with
  // the fixed slots 100, 101 and 102. Otherwise the slot is a value plus 2: cancel value 3 gives
  // 5, and the starting row 1 gives 3.
  const Case cases[] = {
      {"cancel with a cancel value", 3, 0, [] { g_Input.buttonPressed[1] = 1; }, 5},
      {"cancel without one does nothing", -1, 0, [] { g_Input.buttonPressed[1] = 1; }, -1},
      {"left key with bit 0", -1, 1, [] { g_Input.leftPressed = 1; }, 100},
      {"left key without it", -1, 2, [] { g_Input.leftPressed = 1; }, -1},
      {"right key with bit 1", -1, 2, [] { g_Input.rightPressed = 1; }, 101},
      {"close request with bit 2", -1, 4, [] { g_GameStateBlock.message.CloseChoiceRequest = 1; }, 102},
      {"close request without it keeps the row", -1, 0, [] { g_GameStateBlock.message.CloseChoiceRequest = 1; }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew in each round, because opening a choice uses the value up.
    g_SystemState.message.initialChoice = 1;
    HandChoice({"A", "B", "C"}, c.cancel, c.flags);
    // No case expects -7, so a slot that was never written can be told from one that was.
    waiter_.branchSlots[0] = -7;
    OpenChoice();
    c.press();
    Frame();
    if (c.slot == -1) {
      EXPECT_EQ(choice_.Showing, 1);
      EXPECT_EQ(waiter_.branchSlots[0], -7);
      // The choice is still open in these cases and has to be dropped before the next round hands
      // over its own rows.
      choice_.Reset();
    } else {
      EXPECT_EQ(choice_.Showing, 0);
      EXPECT_EQ(waiter_.branchSlots[0], c.slot);
      EXPECT_EQ(waiter_.messageWait, 0);
    }
    Frame();
  }
}

TEST_F(Windows, TheMousePicksTheRowUnderItAndClicks) {
  g_SystemState.message.mouseInput = 1;
  HandChoice({"First", "Second", "Third"}, 5);
  OpenChoice();
  const ChoiceWindow::Box second = choice_.RowBox(1);
  // The box must be at least two pixels wide so that the rounded middle lies inside it: with edges
  // 10 and 12 the pointer goes to 11.
  ASSERT_LT(second.left + 1, second.right);
  g_Input.mouseX = (second.left + second.right) / 2;
  g_Input.mouseY = (second.top + second.bottom) / 2;
  Frame();
  EXPECT_EQ(choice_.Result, 1) << "hovering moves the cursor";
  // The click decides the row under the cursor even off the rows.
  g_Input.mouseX = g_Input.mouseY = 0;
  g_Input.mouseLeftPressed = 1;
  Frame();
  EXPECT_EQ(waiter_.branchSlots[0], 3);

  HandChoice({"First", "Second"}, 5);
  OpenChoice();
  g_Input.mouseRightPressed = 1;
  Frame();
  EXPECT_EQ(waiter_.branchSlots[0], 7) << "a right click cancels";

  // Without mouse input the mouse does nothing.
  g_SystemState.message.mouseInput = 0;
  HandChoice({"First", "Second"}, 5);
  OpenChoice();
  g_Input.mouseRightPressed = 1;
  Frame();
  EXPECT_EQ(choice_.Showing, 1);
}

TEST_F(Windows, AChoiceWithoutRowsEndsAtOnceWithTheCancelValue) {
  for (const int count : {0, -3}) {
    SCOPED_TRACE(count);
    HandChoice({"A", "B"}, 4);
    // Overrides the 2 that HandChoice stored. The count decides, not the text: rows A and B are
    // there, yet the choice ends in its first frame with 4 + 2 = 6.
    g_GameStateBlock.message.ChoiceCount = count;
    Frame();
    EXPECT_EQ(choice_.Showing, 0);
    EXPECT_EQ(waiter_.branchSlots[0], 6);
    EXPECT_EQ(waiter_.messageWait, 0);
    Frames(5);  // the opening delay the ended choice left runs out
  }
  HandChoice({"", ""}, 1);
  Frame();
  EXPECT_EQ(choice_.Showing, 0);
  EXPECT_EQ(waiter_.branchSlots[0], 3) << "rows without glyphs are no rows";
}

TEST_F(Windows, InitialChoiceIsClampedAndUsedOnce) {
  g_SystemState.message.initialChoice = 5;
  HandChoice({"A", "B", "C"}, -1);
  OpenChoice();
  // The 5 is held to the last of three rows, index 2, and the setting falls back to 0 so that a
  // later choice starts at its first row.
  EXPECT_EQ(choice_.Result, 2);
  EXPECT_EQ(g_SystemState.message.initialChoice, 0);
}

TEST_F(Windows, AMessageWithChoicesWaitsForTypingAndClosesAfterTheChoice) {
  g_SystemState.message.messageSpeed = 30;  // one byte a frame
  g_SystemState.message.messageOpenDelay = 0;
  HandMessage("Pick one");
  // Tells the message that a choice follows, so once typed it stays open without waiting for a key
  // of its own.
  g_GameStateBlock.message.MessageWithChoices = 1;
  HandChoice({"Left", "Right"}, -1);
  // Eight bytes at one a frame: after the pick-up and three more frames at most three are typed.
  // The next ten frames finish the text and let the choice open.
  Frames(4);
  EXPECT_EQ(choice_.Showing, 0) << "the choice waits while the message types";
  Frames(10);
  EXPECT_EQ(g_GameStateBlock.message.MessageTyped, 1);
  EXPECT_EQ(choice_.Showing, 1);
  EXPECT_EQ(message_.WaitingKey, 0) << "no page cursor under a choice";
  g_Input.buttonPressed[0] = 1;
  Frame();
  EXPECT_EQ(waiter_.branchSlots[0], 2);
  // The message window runs after the choice window: it closes in the frame
  // the choice ends.
  EXPECT_EQ(message_.Showing, 0) << "the message closes once the choice ended";
  EXPECT_EQ(g_GameStateBlock.message.MessageWithChoices, 0);
}

TEST_F(Windows, TheSkinFadesInAfterTheOpeningDelay) {
  HandChoice({"A", "B"}, -1);
  Frame();
  EXPECT_EQ(choice_.OpenDelay, 4);
  std::vector<int> alpha;
  for (int i = 0; i < 8; ++i) {
    Frame();
    alpha.push_back(choice_.Alpha);
  }
  // The four frames of the delay stay at 0, then alpha rises by 64 a frame; the fourth step would
  // be 256 and is held to 255.
  EXPECT_EQ(alpha, (std::vector<int>{0, 0, 0, 0, 64, 128, 192, 255}));
}

}  // namespace
}  // namespace narv::test

namespace narv::test {
namespace {

// The colour of one back-screen pixel.
unsigned PixelAt(int x, int y) { return platform::State().back->Row(y)[x] & 0xFFFFFF; }

TEST_F(Windows, TheNextPageCursorCyclesItsCellsAtItsPlace) {
  // A 16 x 48 sheet of three cells: red, green, blue rows of 16.
  const int sheet = DxCreateBlankImage(16, 48);
  DxSetDrawScreen(sheet);
  DxDrawBox(0, 0, 16, 16, DxGetColor(255, 0, 0), 1);
  DxDrawBox(0, 16, 16, 32, DxGetColor(0, 255, 0), 1);
  DxDrawBox(0, 32, 16, 48, DxGetColor(0, 0, 255), 1);
  // Drawing has to go back to the back screen, or the frames below would be drawn into the sheet.
  DxSetDrawScreen(kDxBackScreen);
  message_.CursorImage = sheet;
  message_.HasCursor = 1;
  message_.CursorFrames = 3;
  message_.CursorWidth = 16;
  // This is the height of the whole sheet, not of a cell; with three frames a cell is 48 / 3 = 16
  // pixels high.
  message_.CursorHeight = 48;
  g_SystemState.message.pageCursorX = 160;
  g_SystemState.message.messageOpenDelay = 0;
  g_SystemState.message.messageSpeed = 1'000'000;
  HandMessage("Hi");
  Frames(3);
  ASSERT_EQ(message_.WaitingKey, 1);
  // Drawn with its centre on the cursor x, at 14.2 / 15 of the screen
  // height (227 on this 240-pixel screen).
  std::vector<unsigned> seen;
  // Fifteen frames are one full cycle, three cells of five frames, so each cell is seen five times
  // wherever in the cycle the loop starts.
  for (int i = 0; i < 15; ++i) {
    Frame();
    seen.push_back(PixelAt(160, 227 + 8));
    EXPECT_EQ(PixelAt(160 - 8, 227), seen.back()) << "the cell's top-left corner";
    // A cell 16 wide centred on 160 covers x 152 to 167, so 151 and the row above 227 must stay
    // black.
    EXPECT_EQ(PixelAt(160 - 9, 227 + 8), 0u);
    EXPECT_EQ(PixelAt(160, 226), 0u);
  }
  // The cells follow each other, each for five frames.
  const unsigned red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
  std::vector<unsigned> runs;
  for (unsigned c : seen)
    if (runs.empty() || runs.back() != c) runs.push_back(c);
  ASSERT_GE(runs.size(), 3u);
  const auto at = std::find(runs.begin(), runs.end(), red) - runs.begin();
  // Two more runs must follow the first red one. That holds when the loop starts in red or
  // part-way through blue, so the number of frames run before it matters.
  ASSERT_LT(static_cast<size_t>(at) + 2, runs.size());
  EXPECT_EQ(runs[at + 1], green);
  EXPECT_EQ(runs[at + 2], blue);
  int redFrames = 0;
  for (unsigned c : seen) redFrames += c == red;
  EXPECT_EQ(redFrames, 5);
  // The window gives up the handle before the sheet is deleted, so it is not left pointing at a
  // deleted image.
  message_.CursorImage = -1;
  DxDeleteHandle(sheet);
}

// Writes a w x h sheet into the folder as a PNG file.
void WriteSheet(const std::string& path, int w, int h) {
  // Only the size of the sheet matters to the frame counts, so nothing is drawn on it.
  const int img = DxCreateScreenImage(w, h, 0);
  ASSERT_GT(img, 0);
  ASSERT_EQ(DxSaveImageToPng(path.c_str(), img, 0), 0);
  DxDeleteHandle(img);
}

// The frame counts of the two cursor sheets are numbers of the system
// database, so one damaged value must neither overflow nor cut billions of
// cells: a count the sheet cannot hold, at a cell of at least one pixel, is
// reported and held to what it holds.
TEST_F(Windows, CursorFrameCountsAreHeldToWhatTheSheetHolds) {
  TempDir dir;
  const std::string folder = dir.Str() + "/";
  // The data folder is a global setting; it is kept here and put back at the end for the tests
  // that follow.
  const std::string keptFolder = g_RunSettings.dataFolderPath;
  g_RunSettings.dataFolderPath = folder;
  WriteSheet(folder + "page.png", 16, 48);    // at most 48 frames of one pixel
  WriteSheet(folder + "choice.png", 24, 36);  // 3 cell rows a frame: at most 12
  DbTable table;
  table.slots = {2000, 1000};
  table.rows.assign(3, DbRow{{1}, {""}});
  // Row 0 describes the page cursor and row 2 the choice cursor: the string is the file name and
  // the int, set for each case below, is the frame count.
  table.rows[0].strings[0] = "page.png";
  table.rows[2].strings[0] = "choice.png";
  g_SystemDb.types.resize(11);
  g_SystemDb.tables.resize(11);
  g_SystemDb.tables[10] = table;

  struct Case {
    int32_t frames;
    int page, choice;
    bool reported;
  };
  // A count of 12 is exactly what the choice sheet holds (36 / 3) and passes unreported; a
  // negative one becomes 1, also without a report. Two billion times the three cell rows would not
  // fit an int32.
  const Case cases[] = {
      {3, 3, 3, false},
      {12, 12, 12, false},
      {100'000, 48, 12, true},
      {2'000'000'000, 48, 12, true},
      {-7, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    g_SystemDb.tables[10].rows[0].ints[0] = c.frames;
    g_SystemDb.tables[10].rows[2].ints[0] = c.frames;
    // Cleared for each case so the reports can be counted; the page cursor's comes first because
    // message_ loads first.
    TextReports().clear();
    message_.LoadImages();
    choice_.LoadImages();
    EXPECT_EQ(message_.CursorFrames, c.page);
    EXPECT_EQ(choice_.CursorFrames, c.choice);
    // One entry for the whole sheet, then nine cells a frame: 109 for twelve frames. The exact
    // size also shows that loading again replaces the old cells instead of adding to them.
    ASSERT_EQ(choice_.CursorCells.size(), static_cast<size_t>(1 + 9 * c.choice));
    EXPECT_EQ(choice_.CursorCellHeight, 36 / (3 * c.choice));
    ASSERT_EQ(TextReports().size(), c.reported ? 2u : 0u);
    if (!c.reported) continue;
    // The report names the count that was asked for, not the 48 it was held to.
    EXPECT_EQ(TextReports()[0].message,
              FormatMessageText(LocalizeMessage("分割数が画像サイズより大きすぎます！ 横%d分割 縦%d分割  サイズX=%d Y=%d"),
                                1, c.frames, 16, 48));
    EXPECT_EQ(TextReports()[0].location, "page.png");
    EXPECT_EQ(TextReports()[1].message, LocalizeMessage("システムデータベース タイプ10「ウィンドウ画像」、データ2の"));
    EXPECT_EQ(TextReports()[1].location,
              LocalizeMessage("選択肢カーソル指定の「縦分割数」が[画像サイズ/3]を超えています！"));
    // Three full rounds of the longest animation, 48 cells of five frames each, so the counter has
    // to wrap and stay below 240.
    for (int i = 0; i < 3 * 5 * 48; ++i) {
      message_.Update();
      choice_.Update();
    }
    EXPECT_GE(message_.CursorAnim, 0);
    EXPECT_LT(message_.CursorAnim, 5 * 48);
  }
  message_.LoadImages();
  choice_.FreeImages();
  g_RunSettings.dataFolderPath = keptFolder;
}

}  // namespace
}  // namespace narv::test

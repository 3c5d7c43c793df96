/*
 * Runs the message, choice, key input and automatic input commands on an interpreter and checks
 * the shared state they leave for the windows and input code. Commands that wait are started with
 * Start and stepped with Frame; the tests themselves play the window, through ReleaseMessage and
 * Choose, or the player, by editing g_Input between frames. Commands that finish at once go
 * through RunCommon. The keyboard and pad queries are also called directly, with tables of flags
 * and remembered values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/command_fixture.h"
#include "commands/families.h"
#include "interpreter/interpreter_host.h"
#include "state/game_state.h"
#include "state/input_state.h"
#include "state/run_settings.h"
#include "platform/services.h"
#include "platform/testing.h"

namespace narv {
namespace {

using test::CommandTest;
using test::Var;
using test::VarOp;

// With an indent the line ends in "@1" or the like, which places the command inside a choice case;
// indent 0 adds nothing.
std::string Set(int n, int32_t k, int indent = 0) {
  return VarOp(Var(n), k, 0, 0, 0, 0, indent ? "@" + std::to_string(indent) : "");
}
// The option word of a choice: row count, cancel code, side-key bits.
int32_t ChoiceWord(int count, int cancel, int flags = 0) { return count | (cancel << 4) | (flags << 8); }

// A waiting key input is polled as the game's is.
class KeyInputPolls : public InterpreterGameHost {
 public:
  void PollKeyInput(EventInterpreter& in) override { commands::PollKeyInput(in); }
};

class MessageCommandTest : public CommandTest {
 protected:
  // The base fixture is set up first and the polling host installed after it, since a waiting key
  // input ends only when the host polls it.
  void SetUp() override {
    CommandTest::SetUp();
    commands::RegisterMessageCommands();
    SetInterpreterGameHost(&gameHost_);
    ResetGameStateGlobals();
    g_GameStateBlock.RunState = 1;
    g_Input = InputState();
  }
  void TearDown() override {
    ResetGameStateGlobals();
    g_Input = InputState();
    CommandTest::TearDown();
  }
  // What a window does when it lets the event go.
  void ReleaseMessage() {
    // The wait is cleared through MessageWaiter, so this has to happen before that pointer is set
    // to null.
    GameStateBlock& b = g_GameStateBlock;
    ASSERT_NE(b.message.MessageWaiter, nullptr);
    b.message.MessageWaiter->messageWait = 0;
    b.message.PendingMessage.clear();
    b.message.MessageWaiter = nullptr;
    b.message.MessageWaitKind = -1;
  }
  void Choose(int result) {
    GameStateBlock& b = g_GameStateBlock;
    ASSERT_NE(b.message.ChoiceWaiter, nullptr);
    // The interpreter picks the case whose code equals the slot. Rows count from 0 and case codes
    // from 2, so result 1, the second row, stores 3 and selects "402 3".
    b.message.ChoiceWaiter->branchSlots[static_cast<size_t>(b.message.ChoiceBranchIndent)] = result + 2;
    b.message.ChoiceWaiter->messageWait = 0;
    b.message.PendingChoices.clear();
    b.message.ChoiceWaiter = nullptr;
  }
  void Start(const std::string& lines) {
    AddCommonEvent(0, lines);
    main_.isMain = 1;
    main_.StartCommonEvent(0);
    main_.commonEventId = 0;
  }
  KeyInputPolls gameHost_;
};

// The second message sits behind the first assignment, so one frame after the release both sets
// variable 1 and stops at the new message. Variable 2 stays 0 until that one is released too.
TEST_F(MessageCommandTest, AMessageWaitsForItsWindowAndTheEventGoesOnAfter) {
  SetV(3, 42);
  Start("101 : Score \\v[3]\n" + Set(1, 7) + "\n101 :\n" + Set(2, 8));
  Frame(main_);
  GameStateBlock& b = g_GameStateBlock;
  EXPECT_EQ(b.message.PendingMessage, "Score 42");
  EXPECT_EQ(b.message.LastMessageText, "Score 42");
  EXPECT_EQ(b.message.MessageWaitKind, 1);
  EXPECT_EQ(b.message.MessageWaiter, &main_);
  EXPECT_EQ(main_.messageWait, 1);
  Frame(main_);
  Frame(main_);
  EXPECT_EQ(V(1), 0) << "the event waits while the message shows";
  ReleaseMessage();
  Frame(main_);
  EXPECT_EQ(V(1), 7);
  // An empty message still shows, as one blank, and waits.
  EXPECT_EQ(b.message.PendingMessage, " ");
  EXPECT_EQ(b.message.LastMessageText, "");
  Frame(main_);
  EXPECT_EQ(V(2), 0);
  ReleaseMessage();
  Frame(main_);
  EXPECT_EQ(V(2), 8);
}

TEST_F(MessageCommandTest, AShownMessageGoesToTheClipboardWithoutItsEscapesWhenTheSettingsAskForIt) {
  struct Case {
    int mainText, clipboard;
    const char* copied;
  };
  // Both settings must be nonzero for the copy. The pair 2 and 3 shows that values other than 1
  // count as on, and a 0 in either leaves "before" in the clipboard.
  const Case cases[] = {{1, 1, "Score 42 points"}, {0, 1, "before"}, {1, 0, "before"}, {2, 3, "Score 42 points"}};
  const RunSettings saved = g_RunSettings;
  for (const Case& c : cases) {
    ResetGameStateGlobals();
    g_GameStateBlock.RunState = 1;
    // The previous case left the interpreter waiting for its message; without this the next event
    // would not run.
    main_.messageWait = 0;
    SvcSetClipboardText("before");
    g_RunSettings.mainTextToClipBoard = c.mainText;
    g_RunSettings.clipBoardUse = c.clipboard;
    SetV(3, 42);
    Start("101 : Score \\c[2]\\v[3]\\c[0] points");
    Frame(main_);
    // The window gets the colour escapes; the clipboard only the words.
    EXPECT_NE(g_GameStateBlock.message.PendingMessage, "Score 42 points");
    EXPECT_EQ(PlatformTest_Clipboard(), c.copied) << c.mainText << " " << c.clipboard;
  }
  g_RunSettings = saved;
}

// While choices are pending, the message command neither writes its text nor starts to wait. It
// stays the current command and is tried again next frame, so the text appears once the choices
// are cleared.
TEST_F(MessageCommandTest, AMessageWaitsForAPendingTextBeforeHandingOver) {
  g_GameStateBlock.message.PendingChoices = "still\n";
  Start("101 : Next\n" + Set(1, 1));
  Frame(main_);
  EXPECT_TRUE(g_GameStateBlock.message.PendingMessage.empty());
  EXPECT_EQ(main_.messageWait, 0);
  g_GameStateBlock.message.PendingChoices.clear();
  Frame(main_);
  EXPECT_EQ(g_GameStateBlock.message.PendingMessage, "Next");
}

TEST_F(MessageCommandTest, AMessageFollowedByAChoiceShowsBothAndTheCaseGetsTheResult) {
  // ChoiceWord(3, 5, 4) is 3 | 0x50 | 0x400 = 1107. The rows lead to cases 2, 3 and 4 and
  // cancelling to 5, which the message state keeps as 5 - 2 = 3. One frame is enough to hand over
  // both the message and the choices.
  Start("101 : Which?\n102 " + std::to_string(ChoiceWord(3, 5, 4)) + " : Red|Green|Blue\n" +
        "402 2 @0\n" + Set(1, 1, 1) + "\n402 3 @0\n" + Set(1, 2, 1) + "\n402 4 @0\n" + Set(1, 3, 1) +
        "\n421 5 @0\n" + Set(1, 9, 1) + "\n499 @0\n" + Set(2, 1));
  Frame(main_);
  GameStateBlock& b = g_GameStateBlock;
  EXPECT_EQ(b.message.PendingMessage, "Which?");
  EXPECT_EQ(b.message.PendingChoices, "Red\nGreen\nBlue\n");
  EXPECT_EQ(b.message.ChoiceTexts[1], "Green");
  EXPECT_EQ(b.message.MessageWithChoices, 1);
  EXPECT_EQ(b.message.ChoiceCount, 3);
  EXPECT_EQ(b.message.ChoiceCancelValue, 3);
  EXPECT_EQ(b.message.ChoiceFlags, 4);
  EXPECT_EQ(b.message.ChoiceBranchIndent, 0);
  EXPECT_EQ(b.message.ChoiceWaiter, &main_);
  // Result 1 is the row "Green": slot 3 selects "402 3", which sets variable 1 to 2. The
  // assignment after 499 runs whichever case was taken.
  Choose(1);
  ReleaseMessage();
  Frame(main_);
  EXPECT_EQ(V(1), 2);
  EXPECT_EQ(V(2), 1);
}

TEST_F(MessageCommandTest, ChoicesAloneAndTheirCancelCase) {
  // Cancel code 4 is stored as 2, so passing that value to Choose puts 2 + 2 = 4 in the slot and
  // "421 4" runs.
  Start("102 " + std::to_string(ChoiceWord(2, 4)) + " : Yes|No\n402 2 @0\n" + Set(1, 1, 1) +
        "\n421 4 @0\n" + Set(1, 4, 1) + "\n499 @0");
  Frame(main_);
  EXPECT_EQ(g_GameStateBlock.message.MessageWithChoices, 0);
  EXPECT_EQ(g_GameStateBlock.message.PendingMessage, "");
  EXPECT_EQ(main_.messageWait, 1);
  Choose(g_GameStateBlock.message.ChoiceCancelValue);
  Frame(main_);
  EXPECT_EQ(V(1), 4);
}

TEST_F(MessageCommandTest, ChoicesThatAllExpandToNothingDoNotWait) {
  // With no text to show there is no window to answer, so the command must fill the branch slot
  // itself. Cancel code 3 goes there directly and "421 3" is the case that runs.
  Start("102 " + std::to_string(ChoiceWord(2, 3)) + " : | \n421 3 @0\n" + Set(1, 3, 1) + "\n499 @0\n" + Set(2, 1));
  Frame(main_);
  EXPECT_EQ(main_.messageWait, 0);
  EXPECT_TRUE(g_GameStateBlock.message.PendingChoices.empty());
  EXPECT_EQ(g_GameStateBlock.message.CloseChoiceRequest, 1);
  Frame(main_);
  EXPECT_EQ(V(1), 3) << "the slot got the cancel code at once";
  EXPECT_EQ(V(2), 1);
}

TEST_F(MessageCommandTest, CloseCommandsRaiseTheirRequests) {
  Start("104\n105");
  Frame(main_);
  Frame(main_);
  EXPECT_EQ(g_GameStateBlock.message.CloseChoiceRequest, 1);
  EXPECT_EQ(g_GameStateBlock.message.CloseMessageRequest, 1);
}

// A window releases its event by writing through the waiter pointer, so the pointer must follow
// the interpreter through move assignment and move construction, and become null when its owner
// dies. Otherwise the release would write to freed memory.
TEST_F(MessageCommandTest, TheWaiterFollowsAMovedInterpreterAndForgetsADestroyedOne) {
  auto in = std::make_unique<EventInterpreter>();
  g_GameStateBlock.message.MessageWaiter = in.get();
  g_GameStateBlock.message.ChoiceWaiter = in.get();
  EventInterpreter moved;
  moved = std::move(*in);
  EXPECT_EQ(g_GameStateBlock.message.MessageWaiter, &moved);
  // Destroying the moved-from interpreter must not clear the waiters, which already point at the
  // new one.
  in.reset();
  EXPECT_EQ(g_GameStateBlock.message.ChoiceWaiter, &moved);
  auto gone = std::make_unique<EventInterpreter>(std::move(moved));
  EventInterpreter* at = gone.get();
  EXPECT_EQ(g_GameStateBlock.message.MessageWaiter, at);
  gone.reset();
  EXPECT_EQ(g_GameStateBlock.message.MessageWaiter, nullptr);
  EXPECT_EQ(g_GameStateBlock.message.ChoiceWaiter, nullptr);
}

// Key input: "123 TARGET WORD [CODE]".
std::string KeyInput(int n, int32_t w, int32_t wanted = 0) {
  // The word goes out in decimal, and a wanted code of 0 leaves the last argument off. In the
  // words used below, 0x80 waits, 0x1000 asks for one given code, and 0x100, 0x200, 0x300 and
  // 0x600 select keyboard, pad, mouse and touch.
  return "123 " + std::to_string(Var(n)) + " " + std::to_string(w) + (wanted ? " " + std::to_string(wanted) : "");
}

TEST_F(MessageCommandTest, KeyInputWithoutWaitingReadsWhatIsHeldNow) {
  g_Input.keys[30] = 1;   // A
  g_Input.previousKeys[30] = 1;
  g_Input.mouseX = 0;
  g_Input.buttonHeld[1] = 1;
  g_Input.direction8 = 9;
  // A nonzero start value shows that a mouse x of 0 is really written.
  SetV(3, 5);
  RunCommon(KeyInput(1, 0x100) + "\n" + KeyInput(2, 0x1000 | 0x100, 128) + "\n" + KeyInput(3, 0x301) + "\n" +
            KeyInput(4, 0x20) + "\n" + KeyInput(5, 0x2));
  // Keyboard codes are 100 plus the key index: 30 gives 130, and Enter, index 28, gives 128.
  EXPECT_EQ(V(1), 130) << "a held key counts without waiting";
  EXPECT_EQ(V(2), 0) << "the asked-for Enter is not down";
  EXPECT_EQ(V(3), 0) << "the mouse x is written, 0 included";
  EXPECT_EQ(V(4), 11) << "the cancel button";
  EXPECT_EQ(V(5), 9) << "the eight-way direction";
}

TEST_F(MessageCommandTest, WaitingKeyInputTakesOnlyANewPress) {
  g_Input.keys[30] = 1;  // held from before the command
  Start(KeyInput(1, 0x80 | 0x100) + "\n" + Set(2, 1));
  // The key is down and not yet marked as down before, which looks like a new press, yet the
  // command only begins its wait in this frame.
  Frame(main_);
  EXPECT_EQ(main_.keyWait, 1);
  g_Input.previousKeys[30] = 1;
  Frame(main_);
  Frame(main_);
  EXPECT_EQ(main_.keyWait, 1) << "the held key does not count";
  // Key 30 is let go as Z goes down, so the answer 144 (100 + 44) can only come from the new
  // press.
  g_Input.keys[30] = 0;
  g_Input.previousKeys[30] = 0;
  g_Input.keys[44] = 1;  // Z pressed now
  Frame(main_);
  EXPECT_EQ(main_.keyWait, 0);
  EXPECT_EQ(V(1), 144);
  Frame(main_);
  EXPECT_EQ(V(2), 1);

  // The decide button, waiting: held does not count, a new press does.
  g_Input = InputState();
  g_Input.buttonHeld[0] = 1;
  Start(KeyInput(3, 0x80 | 0x10));
  Frame(main_);
  Frame(main_);
  EXPECT_EQ(main_.keyWait, 1);
  g_Input.buttonPressed[0] = 1;
  Frame(main_);
  EXPECT_EQ(V(3), 10);
  EXPECT_EQ(main_.keyWait, 0);
}

TEST_F(MessageCommandTest, KeyboardQueries) {
  struct Case {
    const char* what;
    bool remember, newOnly;
    // The starting value of last, which the query takes by reference and may change; a code of -1
    // scans for any key.
    int32_t last, code;
    int down, before;  // key index down now and at the previous poll (-1 none)
    int32_t result, lastAfter;
  };
  // Without remember a scan sets last to 0, with it the found index is kept. An asked-for key
  // skips the scan, so Enter can be answered there, and leaves last as it was, as the 7 in the
  // final row shows.
  const Case cases[] = {
      {"a held key with neither flag", false, false, 0, -1, 30, 30, 130, 0},
      {"newOnly passes over a key down before", false, true, 0, -1, 30, 30, 0, 0},
      {"newOnly takes a new press", false, true, 0, -1, 30, -1, 130, 0},
      {"remember keeps the key", true, false, 0, -1, 30, -1, 130, 30},
      {"newOnly skips the key in last", false, true, 30, -1, 30, -1, 0, 0},
      {"Enter is never scanned", false, false, 0, -1, 28, -1, 0, 0},
      {"Space is never scanned", false, false, 0, -1, 57, -1, 0, 0},
      {"a key past the scan is not found", false, false, 0, -1, 200, -1, 0, 0},
      {"but asked for, Enter is answered", false, false, 0, 128, 28, -1, 128, 0},
      {"an asked-for key that is up", false, false, 7, 130, 28, -1, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_Input = InputState();
    if (c.down >= 0) g_Input.keys[static_cast<size_t>(c.down)] = 1;
    if (c.before >= 0) g_Input.previousKeys[static_cast<size_t>(c.before)] = 1;
    int32_t last = c.last;
    EXPECT_EQ(QueryKeyboardCode(c.remember, c.newOnly, last, c.code), c.result);
    EXPECT_EQ(last, c.lastAfter);
  }
}

TEST_F(MessageCommandTest, PadQueries) {
  struct Case {
    const char* what;
    bool remember, newOnly;
    int32_t last, code, bits;
    int32_t result, lastAfter;
  };
  // Button n has code 300 + n and bit 8 << n: 301 is 0x10, 305 is 0x100 and 315 is 0x40000. Under
  // newOnly or remember, meeting the last button ends the scan with 0, so 0x30 with last 301 does
  // not go on to 302. Unlike the keyboard query, asking for a button that is up sets last to 0.
  const Case cases[] = {
      {"a held button with neither flag", false, false, 0, -1, 0x10, 301, 0},
      {"neither flag starts from no last button", false, false, 301, -1, 0x10, 301, 0},
      {"newOnly: the last button reads 0, later ones are not tried", false, true, 301, -1, 0x30, 0, 301},
      {"newOnly: a button other than the last", false, true, 302, -1, 0x10, 301, 0},
      {"remember keeps the button", true, false, 0, -1, 0x40, 303, 303},
      {"remember: still held reads 0", true, false, 303, -1, 0x40, 0, 303},
      {"nothing down forgets the last", true, false, 303, -1, 0, 0, 0},
      {"the lowest button down wins", false, false, 0, -1, 0x40000 | 0x80, 304, 0},
      {"the last button, 0x40000", false, false, 0, -1, 0x40000, 315, 0},
      {"bits past the fifteen buttons are none", false, false, 0, -1, 0x80000 | 0x8, 0, 0},
      {"an asked-for button that is down", false, true, 0, 305, 0x100, 305, 0},
      {"an asked-for button kept in last", true, false, 305, 305, 0x100, 0, 305},
      {"an asked-for button that is up", false, true, 7, 305, 0x10, 0, 0},
      {"300 names no button", false, false, 7, 300, 0x7FFFF0, 0, 0},
      {"316 names no button", false, false, 0, 316, 0x7FFFF0, 0, 0},
      {"320 names no button", false, false, 0, 320, 0x7FFFF0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_Input = InputState();
    g_Input.padBits = c.bits;
    int32_t last = c.last;
    EXPECT_EQ(QueryPadCode(c.remember, c.newOnly, last, c.code), c.result);
    EXPECT_EQ(last, c.lastAfter);
  }

  // Remembered: a held button is answered once, again only after a release
  // and a new press.
  g_Input = InputState();
  // The same last is passed through the whole sequence; it is what silences the second and third
  // 0x20, and the 0 between clears it.
  int32_t last = 0;
  std::vector<int32_t> seen;
  for (int32_t bits : {0x20, 0x20, 0x20, 0, 0x20}) {
    g_Input.padBits = bits;
    seen.push_back(QueryPadCode(true, false, last, -1));
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{302, 0, 0, 0, 302}));
}

TEST_F(MessageCommandTest, PadKeyInputReadsHeldButtonsAndWaitsForANewPress) {
  g_Input.padBits = 0x40;  // button 3
  RunCommon(KeyInput(1, 0x200) + "\n" + KeyInput(2, 0x1000 | 0x200, 303) + "\n" + KeyInput(3, 0x1000 | 0x200, 301));
  EXPECT_EQ(V(1), 303) << "without waiting the held button counts";
  EXPECT_EQ(V(2), 303) << "the asked-for button is down";
  EXPECT_EQ(V(3), 0) << "the asked-for button is up";

  // Waiting: the button held when the command starts does not end it.
  Start(KeyInput(4, 0x80 | 0x200) + "\n" + Set(5, 1));
  Frame(main_);
  EXPECT_EQ(main_.keyWait, 1);
  Frame(main_);
  Frame(main_);
  EXPECT_EQ(main_.keyWait, 1) << "the held button does not count";
  // The release has to be seen in a frame of its own; otherwise the button would count as still
  // held and the wait would go on.
  g_Input.padBits = 0;
  Frame(main_);
  EXPECT_EQ(main_.keyWait, 1);
  g_Input.padBits = 0x40;
  Frame(main_);
  EXPECT_EQ(main_.keyWait, 0) << "pressed again";
  EXPECT_EQ(V(4), 303);
  Frame(main_);
  EXPECT_EQ(V(5), 1);
}

// Touch: "123 TARGET 0x6SS INDEX", finger INDEX of the touch screen.
TEST_F(MessageCommandTest, TouchReadsTheFingerByIndexInGamePixelsAndMinusOneWithoutIt) {
  const RunSettings saved = g_RunSettings;
  const auto touch = [](int n, int32_t sub, int32_t index) {
    return "123 " + std::to_string(Var(n)) + " " + std::to_string(0x600 | sub) + " " + std::to_string(index);
  };
  struct Case {
    const char* what;
    int scale;
    int32_t sub, index;
    int32_t result;
  };
  // Fingers 5 at (301, 481) and -4 at (-7, 20) on a 640 x 480 screen.
  const Case cases[] = {
      {"x of the first finger", 1, 1, 0, 301},
      {"y below the screen is held at its height", 1, 2, 0, 480},
      {"x left of the screen is held at 0", 1, 1, 1, 0},
      {"y of the second finger", 1, 2, 1, 20},
      {"the id", 1, 3, 0, 5},
      {"a negative id as its absolute value", 1, 3, 1, 4},
      {"no third finger", 1, 1, 2, -1},
      {"no finger before the first", 1, 1, -1, -1},
      {"a sub-mode that reads nothing", 1, 4, 0, -1},
      {"a 320 x 240 game: x halved", 2, 1, 0, 150},
      {"a 320 x 240 game: y held at 240", 2, 2, 0, 240},
      {"a 320 x 240 game: the id as it is", 2, 3, 0, 5},
  };
  // Fingers are indexed in the order they touched, so id 5 is finger 0 and id -4 is finger 1.
  PlatformTest_Touch(5, 301, 481);
  PlatformTest_Touch(-4, -7, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_RunSettings.screenScale = c.scale;
    // 99 is none of the expected results, so a command that wrote nothing would fail the case.
    SetV(1, 99);
    RunCommon(touch(1, c.sub, c.index));
    EXPECT_EQ(V(1), c.result);
  }
  g_RunSettings.screenScale = 1;

  // The index is read as a value: a variable may hold it.
  SetV(2, 1);
  // Variable 2 holds 1, the finger at x -7, which is held at 0.
  RunCommon(touch(1, 1, Var(2)));
  EXPECT_EQ(V(1), 0);

  // A lifted finger is gone; the other one is finger 0 now.
  PlatformTest_Lift(5);
  RunCommon(touch(1, 3, 0) + "\n" + touch(3, 1, 1));
  EXPECT_EQ(V(1), 4);
  EXPECT_EQ(V(3), -1);

  // Waiting for a touch ends at once: a missing finger's -1 is an answer.
  Start(touch(4, 0x80 | 1, 3) + "\n" + Set(5, 1));
  Frame(main_);
  Frame(main_);
  EXPECT_EQ(main_.keyWait, 0);
  EXPECT_EQ(V(4), -1);
  g_RunSettings = saved;
}

TEST_F(MessageCommandTest, AutomaticKeyPressesAndPermissions) {
  SetV(1, 50);
  SetV(2, 400);
  // The plain form takes buttons as bits, so 3 presses the first two. The 0x10000000 form takes a
  // key code, 100 plus the index, limited to 0..255: 50 gives -50 and so key 0, while 400 gives
  // 300 and so key 255.
  RunCommon("125 3\n125 " + std::to_string(0x10000000) + " " + std::to_string(Var(1)) + "\n125 " +
            std::to_string(0x10000000) + " " + std::to_string(Var(2)) + "\n125 " + std::to_string(0x20000000 | 0x9) +
            " 12 34");
  EXPECT_EQ(g_Input.forcedButton[0], 1);
  EXPECT_EQ(g_Input.forcedButton[1], 1);
  EXPECT_EQ(g_Input.forcedButton[2], 0);
  EXPECT_EQ(g_Input.forcedKeys[0], 1) << "code 50 is clamped to key 0";
  EXPECT_EQ(g_Input.forcedKeys[255], 1) << "code 400 to key 255";
  EXPECT_EQ(g_Input.forcedMouseLeft, 1);
  EXPECT_EQ(g_Input.forcedMouseX, 12);
  EXPECT_EQ(g_Input.forcedMouseY, 34);
  // Key 0 is already forced by code 50, so it is cleared first to make the next check mean
  // something.
  g_Input.forcedKeys.fill(0);
  // Taking 100 from this value in 32 bits would overflow, and a wrapped result would be large and
  // land on key 255.
  SetV(3, INT32_MIN);
  RunCommon("125 " + std::to_string(0x10000000) + " " + std::to_string(Var(3)));
  EXPECT_EQ(g_Input.forcedKeys[0], 1) << "the smallest code is below every key, too";
  EXPECT_EQ(g_Input.forcedKeys[255], 0);

  // In the key form -1 stands for all keys, sampled below at both ends and once between. The other
  // two words name inputs by bits: 0x1 the first button, 0x80 up and 0x10 down. With 0x200 an
  // input is off for everything, with 0x100 only for the hero.
  RunCommon("126 " + std::to_string(0x10000000 | 0x100) + " -1\n126 " + std::to_string(0x200 | 0x80 | 0x1) + "\n126 " +
            std::to_string(0x100 | 0x10));
  for (int k : {0, 44, 255}) EXPECT_EQ(g_Input.keyEnabled[static_cast<size_t>(k)], 0);
  EXPECT_EQ(g_Input.inputEnabled[0], 0);
  EXPECT_EQ(g_Input.inputEnabled[3], 0) << "up";
  EXPECT_EQ(g_Input.heroEnabled[3], 0);
  EXPECT_EQ(g_Input.inputEnabled[4], 1) << "bit 8 leaves down to the other inputs";
  EXPECT_EQ(g_Input.heroEnabled[4], 0) << "but takes it from the hero";
}

}  // namespace
}  // namespace narv

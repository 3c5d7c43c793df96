/*
 * Drives the input poller with simulated keys, pad and mouse, and checks what each poll leaves in
 * g_Input. Input goes in through the test platform, through g_Input's own permission and injection
 * fields, or from a replay record, and one call to Poll turns it into held, pressed, direction and
 * repeat values. Many of these depend on earlier polls, so the order of polls inside a test
 * matters. PollHolding sets the keyboard and polls by itself, while pad and mouse tests set a
 * state and then call Poll.
 */
#include "shell/input_state.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "platform/testing_pad.h"
#include "shell/replay_record.h"
#include "shell/shell_globals.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

class InputPoll : public test::PlatformTest {
 protected:
  void SetUp() override { StartCase(); }
  void TearDown() override {
    ResetAllSubsystems();
    PlatformTest::TearDown();
  }
  // A fresh platform and subsystems on a 640 x 480 screen.
  void StartCase() {
    PlatformTest::SetUp();
    ResetAllSubsystems();
    // The new platform has no key down. A set left over from the last case would make the next
    // PollHolding send releases for keys it never saw pressed.
    held_.clear();
    g_RunSettings.screenWidth = 640;
    g_RunSettings.screenHeight = 480;
    g_RunSettings.screenScale = 1;
    g_RunSettings.frameStep = 1;
  }

  // Holds exactly these keys and polls once.
  void PollHolding(std::set<int> keys) {
    // Releases only the keys missing from the new set. A key in both sets gets no key-up, so it
    // counts as held on, which the repeat tests rely on.
    for (int k : held_) {
      if (!keys.count(k)) PlatformTest_KeyUp(k);
    }
    for (int k : keys) PlatformTest_KeyDown(k);
    held_ = keys;
    g_Shell.inputPoller.Poll(g_Input);
  }

  // The hat angle is in hundredths of a degree clockwise from up, so 9000 is right and 4500 is
  // up-right. Negative y leans the stick up.
  static PadDirectState Pad(int hat, int x = 0, int y = 0) {
    PadDirectState s{};
    // A centred hat reads -1. The zero from the initialiser would mean up.
    for (auto& p : s.pov) p = -1;
    s.pov[0] = hat;
    s.x = x;
    s.y = y;
    return s;
  }

  std::set<int> held_;
};

// Directions are numbered like a numeric keypad: 8 up, 6 right, 2 down, 4 left, 0 none. direction4
// settles for one of the held directions, and direction4Pressed repeats it only on a poll where a
// direction key has newly gone down.
TEST_F(InputPoll, DirectionPicksFollowTheLastPressedKey) {
  struct Step {
    std::set<int> keys;
    int direction8, direction4, direction4Pressed;
    const char* what;
  };
  // Each inner list is one unbroken run of polls, so a row's result rests on the rows above it. In
  // the first run, letting right go returns direction4 to 8 with direction4Pressed 0, since up was
  // not pressed anew.
  const std::vector<std::vector<Step>> sequences = {
      {{{kKeyUp}, 8, 8, 8, "up alone"},
       {{kKeyUp, kKeyRight}, 9, 6, 6, "right joins: diagonal, four-way turns right"},
       {{kKeyUp}, 8, 8, 0, "right let go: four-way falls back to up"}},
      {{{kKeyLeft, kKeyRight}, 6, 6, 6, "left and right new together: right wins"}},
      {{{kKeyUp, kKeyDown}, 2, 2, 2, "up and down new together: down wins"},
       {{kKeyUp}, 8, 8, 0, "down let go: the held up counts again"}},
      {{{kKeyRight}, 6, 6, 6, "right"},
       {{kKeyRight, kKeyLeft}, 4, 4, 4, "left pressed later wins over the held right"},
       {{kKeyRight}, 6, 6, 0, "left let go: right again"},
       {{}, 0, 0, 0, "nothing held"}},
      {{{kKeyNumpad8, kKeyNumpad4}, 7, 4, 4, "numpad keys count as arrows"}},
  };
  for (const auto& seq : sequences) {
    StartCase();
    for (const Step& s : seq) {
      PollHolding(s.keys);
      EXPECT_EQ(g_Input.direction8, s.direction8) << s.what;
      EXPECT_EQ(g_Input.direction4, s.direction4) << s.what;
      EXPECT_EQ(g_Input.direction4Pressed, s.direction4Pressed) << s.what;
    }
    PollHolding({});
  }
}

// hatDirection turns a diagonal into one of its two neighbouring cardinals, the one that was not
// held before. From 0, a hat at 4500 could become 0 or 9000 and becomes 9000, while
// hatLastCardinal stays at 0.
TEST_F(InputPoll, HatDiagonalTurnsToTheCardinalNotHeldBefore) {
  struct Case {
    int before, diagonal, expected;
    const char* what;
  };
  const Case cases[] = {
      {0, 4500, 9000, "up then up-right: right"},
      {9000, 4500, 0, "right then up-right: up"},
      {9000, 13500, 18000, "right then down-right: down"},
      {18000, 13500, 9000, "down then down-right: right"},
      {18000, 22500, 27000, "down then down-left: left"},
      {27000, 22500, 18000, "left then down-left: down"},
      {27000, 31500, 0, "left then up-left: up"},
      {0, 31500, 27000, "up then up-left: left"},
  };
  for (const Case& c : cases) {
    StartCase();
    PlatformTest_PadState(Pad(c.before), nullptr);
    g_Shell.inputPoller.Poll(g_Input);
    EXPECT_EQ(g_Input.hatDirection, c.before) << c.what;
    PlatformTest_PadState(Pad(c.diagonal), nullptr);
    g_Shell.inputPoller.Poll(g_Input);
    EXPECT_EQ(g_Input.hatDirection, c.expected) << c.what;
    EXPECT_EQ(g_Input.hatLastCardinal, c.before) << c.what;
  }
}

TEST_F(InputPoll, HatDiagonalHoldsBothDirectionsAndNeedsACentredReadFirst) {
  PlatformTest_PadState(Pad(4500), nullptr);
  g_Input.hatTrusted = 0;  // the frame loop found the hat off centre
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.direction8, 0) << "an untrusted hat gives no direction";
  PlatformTest_PadState(Pad(-1), nullptr);
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.hatTrusted, 1);
  PlatformTest_PadState(Pad(4500), nullptr);
  g_Shell.inputPoller.Poll(g_Input);
  // Unlike hatDirection, the held flags keep both halves of the diagonal, which is what makes
  // direction8 a 9.
  EXPECT_TRUE(g_Input.upHeld && g_Input.rightHeld);
  EXPECT_EQ(g_Input.direction8, 9);
  g_SystemState.useHat = 0;
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.direction8, 0) << "the hat setting switches it off";
}

TEST_F(InputPoll, StickLeansPastFiftyCount) {
  g_Shell.inputPoller.Poll(g_Input);  // the first poll sets the platform's dead zone
  // Has to follow the first poll, which would otherwise put its own dead zone back. With that dead
  // zone a lean of 50 would read as 0, as -140 does in FirstPollSetsTheDeadZone.
  ASSERT_EQ(DxSetPadDeadZone(1, 0.0), 0);
  struct Case {
    int x, y;
    int direction8;
  };
  // A lean of exactly 50 counts and 49 does not. With both axes at the limit, -50 and 50 give left
  // and down, so 1.
  const Case cases[] = {{0, -50, 8}, {0, -49, 0}, {50, 0, 6}, {49, 0, 0}, {-50, 50, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    PlatformTest_PadState(Pad(-1, c.x, c.y), nullptr);
    g_Shell.inputPoller.Poll(g_Input);
    EXPECT_EQ(g_Input.direction8, c.direction8) << c.x << "," << c.y;
  }
  PlatformTest_PadState(Pad(-1, 0, -50), nullptr);
  g_SystemState.useStick = 0;
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.direction8, 0) << "the stick setting switches it off";
}

// The pad state is set before any poll, so the dead zone must already apply to the first read of
// the stick. Past it the value comes through unscaled.
TEST_F(InputPoll, FirstPollSetsTheDeadZone) {
  PlatformTest_PadState(Pad(-1, 0, -140), nullptr);
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.stickY, 0) << "inside 0.15 of the range reads 0";
  PlatformTest_PadState(Pad(-1, 0, -600), nullptr);
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.stickY, -600);
}

// A held direction triggers on poll 1, again 16 polls later and then every 5: 1, 17, 22, 27. With
// a frame step of 2 the wait drops to 8 polls and the gap to 2. decideRepeat marks repeats only,
// so poll 1 is not in its list, and it comes one poll ahead of the direction.
TEST_F(InputPoll, KeyRepeatCountsPolls) {
  struct Case {
    int frameStep;
    std::vector<int> directionPolls, decidePolls;
  };
  const Case cases[] = {
      {1, {1, 17, 22, 27}, {16, 21, 26}},
      {2, {1, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29}, {8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}},
  };
  for (const Case& c : cases) {
    StartCase();
    g_RunSettings.frameStep = c.frameStep;
    std::vector<int> direction, decide;
    for (int poll = 1; poll <= 30; ++poll) {
      PollHolding({kKeyRight, kKeyEnter});
      if (g_Input.direction8Trigger == 6) {
        direction.push_back(poll);
        EXPECT_EQ(g_Input.direction4Trigger, 6);
        EXPECT_EQ(g_Input.horizontalTrigger, 6);
      }
      if (g_Input.decideRepeat) decide.push_back(poll);
    }
    EXPECT_EQ(direction, c.directionPolls) << "frame step " << c.frameStep;
    EXPECT_EQ(decide, c.decidePolls) << "frame step " << c.frameStep;
    PollHolding({});
  }
}

// Right has been held for 10 polls when up joins, so a count that carried on would trigger at poll
// 7 of the new direction. It restarts instead, and the next trigger comes at 17, with the changing
// poll as number 1.
TEST_F(InputPoll, ChangingDirectionRestartsTheRepeat) {
  for (int i = 0; i < 10; ++i) PollHolding({kKeyRight});
  PollHolding({kKeyRight, kKeyUp});
  EXPECT_EQ(g_Input.direction8Trigger, 9) << "a changed direction triggers at once";
  int repeatAt = 0;
  for (int poll = 2; poll <= 17 && !repeatAt; ++poll) {
    PollHolding({kKeyRight, kKeyUp});
    if (g_Input.direction8Trigger == 9) repeatAt = poll;
  }
  EXPECT_EQ(repeatAt, 17);
}

TEST_F(InputPoll, InactiveWindowReadsNothingButRawKeysAndInjections) {
  PlatformTest_SetActive(false);
  // Injections are set before the poll because one poll uses them up; the second poll below shows
  // them gone.
  g_Input.forcedKeys[kKeySpace] = 1;
  g_Input.forcedRight = 1;
  PlatformTest_Mouse(100, 100, 1);
  PollHolding({kKeyUp, kKeyEnter});
  EXPECT_EQ(g_Input.keys[kKeyUp], 0);
  EXPECT_EQ(g_Input.rawKeys[kKeyUp], 1);
  EXPECT_EQ(g_Input.upHeld, 0);
  EXPECT_EQ(g_Input.mouseLeftHeld, 0);
  EXPECT_EQ(g_Input.keys[kKeySpace], 1) << "injected keys still apply";
  EXPECT_EQ(g_Input.buttonHeld[0], 1) << "the injected Space is a decide key";
  EXPECT_EQ(g_Input.rightHeld, 1);
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.keys[kKeySpace], 0) << "injections last one poll";
  EXPECT_EQ(g_Input.rightHeld, 0);
}

TEST_F(InputPoll, AnInactiveWindowReadsNoFunctionKeyNorItsRelease) {
  PollHolding({kKeyF10, kKeyF2 + 3});
  ASSERT_EQ(g_Input.f10Held, 1);
  PlatformTest_SetActive(false);
  PollHolding({kKeyF2 + 3});
  // The held flag falls from 1 to 0 here without a release being raised, so code that acts on
  // f10Released does not fire on a loss of focus.
  EXPECT_EQ(g_Input.f10Released, 0) << "F10 let go while another window has the focus";
  EXPECT_EQ(g_Input.f10Held, 0);
  EXPECT_EQ(g_Input.f5Held, 0);
  EXPECT_EQ(g_Input.f5Pressed, 0);
}

TEST_F(InputPoll, WheelReadsZeroOnTheFirstTwoActivePolls) {
  PlatformTest_SetActive(false);
  g_Shell.inputPoller.Poll(g_Input);
  PlatformTest_SetActive(true);
  std::vector<int> wheel;
  for (int i = 0; i < 3; ++i) {
    // Each poll gets a turn of 2. The third reads 2 and not 6, so the turns of the first two polls
    // are dropped, not saved up.
    PlatformTest_Wheel(2);
    g_Shell.inputPoller.Poll(g_Input);
    wheel.push_back(g_Input.mouseWheel);
  }
  EXPECT_EQ(wheel, (std::vector<int>{0, 0, 2}));
}

// keyEnabled acts on the single key and hides it from keys, while inputEnabled acts on the button
// and leaves its keys readable. An injected button gets past inputEnabled.
TEST_F(InputPoll, PermissionsAndInjectedKeys) {
  g_Input.keyEnabled[kKeyUp] = 0;
  g_Input.forcedKeys[kKeyDown] = 1;
  PollHolding({kKeyUp});
  EXPECT_EQ(g_Input.keys[kKeyUp], 0) << "a disabled key reads as up while held";
  EXPECT_EQ(g_Input.keys[kKeyDown], 1) << "an injected key reads as down";
  EXPECT_EQ(g_Input.direction8, 2);

  g_Input.keyEnabled[kKeyUp] = 1;
  g_Input.inputEnabled[0] = 0;
  PollHolding({kKeyEnter});
  EXPECT_EQ(g_Input.buttonHeld[0], 0) << "decide taken away";
  EXPECT_EQ(g_Input.enterHeld, 1) << "the key itself is still read";
  g_Input.forcedButton[0] = 1;
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.buttonHeld[0], 1) << "an injected decide still counts";
}

TEST_F(InputPoll, ConfiguredKeysPadMasksAndTriggers) {
  // Keyboard assignments are stored as the key code plus 100. Polling key 45 matches the second
  // slot, 145, so buttonHeld is {0, 1, 0, 0}.
  g_SystemState.keyboardCodes = {100 + 44, 100 + 45, 100 + 46};  // Z X C
  PollHolding({45});
  EXPECT_EQ(g_Input.buttonHeld, (std::array<uint8_t, 4>{0, 1, 0, 0}));
  EXPECT_EQ(g_Input.buttonPressed[1], 1);
  PollHolding({45});
  EXPECT_EQ(g_Input.buttonPressed[1], 0) << "pressed only on the first poll";
  PollHolding({});

  PlatformTest_Pad(0x40);
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.buttonHeld[2], 1) << "pad button 3 is sub by default";

  PadXState x{};
  // A trigger at 10 counts as pressed and one at 9 does not, so just the left trigger's bit,
  // 0x4000, appears in padBits.
  x.leftTrigger = 10;
  x.rightTrigger = 9;
  PlatformTest_PadState(Pad(-1), &x);
  PlatformTest_Pad(0);
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.padBits, 0x4000);
  EXPECT_EQ(g_Input.buttonHeld[3], 1) << "the left trigger is the fourth button";
  EXPECT_EQ(g_Input.leftTrigger, 10);
  // Without the second state there is no trigger to read, and -1 keeps that apart from a trigger
  // at rest.
  PlatformTest_PadState(Pad(-1), nullptr);
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.leftTrigger, -1) << "a plain joystick has no triggers";
}

TEST_F(InputPoll, MouseButtonsAndPosition) {
  PlatformTest_Mouse(700, 100, 1);
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.mouseLeftHeld, 0) << "pressed outside the screen";
  EXPECT_EQ(g_Input.mouseX, 640);
  PlatformTest_Mouse(0, 0, 0);
  g_Shell.inputPoller.Poll(g_Input);
  PlatformTest_Mouse(100, 100, 1);
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.mouseLeftPressed, 1);
  // A press that began inside stays held outside. The position is clamped to 640 and 0, and the
  // delta is taken from the clamped value: 640 - 100 = 540.
  PlatformTest_Mouse(900, -30, 1);
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.mouseLeftHeld, 1) << "dragged out, still held";
  EXPECT_EQ(g_Input.mouseLeftPressed, 0);
  EXPECT_EQ(g_Input.mouseX, 640);
  EXPECT_EQ(g_Input.mouseY, 0);
  EXPECT_EQ(g_Input.mouseDeltaX, 540);
  EXPECT_EQ(g_Input.rawMouseX, 900);

  g_Input.forcedMouseX = 10;
  g_Input.forcedMouseRight = 1;
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.mouseX, 10);
  EXPECT_EQ(g_Input.mouseRightPressed, 1);
}

TEST_F(InputPoll, AClickBetweenTwoPollsReadsAsPressedForThePollAfterIt) {
  struct Case {
    int bit;
    uint8_t InputState::*held;
    uint8_t InputState::*pressed;
  } cases[] = {{1, &InputState::mouseLeftHeld, &InputState::mouseLeftPressed},
               {2, &InputState::mouseRightHeld, &InputState::mouseRightPressed},
               {4, &InputState::mouseMiddleHeld, &InputState::mouseMiddlePressed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bit);
    // Pressed and let go again before the poll, as a tap on a touch pad is.
    PlatformTest_Mouse(100, 100, c.bit);
    PlatformTest_Mouse(100, 100, 0);
    g_Shell.inputPoller.Poll(g_Input);
    EXPECT_EQ(g_Input.*c.held, 1);
    EXPECT_EQ(g_Input.*c.pressed, 1);
    g_Shell.inputPoller.Poll(g_Input);
    EXPECT_EQ(g_Input.*c.held, 0) << "one poll only";
    EXPECT_EQ(g_Input.*c.pressed, 0);
  }
  // A click while the game does not read the mouse is not taken once it
  // reads it again.
  g_Input.mouseEnabled = 0;
  PlatformTest_Mouse(100, 100, 1);
  PlatformTest_Mouse(100, 100, 0);
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.mouseLeftHeld, 0);
  g_Input.mouseEnabled = 1;
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.mouseLeftHeld, 0);
  EXPECT_EQ(g_Input.mouseLeftPressed, 0);
}

TEST_F(InputPoll, HalfSizeGameKeepsThePositionWhileInactive) {
  g_RunSettings.screenScale = 2;
  PlatformTest_Mouse(200, 100, 0);
  g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.mouseX, 100);
  PlatformTest_SetActive(false);
  // If each inactive poll halved the kept position again, three polls would take 100 to 50, 25 and
  // 12.
  for (int i = 0; i < 3; ++i) g_Shell.inputPoller.Poll(g_Input);
  EXPECT_EQ(g_Input.mouseX, 100) << "the kept position is not divided again";
  EXPECT_EQ(g_Input.mouseY, 50);
  EXPECT_EQ(g_Input.mouseDeltaX, 0);
}

TEST_F(InputPoll, ReplayDrivesTheGameWhileLiveButtonsFollowTheKeyboard) {
  ReplayRecord record(ReplayRecord::NoEntries{});
  record.RecordPoll(ReplayInputMask(true, false, false, false, true, false, false, false));
  record.RecordPoll(ReplayInputMask(false, false, false, true, false, false, false, false));
  record.CloseRun();
  g_Shell.replay.record = record;
  g_Shell.replay.active = 1;

  PollHolding({kKeyLeft, kKeyEsc});
  EXPECT_EQ(g_Input.upHeld, 1);
  EXPECT_EQ(g_Input.leftHeld, 0) << "the keyboard does not steer a replay";
  EXPECT_EQ(g_Input.buttonHeld[0], 1);
  EXPECT_EQ(g_Input.liveButtonHeld[1], 1) << "the player's cancel is still read";
  EXPECT_EQ(g_Input.liveButtonPressed[1], 1);
  EXPECT_EQ(g_Input.direction8, 8);
  // Each poll plays one recorded poll. This one holds only right, so buttonHeld[0] is 0 although
  // Enter is down, and Enter shows up in liveButtonHeld instead.
  PollHolding({kKeyEnter});
  EXPECT_EQ(g_Input.direction8, 6);
  EXPECT_EQ(g_Input.buttonHeld[0], 0);
  EXPECT_EQ(g_Input.liveButtonHeld[0], 1);
}

TEST_F(InputPoll, FunctionKeysAndModifiers) {
  PollHolding({kKeyF2 + 6, kKeyF10, kKeyLeftShift, kKeyPrintScreen});
  EXPECT_EQ(g_Input.f8Pressed, 1);
  EXPECT_EQ(g_Input.f10Held, 1);
  EXPECT_EQ(g_Input.shiftPressed, 1);
  EXPECT_EQ(g_Input.buttonHeld[2], 1) << "Shift is a sub key";
  EXPECT_EQ(g_Input.screenshotKeyPressed, 1);
  PollHolding({kKeyF2 + 6});
  EXPECT_EQ(g_Input.f8Held, 1);
  EXPECT_EQ(g_Input.f8Pressed, 0);
  EXPECT_EQ(g_Input.f10Released, 1);
  EXPECT_EQ(g_Input.shiftHeld, 0);
}

TEST_F(InputPoll, ResetRestoresPermissionsAndInjections) {
  g_Input.keyEnabled[5] = 0;
  g_Input.inputEnabled[2] = 0;
  g_Input.padEnabled = 0;
  g_Input.forcedMouseX = 3;
  g_Input.hatTrusted = 0;
  // Reset is called on the type yet restores g_Input. A forced position goes back to
  // kNoForcedValue, not 0, because 0 is a real screen position.
  InputState::Reset();
  EXPECT_EQ(g_Input.keyEnabled[5], 1);
  EXPECT_EQ(g_Input.inputEnabled[2], 1);
  EXPECT_EQ(g_Input.padEnabled, 1);
  EXPECT_EQ(g_Input.forcedMouseX, kNoForcedValue);
  EXPECT_EQ(g_Input.hatTrusted, 1);
  EXPECT_EQ(g_Input.hatDirection, -1);
}

}  // namespace
}  // namespace narv

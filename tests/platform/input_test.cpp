#include <gtest/gtest.h>

#include "platform/dx.h"
#include "platform/dx_keys.h"
#include "platform/state/state.h"
#include "platform/testing.h"
#include "platform/testing/input_script.h"
#include "support/test_support.h"

namespace narv::platform {
namespace {

using Input = narv::test::PlatformTest;

TEST_F(Input, ShortTapsAreLatchedUntilRead) {
  unsigned char keys[256];
  PlatformTest_KeyDown(28);
  PlatformTest_KeyUp(28);
  ASSERT_EQ(DxGetKeyboardState(keys), 0);
  EXPECT_EQ(keys[28], 1) << "a press and release between two reads still counts once";
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[28], 0);
  PlatformTest_KeyDown(200);
  DxGetKeyboardState(keys);
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[200], 1) << "a held key stays down";
  EXPECT_EQ(DxGetKeyboardState(nullptr), -1);
}

TEST_F(Input, MouseWheelIsConsumedAndPadStartsAbsent) {
  PlatformTest_Mouse(10, 20, 3);
  PlatformTest_Wheel(2);
  PlatformTest_Wheel(-1);
  int x, y;
  DxGetMousePosition(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(DxGetMouseButtons(), 3);
  EXPECT_EQ(DxGetMouseWheel(), 1);
  EXPECT_EQ(DxGetMouseWheel(), 0);

  EXPECT_EQ(DxGetPadInput(1), 0);
  PadDirectState ds;
  EXPECT_EQ(DxGetPadDirectInputState(1, &ds), -1);
  PlatformTest_Pad(0x10 | kPadUp);
  EXPECT_EQ(DxGetPadInput(1), 0x18);
  EXPECT_EQ(DxGetPadInput(2), 0);
  ASSERT_EQ(DxGetPadDirectInputState(1, &ds), 0);
  EXPECT_EQ(ds.pov[0], -1) << "hats read centred";
  PadXState xs;
  EXPECT_EQ(DxGetPadXInputState(1, &xs), -1) << "not an XInput pad";
}

TEST_F(Input, DeadZoneZeroesSmallAxisValues) {
  PlatformTest_Pad(0);
  auto& in = State().input;
  in.padDirect.x = 150;
  in.padDirect.y = -151;
  PadDirectState ds;
  ASSERT_EQ(DxGetPadDirectInputState(1, &ds), 0);
  EXPECT_EQ(ds.x, 0);
  EXPECT_EQ(ds.y, -151);
  EXPECT_EQ(DxSetPadDeadZone(1, 2.0), -1);
}

TEST_F(Input, ScriptEventsApplyByPresentedFrame) {
  InputScript& script = ActiveInputScript();
  std::string error;
  ASSERT_TRUE(script.Parse("# a comment\n"
                           "2 key ENTER down\n"
                           "0 mouse 5 6 1\n"
                           "3 key 28 up\n"
                           "3 tap z\n"
                           "4 text こんにちは\n"
                           "4 compose かな\n"
                           "5 compose\n"
                           "5 close\n",
                           &error))
      << error;
  ASSERT_EQ(DxInit(), 0);
  unsigned char keys[256];
  DxProcessMessages();
  EXPECT_EQ(DxGetMouseButtons(), 1);
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[28], 0);
  DxFlipScreen();
  DxFlipScreen();
  DxProcessMessages();
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[28], 1);
  DxFlipScreen();
  DxProcessMessages();
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[44], 1) << "tap presses Z at frame 3";
  DxFlipScreen();
  EXPECT_EQ(DxProcessMessages(), 0);
  EXPECT_EQ(PlatformTest_TakeTypedText(), "こんにちは");
  EXPECT_EQ(narv::platform::State().input.composition, "かな");
  EXPECT_EQ(narv::platform::State().input.compositionCursor, 2) << "the cursor at its end, in characters";
  DxFlipScreen();
  EXPECT_NE(DxProcessMessages(), 0) << "close at frame 5";
  EXPECT_EQ(narv::platform::State().input.composition, "") << "a bare compose ends it";
}

// A modal screen waits without presenting frames: events keyed by time
// after a frame reach it, and a tap's release comes one wait step later or
// with the next frame, whichever is first.
TEST_F(Input, ScriptEventsAfterAFrameWaitForTheClock) {
  InputScript& script = ActiveInputScript();
  std::string error;
  ASSERT_TRUE(script.Parse("1+50 tap DOWN\n1+100 tap Z\n1+200 key ENTER down\n", &error)) << error;
  ASSERT_EQ(DxInit(), 0);
  unsigned char keys[256];
  DxFlipScreen();
  const auto keyAfterWait = [&](int ms, int key) {
    DxWait(ms);
    DxProcessMessages();
    DxGetKeyboardState(keys);
    return keys[key];
  };
  EXPECT_EQ(keyAfterWait(40, kKeyDown), 0) << "40 ms after the frame";
  EXPECT_EQ(keyAfterWait(12, kKeyDown), 1);
  EXPECT_EQ(keyAfterWait(10, kKeyDown), 1) << "held for the 20 ms of a tap";
  EXPECT_EQ(keyAfterWait(10, kKeyDown), 0);
  EXPECT_EQ(keyAfterWait(30, kKeyZ), 1);
  DxFlipScreen();
  DxProcessMessages();
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[kKeyZ], 0) << "the next frame releases the tap";
  EXPECT_EQ(keys[kKeyEnter], 1) << "and brings every event of the frame before";
}

TEST_F(Input, BadScriptsAreRefusedWithTheLine) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"x key 1 down", "line 1: bad frame number"},
      {"1 key NOPE down", "line 1: unknown key"},
      {"\n1 key 1 sideways", "line 2: key needs down or up"},
      {"1 mouse 1 2", "line 1: mouse takes"},
      {"1 jump", "line 1: unknown event"},
      {"-3 close", "line 1: bad frame number"},
      {"3+x close", "line 1: bad frame number"},
      {"3+-1 close", "line 1: bad frame number"},
      {"+5 close", "line 1: bad frame number"},
  };
  for (const Case& c : cases) {
    InputScript s;
    std::string error;
    EXPECT_FALSE(s.Parse(c.text, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.want, 0), 0u) << c.text << " -> " << error;
  }
}

}  // namespace
}  // namespace narv::platform

/*
 * Checks what a game reads from the keyboard, mouse, pad and touch calls when input comes from
 * PlatformTest_ events or from a parsed script. Both routes end in the shared platform state that
 * the Dx getters read. Script events are due by a count of presented frames, optionally plus
 * milliseconds, so DxFlipScreen and DxWait move the script on and DxProcessMessages must run
 * before a getter can show what became due. The last tests cover modal waits that run out of
 * scripted input, and the messages for malformed scripts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dx.h"
#include "platform/dx_keys.h"
#include "platform/services.h"
#include "platform/state/state.h"
#include "platform/testing.h"
#include "platform/input/input_script.h"
#include "support/test_support.h"

namespace narv::platform {
namespace {

using Input = narv::test::PlatformTest;

TEST_F(Input, ShortTapsAreLatchedUntilRead) {
  unsigned char keys[256];
  PlatformTest_KeyDown(28);
  PlatformTest_KeyUp(28);
  // The array starts uninitialised, so a failed call has to stop the test here, before any element
  // is read.
  ASSERT_EQ(DxGetKeyboardState(keys), 0);
  EXPECT_EQ(keys[28], 1) << "a press and release between two reads still counts once";
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[28], 0);
  // No release follows, and the state is read twice: a latched tap would be gone by the second
  // read, so the 1 there proves that the key is held.
  PlatformTest_KeyDown(200);
  DxGetKeyboardState(keys);
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[200], 1) << "a held key stays down";
  EXPECT_EQ(DxGetKeyboardState(nullptr), -1);
}

TEST_F(Input, MouseWheelIsConsumedAndPadStartsAbsent) {
  PlatformTest_Mouse(10, 20, 3);
  // Notches add up between reads, 2 - 1 = 1, and reading takes them, so the second read gives 0.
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
  // The expected 0x18 is button bit 0x10 together with 0x08 for up. Pad 2 still reads 0, since the
  // injected pad is pad 1.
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
  // The axes are set in the state itself, as PlatformTest_Pad is given nothing but button bits.
  // The two values sit on either side of the default limit: a magnitude of 150 is zeroed, while
  // 151 passes unscaled and keeps its sign.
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
  // No frame has been presented yet, so this applies the event of frame 0 and leaves Enter, due at
  // frame 2, alone.
  DxProcessMessages();
  EXPECT_EQ(DxGetMouseButtons(), 1);
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[28], 0);
  // Two flips without a message pass between them: the count reaches 2, and the next pass presses
  // Enter.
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
  // Two characters, although the composition takes six bytes in UTF-8.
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
  // "1+50" means 50 ms after frame 1 was presented.
  ASSERT_TRUE(script.Parse("1+50 tap DOWN\n1+100 tap Z\n1+200 key ENTER down\n", &error)) << error;
  ASSERT_EQ(DxInit(), 0);
  unsigned char keys[256];
  DxFlipScreen();
  // The waits add up, so the checks fall 40, 52, 62, 72 and 102 ms after the flip. The tap due at
  // 50 shows at 52 and 62 and has ended by 72; the one due at 100 shows at 102.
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
  // Enter was due 200 ms after frame 1 and only 102 have passed, yet presenting frame 2 applies
  // it, so a quick frame loses no event.
  DxFlipScreen();
  DxProcessMessages();
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[kKeyZ], 0) << "the next frame releases the tap";
  EXPECT_EQ(keys[kKeyEnter], 1) << "and brings every event of the frame before";
}

TEST_F(Input, ScriptedFingersComeDownMoveAndLift) {
  InputScript& script = ActiveInputScript();
  std::string error;
  ASSERT_TRUE(script.Parse("1 touch 3 10 20\n1 touch 4 30 40\n2 touch 3 15 -5\n3 touch 3 up\n", &error)) << error;
  ASSERT_EQ(DxInit(), 0);
  struct Finger {
    int x, y, id, device;
    bool operator==(const Finger&) const = default;
  };
  const auto fingers = [] {
    std::vector<Finger> out;
    for (int i = 0, n = DxGetTouchCount(); i < n; ++i) {
      Finger f{};
      // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
      // returns a vector.
      EXPECT_EQ(DxGetTouchPoint(i, &f.x, &f.y, &f.id, &f.device), 0);
      out.push_back(f);
    }
    return out;
  };
  DxProcessMessages();
  EXPECT_EQ(DxGetTouchCount(), 0);
  DxFlipScreen();
  DxProcessMessages();
  EXPECT_EQ(fingers(), (std::vector<Finger>{{10, 20, 3, 1}, {30, 40, 4, 1}}));
  DxFlipScreen();
  DxProcessMessages();
  EXPECT_EQ(fingers(), (std::vector<Finger>{{15, -5, 3, 1}, {30, 40, 4, 1}})) << "a finger moves in its place";
  DxFlipScreen();
  DxProcessMessages();
  EXPECT_EQ(fingers(), (std::vector<Finger>{{30, 40, 4, 1}}));
  int x = 0;
  // With one finger left, index 0 is the sole valid one. Both calls must fail before the missing
  // output pointers matter.
  EXPECT_EQ(DxGetTouchPoint(1, &x, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(DxGetTouchPoint(-1, &x, nullptr, nullptr, nullptr), -1);
}

// Nothing answers a modal wait of a headless run but its script: once the
// script has nothing left for the frames presented so far, the wait ends
// after the bound without input, by closing the window.
TEST_F(Input, AModalWaitWithNothingLeftInTheScriptEndsAfterTheBound) {
  // Milliseconds turned into microseconds, the unit of DxGetTickMicros. With the 5 s named in the
  // message below, the second case ends after 3 + 0.02 + 5 = 8.02 s, counted from the release of
  // the tap.
  constexpr int64_t kBound = int64_t{kSvcHeadlessWaitBoundMs} * 1000;
  struct Case {
    const char* what;
    const char* script;
    bool wait;
    int64_t endsAfter;  // -1: never
  };
  const Case cases[] = {
      {"no script at all", "", true, kBound},
      {"a scripted key during the wait starts the count again", "1+3000 tap Z\n", true, 3'000'000 + 20'000 + kBound},
      {"an event for a frame the wait never presents gives nothing", "2 tap Z\n", true, kBound},
      {"without a modal wait nothing ends", "", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's SetUp runs once for the whole loop, so each case clears the previous script,
    // closed window and wait itself.
    PlatformTest_Reset();
    std::string error;
    ASSERT_TRUE(ActiveInputScript().Parse(c.script, &error)) << error;
    ASSERT_EQ(DxInit(), 0);
    DxFlipScreen();
    if (c.wait) SvcModalWaitBegins("the test screen");
    const int64_t start = DxGetTickMicros();
    testing::internal::CaptureStderr();
    int64_t ended = -1;
    // Three bounds leave room for the longest case and also end the loop of the case in which
    // nothing closes the window.
    while (DxGetTickMicros() - start < 3 * kBound) {
      DxWait(16);
      if (DxProcessMessages() != 0) {
        ended = DxGetTickMicros() - start;
        break;
      }
    }
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.endsAfter < 0) {
      EXPECT_EQ(ended, -1);
      EXPECT_EQ(err, "");
      EXPECT_EQ(PlatformTest_AbandonedWait(), "");
      continue;
    }
    EXPECT_GE(ended, c.endsAfter);
    // The clock moves in 16 ms steps, so the end can be noticed up to one step late.
    EXPECT_LT(ended, c.endsAfter + 17'000) << "within one wait step";
    EXPECT_EQ(PlatformTest_AbandonedWait(), "the test screen");
    EXPECT_EQ(err, "wait: the test screen still waited after 5 s of virtual time with no scripted input left for it; "
                   "the run ends\n");
    EXPECT_NE(DxProcessMessages(), 0) << "the window stays closed";
  }
}

// Waits nest: the inner one is named while it lasts, and its end starts the
// outer one's count again.
TEST_F(Input, NestedModalWaitsNameTheInnermost) {
  ASSERT_EQ(DxInit(), 0);
  SvcModalWaitBegins("the outer screen");
  DxWait(4000);
  SvcModalWaitBegins("the inner screen");
  // 4 s and 2 s exceed the bound together, but the inner wait has lasted just 2 s of it. After it
  // ends, 4 s more stay below the outer wait's fresh 5 s, and the last second reaches them.
  DxWait(2000);
  SvcModalWaitEnds();
  DxWait(4000);
  EXPECT_EQ(DxProcessMessages(), 0) << "the outer count began again";
  DxWait(1000);
  testing::internal::CaptureStderr();
  EXPECT_NE(DxProcessMessages(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("wait: the outer screen"), std::string::npos);
  SvcModalWaitEnds();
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
      {"1 touch 2 3", "line 1: touch takes"},
      {"1 touch x up", "line 1: touch takes"},
      {"1 touch 1 2 3 4", "line 1: touch takes"},
  };
  for (const Case& c : cases) {
    InputScript s;
    std::string error;
    EXPECT_FALSE(s.Parse(c.text, &error)) << c.text;
    // Tests for a prefix: rfind from position 0 can match nowhere but at the start, so the rest of
    // the message may change freely.
    EXPECT_EQ(error.rfind(c.want, 0), 0u) << c.text << " -> " << error;
  }
}

}  // namespace
}  // namespace narv::platform

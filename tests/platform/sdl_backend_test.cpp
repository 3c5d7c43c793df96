// The windowed backend on SDL's offscreen video driver, so no X server is
// needed.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/present.h"
#include "platform/backend/sdl_backend.h"
#include "platform/dx.h"
#include "platform/dx_key_input.h"
#include "platform/input/dik_map.h"
#include "platform/services.h"
#include "platform/state/state.h"
#include "platform/testing.h"
#include "support/test_support.h"
#include "support/desktop.h"
#include "support/xvfb_display.h"

namespace narv::platform {
namespace {

// SDL scancodes (USB HID usage numbers).
constexpr int kScA = 4, kScReturn = 40, kScEscape = 41, kScSpace = 44, kScPrintScreen = 70, kScUp = 82,
              kScLeftGui = 227, kScRightGui = 231, kScYen = 137, kScKana = 136, kScF12 = 69, kScKpEnter = 88;

// The last three rows are the edges: scancode 0, a negative one and one far beyond the keyboard's
// must all give 0, the answer for no key.
TEST(DikMap, ScancodesMapByPhysicalPosition) {
  struct Case {
    int scancode, dik;
  } cases[] = {
      {kScEscape, 1},   {kScReturn, 28}, {kScSpace, 57},   {kScUp, 200},      {kScA, 30},
      {kScLeftGui, 219}, {kScRightGui, 220}, {kScPrintScreen, 183}, {kScKana, 112}, {kScYen, 125},
      {kScF12, 88},     {kScKpEnter, 156}, {0, 0},         {-5, 0},          {100000, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DikFromScancode(c.scancode), c.dik) << c.scancode;
}

// The scale is the smaller of outW/640 and outH/480, and the room left over is split evenly. For
// 1920 x 1080 the ratios are 3 and 2.25, so the picture is 1440 x 1080 with (1920 - 1440) / 2 =
// 240 on each side. For 1280 x 1000 the scale is 2 with 20 rows above; wholeScale tells of the
// scale, not of whether bars are there.
TEST(Letterbox, FitsKeepingTheAspectRatio) {
  struct Case {
    int outW, outH;
    Letterbox want;
  } cases[] = {
      {640, 480, {0, 0, 640, 480, true}},
      {1280, 960, {0, 0, 1280, 960, true}},
      {1920, 1080, {240, 0, 1440, 1080, false}},  // bars left and right
      {800, 800, {0, 100, 800, 600, false}},      // bars above and below
      {1280, 1000, {0, 20, 1280, 960, true}},
  };
  for (const auto& c : cases) {
    const Letterbox b = FitLetterbox(640, 480, c.outW, c.outH);
    EXPECT_EQ(b.x, c.want.x) << c.outW << "x" << c.outH;
    EXPECT_EQ(b.y, c.want.y) << c.outW << "x" << c.outH;
    EXPECT_EQ(b.w, c.want.w) << c.outW << "x" << c.outH;
    EXPECT_EQ(b.h, c.want.h) << c.outW << "x" << c.outH;
    EXPECT_EQ(b.wholeScale, c.want.wholeScale) << c.outW << "x" << c.outH;
  }
  const Letterbox wide = FitLetterbox(640, 480, 1920, 1080);
  int bx = 0, by = 0;
  // The first window pixel of the picture is buffer pixel (0, 0), and its last must be the last
  // buffer pixel: (1679 - 240) / 2.25 is 639.6 and 1079 / 2.25 is 479.6, which must round down to
  // 639 and 479 and not up past the edge.
  WindowToBuffer(wide, 640, 480, 240, 0, &bx, &by);
  EXPECT_EQ(bx, 0);
  EXPECT_EQ(by, 0);
  WindowToBuffer(wide, 640, 480, 1679, 1079, &bx, &by);
  EXPECT_EQ(bx, 639);
  EXPECT_EQ(by, 479);
  // The point is 230 pixels left of the picture. The result has to stay negative: clamped to 0, a
  // click on the bar would count as one on the left edge.
  WindowToBuffer(wide, 640, 480, 10, 540, &bx, &by);
  EXPECT_LT(bx, 0) << "the bar left of the picture lies outside the buffer";
  int wx = 0, wy = 0;
  // At a scale of 2.25 the buffer's middle lies about window point (960, 540). Just the way there
  // and back is checked, so the rounding inside a scaled pixel is left open.
  BufferToWindow(wide, 640, 480, 320, 240, &wx, &wy);
  WindowToBuffer(wide, 640, 480, wx, wy, &bx, &by);
  EXPECT_EQ(bx, 320);
  EXPECT_EQ(by, 240);
}

// Chooses the backend through the environment and then resets the platform, so that the next
// DxInit starts from those settings. SetUp writes its variables anew before each test; a test may
// therefore change them, as long as it calls PlatformTest_Reset before it starts the platform
// again.
class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("NARV_BACKEND", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // An offscreen window never has the focus, and SDL drops pad input
    // without it.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    PlatformTest_Reset();
  }
  void TearDown() override {
    // The first reset is done with the SDL backend still chosen, the second after the choice has
    // changed, so tests that run later in the process begin headless.
    PlatformTest_Reset();
    setenv("NARV_BACKEND", "headless", 1);
    PlatformTest_Reset();
  }
  // Rows follow one another without padding, so w must be the width the same read returned: in a
  // picture 640 wide, (320, 240) is element 240 * 640 + 320 = 153920. Nothing checks the range;
  // callers keep x and y inside the picture.
  static uint32_t At(const std::vector<uint32_t>& px, int w, int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
};

TEST_F(SdlWindow, OpensAtTheScaledSizePresentsAndTakesInput) {
  // Size, scale and title are set before DxInit, so the window has to open with them: 320 x 240 at
  // a scale of 2 is 640 x 480.
  DxSetGraphMode(320, 240, 32, 60);
  DxSetWindowScale(2);
  DxSetWindowTitle("Smoke");
  ASSERT_EQ(DxInit(), 0);
  ASSERT_FALSE(State().headless) << "the windowed backend is running";
  int w = 0, h = 0;
  ASSERT_TRUE(sdl_probe::WindowSize(&w, &h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_STREQ(sdl_probe::WindowTitle(), "Smoke");

  DxClearDrawScreen();
  DxDrawBox(0, 0, 160, 120, 0xFF0000, 1);
  // The right and bottom edges are exclusive, so this is the single last pixel of the buffer. At a
  // scale of 2 it covers window pixels 638 to 639 by 478 to 479, which is why (637, 477) must
  // still be black.
  DxDrawBox(319, 239, 320, 240, 0x00FF00, 1);
  ASSERT_EQ(DxFlipScreen(), 0);
  EXPECT_EQ(sdl_probe::PresentCount(), 1);
  std::vector<uint32_t> px;
  ASSERT_TRUE(sdl_probe::ReadWindow(&px, &w, &h));
  ASSERT_EQ(w, 640);
  EXPECT_EQ(At(px, w, 0, 0), 0xFF0000u);
  // The red box ends before buffer pixel (160, 120), which starts at window pixel (320, 240):
  // (319, 239) is the last red one on the diagonal.
  EXPECT_EQ(At(px, w, 319, 239), 0xFF0000u);
  EXPECT_EQ(At(px, w, 320, 240), 0u);
  EXPECT_EQ(At(px, w, 638, 478), 0x00FF00u) << "whole scales are drawn nearest: one pixel is 2 x 2";
  EXPECT_EQ(At(px, w, 637, 477), 0u);

  unsigned char keys[256];
  // Press and release are both queued before the pump, so the key is already up when the state is
  // read. The press has to be kept for one read and dropped by the next.
  ASSERT_TRUE(sdl_probe::PushKey(kScReturn, true));
  ASSERT_TRUE(sdl_probe::PushKey(kScReturn, false));
  ASSERT_EQ(DxProcessMessages(), 0);
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[28], 1) << "a tap between two reads reaches the key state";
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[28], 0);

  sdl_probe::PushMouseMotion(101, 51);
  sdl_probe::PushMouseButton(3, true, 101, 51);
  sdl_probe::PushWheel(-2);
  DxProcessMessages();
  int mx = 0, my = 0;
  DxGetMousePosition(&mx, &my);
  // 101 / 2 and 51 / 2 round down to 50 and 25.
  EXPECT_EQ(mx, 50) << "window pixels undone through the scale";
  EXPECT_EQ(my, 25);
  EXPECT_EQ(DxGetMouseButtons(), 2) << "right button";
  EXPECT_EQ(DxGetMouseWheel(), -2);
  sdl_probe::PushMouseButton(3, false, 101, 51);
  DxProcessMessages();
  EXPECT_EQ(DxGetMouseButtons(), 0) << "let go after it was read";

  // A click within one pump, as xdotool's click or a tap on a touch pad
  // sends it, reads as pressed once.
  for (int button : {1, 3, 2}) {
    SCOPED_TRACE(button);
    sdl_probe::PushMouseButton(button, true, 101, 51);
    sdl_probe::PushMouseButton(button, false, 101, 51);
    DxProcessMessages();
    // SDL numbers the buttons left 1, middle 2, right 3, while the result is a bit mask with left
    // 1, right 2, middle 4. Buttons 2 and 3 therefore change places: 3 gives 2 and 2 gives 4.
    EXPECT_EQ(DxGetMouseButtons(), button == 1 ? 1 : button == 3 ? 2 : 4);
    EXPECT_EQ(DxGetMouseButtons(), 0);
  }

  // This press has not been read when the focus goes. Unlike the tap above it must not be kept for
  // the next read, or the game would act on a key from before it lost the keyboard.
  sdl_probe::PushKey(kScUp, true);
  sdl_probe::PushFocus(false);
  DxProcessMessages();
  EXPECT_EQ(DxIsWindowActive(), 0);
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[200], 0) << "keys are let go when the focus goes";
  sdl_probe::PushFocus(true);
  DxProcessMessages();
  EXPECT_EQ(DxIsWindowActive(), 1);

  sdl_probe::PushQuit();
  EXPECT_EQ(DxProcessMessages(), -1);
  EXPECT_EQ(DxProcessMessages(), -1) << "closed stays closed";
}

// A shortcut typed quickly can be over before the game reads the keys. If the modifier were
// reported up while its key is reported down, Shift+F11 would read as a plain F11, so the
// modifier's release has to wait for the read that shows the key.
TEST_F(SdlWindow, AModifierLetGoAfterItsKeyBeforeTheReadCountsAsHeldWithIt) {
  constexpr int kScLeftShift = 225, kScLeftCtrl = 224, kScF11 = 68, kScB = 5;
  constexpr int kDikLeftShift = 42, kDikLeftCtrl = 29, kDikF11 = 87, kDikB = 48;
  ASSERT_EQ(DxInit(), 0);
  unsigned char keys[256];
  struct Case {
    int modScan, modDik, keyScan, keyDik;
  } cases[] = {{kScLeftShift, kDikLeftShift, kScF11, kDikF11}, {kScLeftCtrl, kDikLeftCtrl, kScB, kDikB}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modDik);
    // The modifier is read down; its key's press and both releases come
    // before the next read.
    sdl_probe::PushKey(c.modScan, true);
    DxProcessMessages();
    DxGetKeyboardState(keys);
    ASSERT_EQ(keys[c.modDik], 1);
    // The key goes up before its modifier, and the three events reach the backend in one pump. At
    // that pump's end both keys are physically up, so the next read depends on the order of events
    // and not on the last state.
    sdl_probe::PushKey(c.keyScan, true);
    sdl_probe::PushKey(c.keyScan, false);
    sdl_probe::PushKey(c.modScan, false);
    DxProcessMessages();
    DxGetKeyboardState(keys);
    EXPECT_EQ(keys[c.keyDik], 1);
    EXPECT_EQ(keys[c.modDik], 1) << "held for its key's press";
    DxGetKeyboardState(keys);
    EXPECT_EQ(keys[c.keyDik], 0);
    EXPECT_EQ(keys[c.modDik], 0) << "and up once that is read";
  }
  // Let go with no key pressed since the read, a modifier is simply up.
  sdl_probe::PushKey(kScLeftShift, true);
  DxProcessMessages();
  // This read uses up the press of Shift. Without it the release below would complete a tap
  // between two reads, which shows as down once.
  DxGetKeyboardState(keys);
  sdl_probe::PushKey(kScLeftShift, false);
  DxProcessMessages();
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[kDikLeftShift], 0);
}

TEST_F(SdlWindow, WindowOperationsReachTheWindow) {
  DxSetGraphMode(320, 240, 32, 60);
  ASSERT_EQ(DxInit(), 0);
  ASSERT_FALSE(State().headless);
  // The window is already open here, so the new scale has to resize it: 320 * 1.5 = 480 and 240 *
  // 1.5 = 360.
  DxSetWindowScale(1.5);
  DxProcessMessages();
  int w = 0, h = 0;
  sdl_probe::WindowSize(&w, &h);
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 360);
  EXPECT_DOUBLE_EQ(DxGetWindowScale(), 1.5);

  DxDrawBox(0, 0, 320, 240, 0x808080, 1);
  // The white column, one buffer pixel wide, is 1.5 window pixels wide. The centre of window pixel
  // 1 falls at 1.5 / 1.5 = 1.0, right on the border to the grey, so bilinear drawing mixes the
  // two, while nearest would give one of them unmixed.
  DxDrawBox(0, 0, 1, 240, 0xFFFFFF, 1);
  DxFlipScreen();
  std::vector<uint32_t> px;
  ASSERT_TRUE(sdl_probe::ReadWindow(&px, &w, &h));
  EXPECT_NE(At(px, w, 1, 100), 0xFFFFFFu) << "a scale of 1.5 is drawn bilinear";
  EXPECT_NE(At(px, w, 1, 100), 0x808080u);

  // The offscreen driver keeps no border flag, so only resizing is seen here.
  bool full = false, borderless = false, resizable = false;
  DxSetWindowStyle(2);
  DxSetWindowStyle(7);
  sdl_probe::WindowFlags(&full, &borderless, &resizable);
  EXPECT_TRUE(resizable) << "style 7 is a normal, resizable window";
  // Mode 0 is full screen and 1 is a window. Going there and back checks that the flag is also
  // cleared.
  ChangeWindowMode(0);
  sdl_probe::WindowFlags(&full, &borderless, &resizable);
  EXPECT_TRUE(full);
  ChangeWindowMode(1);
  sdl_probe::WindowFlags(&full, &borderless, &resizable);
  EXPECT_FALSE(full);

  DxSetWindowTitle("Renamed");
  EXPECT_STREQ(sdl_probe::WindowTitle(), "Renamed");
  // The mode changes while the window is open. The flip then has to present a 400 x 300 buffer
  // where the earlier one was 320 x 240.
  EXPECT_EQ(DxSetGraphMode(400, 300, 32, 60), 0);
  EXPECT_EQ(DxFlipScreen(), 0) << "a new graph mode gets a new texture";
  EXPECT_EQ(DxEnd(), 0);
  EXPECT_FALSE(sdl_probe::WindowSize(&w, &h)) << "the window is gone after the end";
}

// Follows one input from composition through commit to confirmation. Enter has two meanings on the
// way: together with a commit it belongs to the input method, and on its own it confirms the key
// input.
TEST_F(SdlWindow, TheInputMethodsCompositionAndCommitReachTheActiveKeyInput) {
  DxSetGraphMode(320, 240, 32, 60);
  ASSERT_EQ(DxInit(), 0);
  ASSERT_FALSE(State().headless);
  const int h = DxCreateKeyInput(60, 1, 0, 0);
  DxSetUseIme(1);
  DxSetActiveKeyInput(h);
  // Text input is switched on by a pump after the key input becomes active, so the probe is asked
  // after one.
  DxProcessMessages();
  EXPECT_TRUE(sdl_probe::TextInputActive()) << "typed text is asked for while the input is edited";

  ASSERT_TRUE(sdl_probe::PushTextEditing("かな", 1, 1, false));
  DxProcessMessages();
  EXPECT_EQ(State().input.composition, "かな");
  // Cursor and selection count characters, not bytes: the text is two characters but six bytes in
  // UTF-8. The longer text below has 15 characters, so its cursor of 15 stands at the end.
  EXPECT_EQ(State().input.compositionCursor, 1);
  EXPECT_EQ(State().input.compositionSelected, 1);
  const std::string longer = "あいうえおかきくけこさしすせそ";  // past the short event's 32 bytes
  ASSERT_TRUE(sdl_probe::PushTextEditing(longer.c_str(), 15, 0, true));
  DxProcessMessages();
  EXPECT_EQ(State().input.composition, longer);

  // The commit arrives as typed text with the composition ended; the Enter
  // that came with it was the input method's.
  ASSERT_TRUE(sdl_probe::PushTextInput("仮名"));
  // The empty text ends the composition. Commit, end and Enter are handled in the same pump, so by
  // the time Enter is seen the composition is already empty; that alone cannot tell whose key it
  // was.
  ASSERT_TRUE(sdl_probe::PushTextEditing("", 0, 0, false));
  sdl_probe::PushKey(kScReturn, true);
  sdl_probe::PushKey(kScReturn, false);
  DxProcessMessages();
  EXPECT_EQ(State().input.composition, "");
  EXPECT_EQ(DxCheckKeyInput(h), 0);
  char text[64] = {};
  DxGetKeyInputText(text, sizeof text, h);
  EXPECT_STREQ(text, "仮名");
  // This Enter comes in a pump without any commit, so it counts as the player's and the input
  // changes from 0, being edited, to 1, confirmed.
  sdl_probe::PushKey(kScReturn, true);
  sdl_probe::PushKey(kScReturn, false);
  DxProcessMessages();
  EXPECT_EQ(DxCheckKeyInput(h), 1);
  // The confirmation is noticed by the pump before this one; one more is run before the window is
  // expected to have stopped asking for text.
  DxProcessMessages();
  EXPECT_FALSE(sdl_probe::TextInputActive()) << "a confirmed input asks for no more";
  DxDeleteKeyInput(h);
}

TEST_F(SdlWindow, GameControllerButtonsComeInTheXInputOrder) {
  ASSERT_EQ(DxInit(), 0);
  ASSERT_FALSE(State().headless);
  // True attaches the pad as a game controller, false as a raw joystick. An SDL that cannot make
  // virtual pads skips the test instead of failing it.
  if (!sdl_probe::AttachVirtualPad(true)) GTEST_SKIP() << "no virtual pads in this SDL";
  DxProcessMessages();
  EXPECT_EQ(DxGetPadInput(1), 0);
  PadXState xs;
  ASSERT_EQ(DxGetPadXInputState(1, &xs), 0) << "a game controller reads as an XInput pad";

  // SDL's controller buttons: 0 A, 1 B, 2 X, 3 Y, 4 Back, 5 Guide, 6 Start,
  // 7 left stick, 8 right stick, 9 LB, 10 RB, 11-14 d-pad up, down, left, right.
  struct Case {
    // Button n of the pad word is 0x10 << (n - 1), with the directions in bits of their own. The
    // numbering differs from SDL's: LB is SDL's 9 but button 5, so its bit is 0x10 << 4 = 0x100.
    int button, bits;
    const char* what;
  } cases[] = {
      {0, 0x10, "A is button 1"},       {1, 0x20, "B is button 2"},      {2, 0x40, "X is button 3"},
      {3, 0x80, "Y is button 4"},       {9, 0x100, "LB is button 5"},    {10, 0x200, "RB is button 6"},
      {4, 0x400, "Back is button 7"},   {6, 0x800, "Start is button 8"}, {7, 0x1000, "left stick is 9"},
      {8, 0x2000, "right stick is 10"}, {11, kPadUp, "d-pad up"},        {12, kPadDown, "d-pad down"},
      {13, kPadLeft, "d-pad left"},     {14, kPadRight, "d-pad right"},  {5, 0, "the guide button is not read"},
  };
  for (const auto& c : cases) {
    sdl_probe::SetVirtualButton(c.button, true);
    DxProcessMessages();
    // The whole word is compared, so a stray second bit fails too. That needs the release and the
    // pump after it, or the previous row's button would still be in the word.
    EXPECT_EQ(DxGetPadInput(1), c.bits) << c.what;
    sdl_probe::SetVirtualButton(c.button, false);
    DxProcessMessages();
  }

  sdl_probe::SetVirtualButton(14, true);  // d-pad right
  sdl_probe::SetVirtualAxis(0, 32767);    // left stick fully right
  sdl_probe::SetVirtualAxis(1, -32768);   // and up
  sdl_probe::SetVirtualAxis(2, 3000);     // right stick inside the dead zone
  sdl_probe::SetVirtualAxis(5, 32767);    // right trigger
  DxProcessMessages();
  // Right comes from both the d-pad and the stick, up from the stick alone. The trigger and the
  // slightly moved right stick must add no bits.
  EXPECT_EQ(DxGetPadInput(1), kPadRight | kPadUp);
  PadDirectState ds;
  ASSERT_EQ(DxGetPadDirectInputState(1, &ds), 0);
  // The full range of an axis becomes -1000 to 1000, and y keeps SDL's direction, in which up is
  // negative.
  EXPECT_EQ(ds.x, 1000);
  EXPECT_EQ(ds.y, -1000);
  EXPECT_EQ(ds.rx, 0) << "inside the dead zone";
  // The hat is an angle in hundredths of a degree, clockwise from up, so right is 9000. The stick
  // also points up, but it must not turn the hat to 4500.
  EXPECT_EQ(ds.pov[0], 9000) << "the hat points right";
  ASSERT_EQ(DxGetPadXInputState(1, &xs), 0);
  EXPECT_EQ(xs.buttons[3], 1) << "d-pad right in the XInput record";
  EXPECT_EQ(xs.thumbLX, 32767);
  // SDL reports up as -32768. With the sign turned that is 32768, one more than a signed 16-bit
  // value holds, so the result has to stop at 32767.
  EXPECT_EQ(xs.thumbLY, 32767) << "XInput sticks grow upwards";
  EXPECT_EQ(xs.rightTrigger, 255);
  EXPECT_EQ(xs.leftTrigger, 0);

  ASSERT_TRUE(sdl_probe::DetachVirtualPad());
  DxProcessMessages();
  EXPECT_EQ(DxGetPadInput(1), 0) << "the pad went away";
  EXPECT_EQ(DxGetPadDirectInputState(1, &ds), -1);
}

TEST_F(SdlWindow, RawJoystickUsesItsOwnButtonNumbersAndHat) {
  ASSERT_EQ(DxInit(), 0);
  ASSERT_FALSE(State().headless);
  if (!sdl_probe::AttachVirtualPad(false)) GTEST_SKIP() << "no virtual pads in this SDL";
  DxProcessMessages();
  PadXState xs;
  EXPECT_EQ(DxGetPadXInputState(1, &xs), -1) << "a raw joystick is no XInput pad";
  sdl_probe::SetVirtualButton(2, true);
  // SDL's hat bits are up 1, right 2, down 4 and left 8. Up and left together are 315 degrees
  // clockwise from up, hence 31500 below.
  sdl_probe::SetVirtualHat(8 | 1);  // left and up
  DxProcessMessages();
  // A raw joystick's buttons are not reordered: index 2 gives 0x10 << 2 = 0x40 in the pad word and
  // stays entry 2 of the DirectInput record, where a pressed button reads as 128.
  EXPECT_EQ(DxGetPadInput(1), 0x40 | kPadLeft | kPadUp);
  PadDirectState ds;
  ASSERT_EQ(DxGetPadDirectInputState(1, &ds), 0);
  EXPECT_EQ(ds.pov[0], 31500);
  EXPECT_EQ(ds.buttons[2], 128);
  sdl_probe::DetachVirtualPad();
}

TEST_F(SdlWindow, DisplayQueriesAskSdlRatherThanTheFixedDesktop) {
  // The size differs from the offscreen display's 1024 x 768 in both directions, so each answer
  // shows which source it came from.
  setenv("NARV_SCREEN", "1500x900", 1);
  PlatformTest_Reset();
  // Asked before the start, as the start-up does to place the window.
  const auto monitors = SvcMonitorRects();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].right, 1024) << "the offscreen driver's display, not NARV_SCREEN";
  EXPECT_EQ(monitors[0].bottom, 768);
  const SvcRect at = SvcMonitorRectAt(5000, 5000);
  EXPECT_EQ(at.right, 1024) << "a point off every screen gets the first monitor";
  EXPECT_EQ(SvcDesktopColorDepth(), 32);
  ASSERT_EQ(DxInit(), 0);
  int w = 0, h = 0;
  SvcFullScreenClientSize(&w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  // The environment outlives the test; left set, this size would reach the headless tests that
  // follow.
  unsetenv("NARV_SCREEN");
}

TEST_F(SdlWindow, ForcedWithoutADisplayTheStartFails) {
  // SetUp has chosen the sdl backend, so the first start fails because that backend cannot open.
  // The second start below leaves the choice to auto, where running headless without a word would
  // be the wrong way out.
  setenv("SDL_VIDEODRIVER", "nonexistent-driver", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  PlatformTest_Reset();
  EXPECT_EQ(DxInit(), -1);
  setenv("NARV_BACKEND", "auto", 1);
  PlatformTest_Reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(DxInit(), -1) << "the player never falls back to a game nobody sees";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no display to open a window on"), std::string::npos);
  EXPECT_FALSE(State().started);
}

TEST_F(SdlWindow, WithoutADisplayTheOffscreenDriverIsUsedOnlyWhenAskedFor) {
  // SetUp names the offscreen driver, so it has to be taken out first. The sdl choice stays in
  // force throughout; naming the driver again is the one change that makes the second start
  // succeed.
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  PlatformTest_Reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(DxInit(), -1) << "no window nobody sees";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no display"), std::string::npos);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  PlatformTest_Reset();
  EXPECT_EQ(DxInit(), 0);
  EXPECT_FALSE(State().headless);
}

// The close signal's handler notes it on one thread; the watcher of SDL's
// own box asks for it on another, while the box waits. The thread that
// asks blocks the signal, so the handler runs on another.
TEST_F(SdlWindow, ACloseSignalTheHandlerNotedIsSeenFromAnotherThread) {
  // No sound device: its thread is not what this test looks at.
  setenv("SDL_AUDIODRIVER", "none", 1);
  DxSetGraphMode(320, 240, 32, 60);
  // Whatever the start prints is caught and thrown away, as this test does not judge it.
  testing::internal::CaptureStderr();
  ASSERT_EQ(DxInit(), 0);
  testing::internal::GetCapturedStderr();
  std::atomic<bool> asking{false}, seen{false};
  std::thread watcher([&] {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // A signal mask belongs to one thread. With SIGTERM blocked here, the system must deliver the
    // process's signal to a thread that does not block it, so the note has to cross threads to be
    // seen.
    pthread_sigmask(SIG_BLOCK, &term, nullptr);
    // Set after the mask is in place: the main thread waits for it before it sends the signal, so
    // the handler cannot run on this thread.
    asking = true;
    // Gives up after 10000 waits of at least 1 ms, some ten seconds, so a signal that is not seen
    // fails the test and does not hang it.
    for (int i = 0; i < 10000 && !CloseSignalled(); ++i) usleep(1000);
    seen = CloseSignalled();
  });
  while (!asking.load()) usleep(1000);
  // Gives the watcher 20 ms to get into its loop, so the signal arrives while it is already
  // asking.
  usleep(20000);
  kill(getpid(), SIGTERM);
  watcher.join();
  EXPECT_TRUE(seen.load()) << "the watcher saw the signal";
  EXPECT_EQ(DxProcessMessages(), -1) << "the game is asked to close";
  DxEnd();
  EXPECT_FALSE(CloseSignalled()) << "the window's close forgets it";
}

}  // namespace
}  // namespace narv::platform

namespace narv::platform {
namespace {

// Shared by the dialog callbacks below, which cannot capture anything; each test that reads it
// clears it first.
std::vector<unsigned> g_dialogHeard;
// A command is noted by its control's id, taken from w, and other messages by their own number, so
// one list shows both which button was pressed and that the dialog was closed.
int HearDialog(void*, unsigned msg, uintptr_t w, intptr_t) {
  g_dialogHeard.push_back(msg == kMsgCommand ? static_cast<unsigned>(w) : msg);
  return 0;
}

TEST_F(SdlWindow, TheDebugDialogIsASecondWindowWithItsOwnEvents) {
  ASSERT_EQ(DxInit(), 0);
  g_dialogHeard.clear();
  void* dlg = SvcCreateDebugDialog(DxGetMainWindowHandle(), &HearDialog);
  ASSERT_NE(dlg, nullptr);
  EXPECT_STREQ(sdl_probe::DialogTitle(), "デバッグウィンドウ");
  SvcShowDialog(dlg);
  SvcDialogSetText(dlg, kDialogTextView, "WWWWWWWW\r\nsecond line");

  // Dark text in the white view at its top left, none further down.
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(sdl_probe::ReadDialog(&px, &w, &h));
  // Counts the pixels in a half-open box whose lowest colour byte, blue, is under 100. It reads px
  // and w by reference, so ReadDialog must have filled them before it is called.
  auto dark = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += (At(px, w, x, y) & 0xFF) < 100 ? 1 : 0;
    }
    return n;
  };
  EXPECT_GT(dark(4, 4, 100, 18), 20) << "the first line";
  EXPECT_GT(dark(4, 18, 100, 32), 20) << "the second line";
  EXPECT_EQ(dark(4, 40, 200, 200), 0);
  EXPECT_EQ(At(px, w, 200, 100), 0xFFFFFFu) << "the view's paper";

  // The button is at the bar's right; a click beside it does nothing, a key
  // typed into the dialog is not the game's.
  unsigned char keys[256];
  ASSERT_TRUE(sdl_probe::PushDialogClick(20, 100));
  ASSERT_TRUE(sdl_probe::PushDialogKey(kScReturn));
  // The button is found from the bottom right corner, with w and h as ReadDialog gave them.
  ASSERT_TRUE(sdl_probe::PushDialogClick(w - 50, h - 18));
  EXPECT_EQ(DxProcessMessages(), 0);
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[28], 0);
  // Exactly one entry: the click beside the button and the typed key were sent in the same pump
  // and must have left nothing in the list.
  EXPECT_EQ(g_dialogHeard, std::vector<unsigned>{static_cast<unsigned>(kDialogSaveButton)});

  ASSERT_TRUE(sdl_probe::PushDialogClose());
  // Closing the game's own window makes this call return -1; the dialog's close has to reach its
  // callback instead.
  EXPECT_EQ(DxProcessMessages(), 0) << "closing the dialog leaves the game running";
  EXPECT_EQ(g_dialogHeard.back(), kMsgClose);
  EXPECT_EQ(SvcDestroyWindow(dlg), 0);
  EXPECT_STREQ(sdl_probe::DialogTitle(), "");
}

// Runs from inside the waiting pump. The focus event it queues is what ends that wait; without it
// DxProcessMessages in the test below would not return.
int ReturnFocusOnPress(void*, unsigned msg, uintptr_t, intptr_t) {
  if (msg == kMsgCommand) {
    g_dialogHeard.push_back(msg);
    sdl_probe::PushFocus(true);
  }
  return 0;
}

TEST_F(SdlWindow, ThePausedGameStillHearsItsDebugDialog) {
  ASSERT_EQ(DxInit(), 0);
  g_dialogHeard.clear();
  void* dlg = SvcCreateDebugDialog(DxGetMainWindowHandle(), &ReturnFocusOnPress);
  ASSERT_NE(dlg, nullptr);
  SvcShowDialog(dlg);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  // Read for w and h, which place the click on the button; the pixels are not looked at.
  ASSERT_TRUE(sdl_probe::ReadDialog(&px, &w, &h));
  // Without always-run a game window without the focus waits in the pump;
  // the dialog's button is heard there (here it gives the focus back).
  DxSetAlwaysRun(0);
  sdl_probe::PushFocus(false);
  // Both events are queued before the pump, since this thread can push nothing more once it waits
  // inside it.
  sdl_probe::PushDialogClick(w - 50, h - 18);
  EXPECT_EQ(DxProcessMessages(), 0);
  EXPECT_EQ(g_dialogHeard, std::vector<unsigned>{kMsgCommand});
  EXPECT_EQ(DxIsWindowActive(), 1);
}

}  // namespace
}  // namespace narv::platform

// The windowed backend on a real X server of the test's own, without a
// window manager: where windows end up and which one has the keyboard are
// the server's facts, which the offscreen driver does not keep.
namespace narv::platform {
namespace {

// Each test gets an X server of its own through the x_ member. GoogleTest destroys the fixture
// after TearDown, so the server is still there while the platform is switched back to headless.
class SdlOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    // If the server did not start, this ends SetUp and GoogleTest skips the test's body, so no
    // window is tried without a display.
    ASSERT_TRUE(x_.Ok()) << x_.Error();
    test::UseSdlOnX();
  }
  void TearDown() override {
    test::UseHeadless();
  }
  // Lets the server's answers come in: a few pumps a little apart.
  static void Settle() {
    // Moves and focus changes on X are requests the server answers later. Ten rounds of 10 ms give
    // it about a tenth of a second, and the pumps between them take in its events.
    for (int i = 0; i < 10; ++i) {
      DxProcessMessages();
      DxWait(10);
    }
  }
  test::XvfbDisplay x_;
};

TEST_F(SdlOnX, TheDebugDialogShowsWhereItWasMovedAndLeavesTheGameTheKeyboard) {
  DxSetGraphMode(640, 480, 32, 60);
  ASSERT_EQ(DxInit(), 0);
  ASSERT_FALSE(State().headless);
  Settle();
  ASSERT_EQ(sdl_probe::KeyboardFocus(), sdl_probe::kFocusGame) << "the game window starts with the keyboard";
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(SvcMainWindowRect(&left, &top, &right, &bottom), 0);
  EXPECT_EQ(right - left, 640);

  void* dlg = SvcCreateDebugDialog(DxGetMainWindowHandle(), &HearDialog);
  ASSERT_NE(dlg, nullptr);
  // The dialog is moved while still hidden, so the place has to be remembered until it is shown.
  // The gap of 2 pixels keeps it clear of the game window's right edge.
  SvcMoveDialog(dlg, right + 2, top);
  SvcShowDialog(dlg);
  SvcDialogSetText(dlg, kDialogTextView, "shown beside the game");
  Settle();

  int x = 0, y = 0;
  ASSERT_TRUE(sdl_probe::DialogPosition(&x, &y));
  EXPECT_EQ(x, right + 2) << "beside the game window, not where it was made";
  EXPECT_EQ(y, top);
  int dl = 0, dt = 0, dr = 0, db = 0;
  // The rectangle the platform keeps is compared as well as the position SDL reports, since the
  // two could drift apart.
  SvcDialogRect(dlg, &dl, &dt, &dr, &db);
  EXPECT_EQ(dl, right + 2) << "the record follows the window";
  EXPECT_GE(dl, right) << "no part of the dialog lies over the game window";
  EXPECT_EQ(sdl_probe::KeyboardFocus(), sdl_probe::kFocusGame) << "showing the dialog leaves the game the keyboard";

  // Given the focus, the dialog hands it back when asked.
  ASSERT_TRUE(sdl_probe::FocusDialogAsAClickWould());
  Settle();
  // Makes sure the dialog really has the keyboard; otherwise the check after SvcFocusWindow would
  // pass without the focus having moved.
  ASSERT_EQ(sdl_probe::KeyboardFocus(), sdl_probe::kFocusDialog);
  EXPECT_EQ(SvcFocusWindow(DxGetMainWindowHandle()), 0);
  Settle();
  EXPECT_EQ(sdl_probe::KeyboardFocus(), sdl_probe::kFocusGame);
  EXPECT_EQ(SvcDestroyWindow(dlg), 0);
}

}  // namespace
}  // namespace narv::platform

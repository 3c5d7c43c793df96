// The game window on a real X server of the test's own, driven as a
// player's mouse drives it (xdotool), some with a window manager (openbox):
// presentation, the caption the window system holds, the pointer outside
// the window, a quick Shift+F11, the click that activates the window, and
// the way back from a maximised window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend/sdl_backend.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/services_dialog.h"
#include "platform/state/state.h"
#include "platform/testing.h"
#include "support/desktop.h"
#include "support/test_support.h"
#include "support/xvfb_display.h"

namespace narv::platform {
namespace {

class SdlDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << x_.Error();
    test::UseSdlOnX();
  }
  void TearDown() override {
    test::UseHeadless();
    wm_.reset();
  }
  void StartWindowManager() {
    wm_ = std::make_unique<test::WindowManager>();
    ASSERT_TRUE(wm_->Ok()) << wm_->Error();
  }
  // Lets the server's answers come in: pumps a little apart.
  static void Settle(int pumps = 10) {
    for (int i = 0; i < pumps; ++i) {
      DxProcessMessages();
      DxWait(10);
    }
  }
  static void Xdo(const std::string& args) {
    bool ok = false;
    test::Xdotool(args, &ok);
    ASSERT_TRUE(ok) << "xdotool " << args;
  }
  // Where the game window's client area is on the screen.
  static void ClientAt(int* x, int* y) { ASSERT_TRUE(sdl_probe::ClientPosition(x, y)); }
  test::XvfbDisplay x_;
  std::unique_ptr<test::WindowManager> wm_;
};

TEST_F(SdlDesktop, BothModesPresentWithoutOpenGlOnASoftwareRasteriser) {
  // Xvfb's OpenGL is Mesa's rasteriser on the processor, as on a machine
  // without a graphics card: the default mode takes the software
  // presentation too.
  for (int hardware : {0, 1}) {
    SCOPED_TRACE(hardware ? "default mode" : "software mode");
    PlatformTest_Reset();
    DxSetUseHardwareRendering(hardware);
    DxSetGraphMode(320, 240, 32, 60);
    ASSERT_EQ(DxInit(), 0);
    DxClearDrawScreen();
    DxDrawBox(0, 0, 160, 120, 0xFF0000, 1);
    DxDrawBox(319, 239, 320, 240, 0x00FF00, 1);
    ASSERT_EQ(DxFlipScreen(), 0);
    EXPECT_FALSE(sdl_probe::PresentsThroughOpenGl());
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(sdl_probe::ReadWindow(&px, &w, &h));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    EXPECT_EQ(px[0], 0xFF0000u);
    EXPECT_EQ(px[119 * 320 + 159], 0xFF0000u);
    EXPECT_EQ(px[120 * 320 + 160], 0u);
    EXPECT_EQ(px[239 * 320 + 319], 0x00FF00u);
    DxEnd();
  }
}

// What this process holds of Mesa's OpenGL: its driver libraries mapped and
// the rasteriser's threads, one line each; empty when nothing.
std::string HeldOfMesa() {
  std::string held;
  std::istringstream maps(test::ReadFile("/proc/self/maps"));
  for (std::string line; std::getline(maps, line);) {
    for (const char* part : {"_dri.so", "libgallium", "libLLVM"}) {
      if (line.find(part) != std::string::npos) held += line.substr(line.find('/')) + "\n";
    }
  }
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const std::string name = test::ReadFile(task.path() / "comm");
    if (name.rfind("llvmpipe", 0) == 0) held += "thread " + name;
  }
  return held;
}

TEST_F(SdlDesktop, TheDefaultModeKeepsNothingOfTheRasteriserItPresentsWithout) {
  // What was there before (a library preloaded) is not the window's.
  const std::string before = HeldOfMesa();
  DxSetUseHardwareRendering(1);
  DxSetGraphMode(320, 240, 32, 60);
  ASSERT_EQ(DxInit(), 0);
  ASSERT_EQ(DxFlipScreen(), 0);
  ASSERT_FALSE(sdl_probe::PresentsThroughOpenGl());
  EXPECT_EQ(HeldOfMesa(), before);
  DxEnd();
}

TEST_F(SdlDesktop, TheLegacyCaptionReadsRightInEveryLanguage) {
  struct Case {
    const char* title;
    const char* type;
    std::string bytes;
  } cases[] = {
      {"Plain game", "STRING", "Plain game"},
      {"Caf\xC3\xA9 \xC3\x97 2", "STRING", "Caf\xE9 \xD7 2"},  // Latin-1 is what STRING holds
      {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 Game", "UTF8_STRING", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 Game"},
  };
  DxSetWindowTitle(cases[2].title);
  ASSERT_EQ(DxInit(), 0);
  std::string type, bytes;
  ASSERT_TRUE(sdl_probe::LegacyTitle(&type, &bytes));
  EXPECT_EQ(type, "UTF8_STRING") << "the caption the window opens with";
  EXPECT_EQ(bytes, cases[2].bytes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    DxSetWindowTitle(c.title);
    ASSERT_TRUE(sdl_probe::LegacyTitle(&type, &bytes));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST_F(SdlDesktop, ThePointerOutsideIsReadWhereItIsAtEachPoll) {
  DxSetGraphMode(640, 480, 32, 60);
  DxSetWindowPosition(200, 300);
  ASSERT_EQ(DxInit(), 0);
  Settle();
  int cx = 0, cy = 0;
  ClientAt(&cx, &cy);
  Xdo("mousemove " + std::to_string(cx + 100) + " " + std::to_string(cy + 150));
  Settle();
  int mx = 0, my = 0;
  DxGetMousePosition(&mx, &my);
  EXPECT_EQ(mx, 100);
  EXPECT_EQ(my, 150);
  struct Case {
    int dx, dy;
    const char* where;
  } cases[] = {{100, 480 + 60, "below the window"}, {100, -250, "above it"}, {-150, 20, "left of it"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    Xdo("mousemove " + std::to_string(cx + c.dx) + " " + std::to_string(cy + c.dy));
    Settle();
    DxGetMousePosition(&mx, &my);
    EXPECT_EQ(mx, c.dx);
    EXPECT_EQ(my, c.dy);
  }
}

TEST_F(SdlDesktop, AQuickShiftF11ReadsAsShiftF11HoweverTheReadsFall) {
  constexpr int kDikLeftShift = 42, kDikF11 = 87;
  DxSetGraphMode(320, 240, 32, 60);
  ASSERT_EQ(DxInit(), 0);
  Settle();
  ASSERT_EQ(sdl_probe::KeyboardFocus(), sdl_probe::kFocusGame);
  unsigned char keys[256];
  // A read falls after Shift went down; F11 and both releases come before
  // the next.
  Xdo("keydown shift");
  usleep(100000);
  Settle();
  DxGetKeyboardState(keys);
  ASSERT_EQ(keys[kDikLeftShift], 1);
  Xdo("key F11 keyup shift");
  usleep(100000);
  Settle();
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[kDikF11], 1);
  EXPECT_EQ(keys[kDikLeftShift], 1) << "Shift held for F11's press";
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[kDikLeftShift], 0);
}

std::vector<uintptr_t> g_heard;
int Hear(void*, unsigned msg, uintptr_t w, intptr_t) {
  if (msg == kMsgCommand) g_heard.push_back(w);
  return 0;
}

TEST_F(SdlDesktop, TheClickThatActivatesAWindowIsAClick) {
  StartWindowManager();
  DxSetGraphMode(640, 480, 32, 60);
  DxSetAlwaysRun(1);
  ASSERT_EQ(DxInit(), 0);
  Settle();
  int l = 0, t = 0, r = 0, b = 0;
  ASSERT_EQ(SvcMainWindowRect(&l, &t, &r, &b), 0);
  g_heard.clear();
  void* dlg = SvcCreateDebugDialog(DxGetMainWindowHandle(), &Hear);
  ASSERT_NE(dlg, nullptr);
  SvcMoveDialog(dlg, r + 20, t);
  SvcShowDialog(dlg);
  Settle();
  ASSERT_EQ(sdl_probe::KeyboardFocus(), sdl_probe::kFocusGame);

  // The game window has the focus; one click on the dialog's save button,
  // which the window manager first hands the focus to the dialog for.
  int dx = 0, dy = 0, dw = 0, dh = 0, dl = 0, dt = 0, dr = 0, db = 0;
  ASSERT_TRUE(sdl_probe::DialogPosition(&dx, &dy));
  ASSERT_EQ(SvcDialogRect(dlg, &dl, &dt, &dr, &db), 0);
  dw = dr - dl;
  dh = db - dt;
  Xdo("mousemove " + std::to_string(dx + dw - 8 - 48) + " " + std::to_string(dy + dh - 18) + " click 1");
  usleep(300000);
  Settle();
  EXPECT_EQ(sdl_probe::KeyboardFocus(), sdl_probe::kFocusDialog);
  EXPECT_EQ(g_heard, std::vector<uintptr_t>{kDialogSaveButton}) << "the first click pressed the button";

  // Now the dialog has the focus: a button pressed on the game window and
  // held reads as held.
  int cx = 0, cy = 0;
  ClientAt(&cx, &cy);
  Xdo("mousemove " + std::to_string(cx + 320) + " " + std::to_string(cy + 240) + " mousedown 1");
  usleep(300000);
  Settle();
  EXPECT_EQ(sdl_probe::KeyboardFocus(), sdl_probe::kFocusGame);
  EXPECT_EQ(DxGetMouseButtons(), 1) << "the click that activated the game window";
  Xdo("mouseup 1");
  Settle();
  EXPECT_EQ(DxGetMouseButtons(), 0);
  SvcDestroyWindow(dlg);
}

TEST_F(SdlDesktop, FromTheMaximisedWindowItGoesBackToItsPlace) {
  StartWindowManager();
  DxSetGraphMode(640, 480, 32, 60);
  DxSetWindowResizable(1, 1);  // as the start-up does
  ASSERT_EQ(DxInit(), 0);
  Settle();
  DxSetWindowPosition(901, 520);
  Settle(20);
  int x0 = 0, y0 = 0;
  ClientAt(&x0, &y0);
  ASSERT_EQ(x0, 901);
  ASSERT_EQ(y0, 520);
  void* win = DxGetMainWindowHandle();
  // As F11 and the last step of F4 do it: borderless, maximised; then
  // restored, bordered and at scale 1 again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    DxSetWindowStyle(2);
    SvcSendSysCommand(win, static_cast<int>(kScMaximize));
    Settle(30);
    int w = 0, h = 0;
    ASSERT_TRUE(sdl_probe::WindowSize(&w, &h));
    EXPECT_GT(w, 1500) << "maximised";
    SvcSendSysCommand(win, static_cast<int>(kScRestore));
    DxSetWindowStyle(7);
    DxSetWindowScale(1.001);
    DxSetWindowStyle(7);
    DxSetWindowScale(1);
    int x = 0, y = 0;
    for (int i = 0; i < 100 && !(x == 901 && y == 520); ++i) {
      Settle(1);
      ClientAt(&x, &y);
    }
    Settle(10);
    ClientAt(&x, &y);
    EXPECT_EQ(x, 901);
    EXPECT_EQ(y, 520);
    DxGetWindowPosition(&x, &y);
    EXPECT_EQ(x, 901) << "the recorded place";
    EXPECT_EQ(y, 520);
  }
}

}  // namespace
}  // namespace narv::platform

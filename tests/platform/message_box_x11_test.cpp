// The message box with a window, on a real X server of the test's own,
// without a window manager and with one (openbox): the keys and clicks that
// answer it come through the server from xdotool, and what it shows is read
// back from the server's screen with xwd and from its properties.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/sdl_backend.h"
#include "platform/dx.h"
#include "platform/dx_text.h"
#include "platform/state/pixel_buffer.h"
#include "platform/gfx/png_writer.h"
#include "platform/services.h"
#include "platform/services_dialog.h"
#include "platform/state/state.h"
#include "platform/testing.h"
#include "platform/text/fonts.h"
#include "support/child_process.h"
#include "support/desktop.h"
#include "support/test_support.h"
#include "support/xvfb_display.h"

extern char** environ;

namespace narv::platform {
namespace {

namespace fs = std::filesystem;

// What the hook does once the box shows: a key, or a click on a button.
struct Answer {
  std::string key;   // an xdotool key name, or empty
  int button = -1;   // 0 OK, 1 Cancel
  std::string screenshot;  // where to save the screen first, when set
  bool terminate = false;  // SIGTERM, as `kill` sends it
  std::string before{};    // an xdotool command run first
  bool destroy = false;    // destroyed by another program instead
  bool focusFirst = false; // waits until the box has the keyboard, a while
};
Answer g_answer;
// What the server holds of the box, read while it shows: its legacy name,
// its window state, and its frame's place (left, top, right, bottom).
std::string g_legacyName, g_windowState;
int g_frame[4] = {0, 0, 0, 0};
sdl_probe::ShownBox g_shown;
int g_shownCount = 0;

// Each command bounded, and read only until it ends (SDL's own box is a
// fork of this process that may hold a pipe's write end).
bool Shell(const std::string& cmd) { return test::RunCommand(cmd).Ok(); }
std::string Output(const std::string& cmd) { return test::RunCommand(cmd).out; }

int Field(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  return at == std::string::npos ? -100000 : std::atoi(text.c_str() + at + label.size());
}

// The box's X window: the newest window of this process, which is the one
// shown last.
std::string BoxWindow() {
  std::string ids = Output("xdotool search --onlyvisible --pid " + std::to_string(getpid()));
  while (!ids.empty() && ids.back() == '\n') ids.pop_back();
  return ids.substr(ids.rfind('\n') == std::string::npos ? 0 : ids.rfind('\n') + 1);
}

void AnswerTheBox(const sdl_probe::ShownBox& box) {
  g_shown = box;
  ++g_shownCount;
  const std::string id = BoxWindow();
  // xprop writes a name's bytes beyond ASCII as escapes unless its locale
  // is a UTF-8 one, and a plain login's locale may be C.
  const std::string xprop = "LC_ALL=C.UTF-8 xprop -id " + id;
  g_legacyName = Output(xprop + " WM_NAME");
  g_windowState = Output(xprop + " _NET_WM_STATE");
  const std::string geometry = Output("xwininfo -id " + id);
  const std::string extents = Output(xprop + " _NET_FRAME_EXTENTS");
  int left = 0, right = 0, top = 0, bottom = 0;
  if (extents.find(" = ") != std::string::npos) {
    std::sscanf(extents.c_str() + extents.find(" = ") + 3, "%d, %d, %d, %d", &left, &right, &top, &bottom);
  }
  const int x = Field(geometry, "Absolute upper-left X:"), y = Field(geometry, "Absolute upper-left Y:");
  g_frame[0] = x - left;
  g_frame[1] = y - top;
  g_frame[2] = x + Field(geometry, "Width:") + right;
  g_frame[3] = y + Field(geometry, "Height:") + bottom;
  if (!g_answer.screenshot.empty()) Shell("xwd -root -silent -out " + g_answer.screenshot);
  if (g_answer.focusFirst) {
    // As a player reads the box before answering it: the key comes while
    // the box waits, once the window manager has moved the focus to it.
    Shell("(for i in $(seq 100); do xdotool getwindowfocus | grep -qx " + id +
          " && break; sleep 0.05; done; sleep 0.5; xdotool key " + g_answer.key + ") >/dev/null 2>&1 &");
    return;
  }
  if (!g_answer.before.empty()) {
    Shell("xdotool " + g_answer.before);
    usleep(300000);
  }
  if (g_answer.destroy) {
    Shell("xdotool windowclose " + id);
  } else if (g_answer.terminate) {
    kill(getpid(), SIGTERM);
  } else if (!g_answer.key.empty()) {
    Shell("xdotool key " + g_answer.key);
  } else if (g_answer.button >= 0 && g_answer.button < static_cast<int>(box.buttons.size())) {
    const auto& b = box.buttons[static_cast<size_t>(g_answer.button)];
    Shell("xdotool mousemove --sync " + std::to_string(box.x + b.x) + " " + std::to_string(box.y + b.y) + " click 1");
  }
}

// A screen dump in the X window dump format: a header of big-endian 32-bit
// fields, the window name, the colour table, then the pixels.
struct Screen {
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * w + x]; }
};

bool ReadXwd(const std::string& path, Screen* out) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto field = [&](int i) {
    const size_t p = static_cast<size_t>(i) * 4;
    return (uint32_t{b[p]} << 24) | (uint32_t{b[p + 1]} << 16) | (uint32_t{b[p + 2]} << 8) | b[p + 3];
  };
  if (b.size() < 100) return false;
  const uint32_t headerSize = field(0), format = field(2), w = field(4), h = field(5), byteOrder = field(7),
                 bpp = field(11), stride = field(12), redMask = field(14), greenMask = field(15),
                 blueMask = field(16), colours = field(19);
  if (format != 2 || (bpp != 24 && bpp != 32)) return false;  // ZPixmap, 3 or 4 bytes a pixel
  const uint32_t bytes = bpp / 8;
  const size_t start = headerSize + static_cast<size_t>(colours) * 12;
  if (b.size() < start + static_cast<size_t>(stride) * h) return false;
  auto channel = [](uint32_t p, uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return (p >> shift) & 0xFF;
  };
  out->w = static_cast<int>(w);
  out->h = static_cast<int>(h);
  out->rgb.resize(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const unsigned char* q = &b[start + static_cast<size_t>(y) * stride + x * bytes];
      uint32_t p = 0;
      for (uint32_t k = 0; k < bytes; ++k) p |= uint32_t{q[k]} << (8 * (byteOrder == 0 ? k : bytes - 1 - k));
      out->rgb[static_cast<size_t>(y) * w + x] =
          (channel(p, redMask) << 16) | (channel(p, greenMask) << 8) | channel(p, blueMask);
    }
  }
  return true;
}

bool SaveRgbPng(const std::vector<uint32_t>& rgb, int w, int h, const fs::path& path) {
  auto buf = PixelBuffer::Create(w, h, false);
  if (!buf) return false;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) buf->Row(y)[x] = 0xFF000000u | rgb[static_cast<size_t>(y) * w + x];
  }
  return SavePng(*buf, 0, 0, w, h, path.c_str(), 6);
}

bool Ink(uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return r + g + b < 3 * 150;
}

class MessageBoxOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << x_.Error();
    ASSERT_TRUE(Shell("command -v xdotool")) << "xdotool answers the box (scripts/deps.sh installs it)";
    test::UseSdlOnX();
    g_answer = Answer();
    g_shownCount = 0;
    sdl_probe::SetBoxShownHook(&AnswerTheBox);
  }
  void TearDown() override {
    sdl_probe::SetBoxShownHook(nullptr);
    test::UseHeadless();
  }
  struct Boxed {
    int answer;
    std::string err;  // what it wrote to standard error
  };
  // A box answered within the bound. The hook that answers it runs in this
  // thread, which the box then holds: should the keys meant for it go
  // nowhere, a close signal from a thread of its own ends it as its Escape
  // would, and the test fails.
  static Boxed BoxWithin(const char* text, const char* caption, int buttons, int seconds = 60) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false, late = false;
    std::thread guard([&] {
      std::unique_lock<std::mutex> lock(m);
      if (!cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; })) {
        late = true;
        kill(getpid(), SIGTERM);
      }
    });
    testing::internal::CaptureStderr();
    Boxed out{SvcMessageBox(nullptr, text, caption, buttons), ""};
    out.err = testing::internal::GetCapturedStderr();
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    cv.notify_one();
    guard.join();
    EXPECT_FALSE(late) << "the box was not answered within " << seconds << " s";
    return out;
  }
  test::XvfbDisplay x_;
  test::TempDir dir_;
};

TEST_F(MessageBoxOnX, EnterEscapeAndTheMouseAnswerItWhereverItShows) {
  struct Case {
    const char* what;
    bool gameWindow;
    int buttons;
    Answer answer;
    int want;
  } cases[] = {
      // Before the game window: centred on the screen.
      {"Escape, OK alone", false, kSvcButtonsOk, {"Escape", -1, ""}, kSvcOk},
      {"a click on Cancel", false, kSvcButtonsOkCancel, {"", 1, ""}, kSvcCancel},
      {"Enter, OK + Cancel", false, kSvcButtonsOkCancel, {"Return", -1, ""}, kSvcOk},
      // Over the game window: centred on it.
      {"Escape, OK + Cancel", true, kSvcButtonsOkCancel, {"Escape", -1, ""}, kSvcCancel},
      {"keypad Enter", true, kSvcButtonsOkCancel, {"KP_Enter", -1, ""}, kSvcOk},
      {"a click on OK", true, kSvcButtonsOkCancel, {"", 0, ""}, kSvcOk},
      // The keys of a desktop's box: Tab and the arrows walk the buttons,
      // Space and Enter press the one walked to.
      {"Tab, Space", true, kSvcButtonsOkCancel, {"Tab space", -1, ""}, kSvcCancel},
      {"an arrow, Enter", true, kSvcButtonsOkCancel, {"Right Return", -1, ""}, kSvcCancel},
      {"Shift+Tab round, an arrow back, Enter", true, kSvcButtonsOkCancel, {"shift+Tab Left Return", -1, ""}, kSvcOk},
      {"Space, OK alone", true, kSvcButtonsOk, {"space", -1, ""}, kSvcOk},
      // Last: the game is asked to end, and ends once the box has gone.
      {"SIGTERM", true, kSvcButtonsOkCancel, {"", -1, "", true}, kSvcCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.gameWindow && !State().started) {
      DxSetGraphMode(640, 480, 32, 60);
      ASSERT_EQ(DxInit(), 0);
      ASSERT_FALSE(State().headless);
      DxSetWindowPosition(300, 200);
      for (int i = 0; i < 10; ++i) DxProcessMessages();
    }
    g_answer = c.answer;
    const int shownBefore = g_shownCount;
    const auto [answer, err] = BoxWithin("line one\r\nline two", "Box", c.buttons);
    ASSERT_EQ(g_shownCount, shownBefore + 1) << "our own box showed";
    EXPECT_EQ(answer, c.want);
    EXPECT_EQ(err, "box: Box: line one\\r\\nline two\n") << "the same line as a headless run's";
    EXPECT_EQ(g_shown.title, "Box");
    EXPECT_EQ(g_shown.buttons.size(), c.buttons == kSvcButtonsOk ? 1u : 2u);
    EXPECT_EQ(g_shown.lines, (std::vector<std::string>{"line one", "line two"}));
    const std::vector<std::string> labels =
        c.buttons == kSvcButtonsOk ? std::vector<std::string>{"OK"} : std::vector<std::string>{"OK", "Cancel"};
    EXPECT_EQ(g_shown.labels, labels);
    int cx = 960, cy = 540;
    if (c.gameWindow) {
      int l = 0, t = 0, r = 0, b = 0;
      ASSERT_EQ(SvcMainWindowRect(&l, &t, &r, &b), 0);
      cx = (l + r) / 2;
      cy = (t + b) / 2;
      for (int i = 0; i < 10; ++i) {
        DxProcessMessages();
        DxWait(10);
      }
      EXPECT_EQ(sdl_probe::KeyboardFocus(), sdl_probe::kFocusGame) << "the game has the keyboard again";
    }
    EXPECT_NEAR(g_shown.x + g_shown.w / 2, cx, 1);
    EXPECT_NEAR(g_shown.y + g_shown.h / 2, cy, 1);
  }
  EXPECT_EQ(DxProcessMessages(), -1) << "the request to end reaches the game after the box";
  // The keys that answered the box are not the game's.
  unsigned char keys[256];
  DxGetKeyboardState(keys);
  EXPECT_EQ(keys[1], 0) << "Escape";
  EXPECT_EQ(keys[156], 0) << "keypad Enter";
}

// A close signal while a box shows before the game window exists is not
// lost with the box's display: the game window's first pump closes the
// game, as it would have closed a game already showing.
TEST_F(MessageBoxOnX, ACloseSignalBeforeTheGameWindowClosesItsFirstPump) {
  g_answer = Answer{"", -1, "", true};
  EXPECT_EQ(BoxWithin("text", "Box", kSvcButtonsOkCancel).answer, kSvcCancel);
  ASSERT_EQ(g_shownCount, 1);
  DxSetGraphMode(640, 480, 32, 60);
  ASSERT_EQ(DxInit(), 0);
  EXPECT_EQ(DxProcessMessages(), -1) << "the signal reaches the game";
}

// The text of a Japanese game's box, on the screen as the game's own text
// routine draws it with the same face, not as the X server's core fonts
// would.
TEST_F(MessageBoxOnX, AJapaneseTextShowsAsTheTextRoutineDrawsIt) {
  DxSetGraphMode(640, 480, 32, 60);
  ASSERT_EQ(DxInit(), 0);
  for (int i = 0; i < 10; ++i) DxProcessMessages();
  const std::string text =
      "Game.iniに書き込めませんでした。\r\nゲームフォルダが読み込み専用になっていないか確認してください。"
      "設定は保存されずに起動します。";
  const fs::path xwd = dir_.Path() / "screen.xwd";
  g_answer = Answer{"Return", -1, xwd.string()};
  SvcSetMessageLanguageJapanese(true);  // as the game's messages are
  const auto [answer, err] = BoxWithin(text.c_str(), "書き込みエラー", kSvcButtonsOkCancel);
  EXPECT_EQ(answer, kSvcOk);
  ASSERT_EQ(g_shownCount, 1);
  EXPECT_NE(err.find("box: 書き込みエラー: Game.iniに書き込めませんでした。\\r\\nゲームフォルダ"), std::string::npos)
      << err;
  EXPECT_EQ(g_shown.title, "書き込みエラー");
  EXPECT_EQ(g_shown.labels, (std::vector<std::string>{"OK", "キャンセル"})) << "a Japanese box's buttons";
  EXPECT_EQ(g_legacyName, "WM_NAME(UTF8_STRING) = \"書き込みエラー\"\n") << "the legacy name reads right";

  // The second paragraph is wider than the box: it wraps between characters,
  // losing none.
  ASSERT_GE(g_shown.lines.size(), 3u);
  EXPECT_EQ(g_shown.lines[0], "Game.iniに書き込めませんでした。");
  std::string rest;
  for (size_t i = 1; i < g_shown.lines.size(); ++i) rest += g_shown.lines[i];
  EXPECT_EQ(rest, text.substr(text.find("\r\n") + 2));

  // What the server shows is what the box drew.
  Screen screen;
  ASSERT_TRUE(ReadXwd(xwd.string(), &screen)) << "xwd (x11-apps) reads the screen";
  ASSERT_LE(g_shown.x + g_shown.w, screen.w);
  ASSERT_LE(g_shown.y + g_shown.h, screen.h);
  std::vector<uint32_t> onScreen;
  for (int y = 0; y < g_shown.h; ++y) {
    for (int x = 0; x < g_shown.w; ++x) onScreen.push_back(screen.At(g_shown.x + x, g_shown.y + y));
  }
  EXPECT_EQ(onScreen, g_shown.pixels) << "the screen holds the box's pixels";

  // The same lines, drawn by the text routine in black on white.
  const int font = CreateFontToHandle("MS UI Gothic", 14, 5, kDxFontTypeAntialiasing, -1, 0, 0);
  ASSERT_GT(font, 0);
  DxSetDrawScreen(kDxBackScreen);
  DxDrawBox(0, 0, 640, 480, DxGetColor(255, 255, 255), 1);
  for (size_t i = 0; i < g_shown.lines.size(); ++i) {
    DxDrawStringWithFont(g_shown.textX, g_shown.textY + static_cast<int>(i) * g_shown.lineHeight,
                         g_shown.lines[i].c_str(), DxGetColor(0, 0, 0), font, 0, 0);
  }
  const fs::path referencePng = dir_.Path() / "text_routine.png";
  ASSERT_TRUE(PlatformTest_SaveBackBufferPng(referencePng.c_str()));
  const test::FramePixels reference = test::ReadPngPixels(referencePng);
  ASSERT_FALSE(reference.Empty());
  ASSERT_TRUE(SaveRgbPng(onScreen, g_shown.w, g_shown.h, dir_.Path() / "box_on_screen.png"));

  // Ink for ink over the text's rows.
  const int textBottom = g_shown.textY + static_cast<int>(g_shown.lines.size()) * g_shown.lineHeight;
  ASSERT_LE(g_shown.w, reference.width);
  int ink = 0, differ = 0;
  for (int y = 0; y < textBottom; ++y) {
    for (int x = 0; x < g_shown.w; ++x) {
      const bool box = Ink(onScreen[static_cast<size_t>(y) * g_shown.w + x]), drawn = Ink(reference.At(x, y));
      ink += drawn ? 1 : 0;
      differ += box != drawn ? 1 : 0;
    }
  }
  EXPECT_GT(ink, 2000) << "three lines of Japanese text";
  EXPECT_LE(differ, ink / 50) << "of " << ink << " ink pixels";

  // And those are the face's characters, not the boxes of missing ones.
  auto inkOf = [&](const char* s) {
    DxDrawBox(0, 0, 640, 480, DxGetColor(255, 255, 255), 1);
    DxDrawStringWithFont(0, 0, s, DxGetColor(0, 0, 0), font, 0, 0);
    const fs::path png = dir_.Path() / "probe.png";
    PlatformTest_SaveBackBufferPng(png.c_str());
    const test::FramePixels px = test::ReadPngPixels(png);
    std::vector<bool> out;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 80; ++x) out.push_back(Ink(px.At(x, y)));
    }
    return out;
  };
  EXPECT_NE(inkOf("書き込め"), inkOf("\xF3\xBF\xBF\xBD\xF3\xBF\xBF\xBD\xF3\xBF\xBF\xBD\xF3\xBF\xBF\xBD"));
}

class MessageBoxUnderAWindowManager : public MessageBoxOnX {
 protected:
  void SetUp() override {
    MessageBoxOnX::SetUp();
    ASSERT_TRUE(wm_.Ok()) << wm_.Error();
  }
  // The game window, active once the window manager has given it the focus.
  void OpenGameWindow(int x, int y) {
    DxSetGraphMode(640, 480, 32, 60);
    ASSERT_EQ(DxInit(), 0);
    DxSetWindowPosition(x, y);
    ASSERT_TRUE(SettleUntilActive()) << "the game window is active";
  }
  static bool SettleUntilActive() {
    for (int i = 0; i < 500; ++i) {
      DxProcessMessages();
      if (DxIsWindowActive() == 1 && i >= 10) return true;
      DxWait(10);
    }
    return false;
  }
  test::WindowManager wm_;
};

// The focus changes the box held while it waited are not played back over
// the game window's return: the game hears its keys again.
TEST_F(MessageBoxUnderAWindowManager, AfterTheBoxTheGameHearsItsKeysAgain) {
  OpenGameWindow(300, 200);
  g_answer = Answer{"Return", -1, ""};
  g_answer.focusFirst = true;
  EXPECT_EQ(BoxWithin("text", "Box", kSvcButtonsOkCancel, 60).answer, kSvcOk);
  EXPECT_TRUE(SettleUntilActive()) << "the game window is active again";
  ASSERT_TRUE(Shell("xdotool keydown Right"));
  unsigned char keys[256] = {};
  for (int i = 0; i < 200 && keys[205] == 0; ++i) {
    DxProcessMessages();
    DxGetKeyboardState(keys);
    DxWait(10);
  }
  Shell("xdotool keyup Right");
  EXPECT_NE(keys[205], 0) << "the arrow reaches the game";
}

// Modal: a click on the blocked game window leaves the keyboard with the
// box, which Enter then answers.
TEST_F(MessageBoxUnderAWindowManager, AClickOnTheGameWindowLeavesTheKeysWithTheBox) {
  OpenGameWindow(300, 200);
  int x = 0, y = 0;
  ASSERT_TRUE(sdl_probe::ClientPosition(&x, &y));
  g_answer = Answer{"Return", -1, ""};
  g_answer.before = "mousemove " + std::to_string(x + 20) + " " + std::to_string(y + 20) + " click 1";
  EXPECT_EQ(BoxWithin("text", "Modal box", kSvcButtonsOkCancel, 20).answer, kSvcOk);
  EXPECT_NE(g_windowState.find("_NET_WM_STATE_MODAL"), std::string::npos) << g_windowState;
}

// Near the screen's corner the box keeps its frame on the screen.
TEST_F(MessageBoxUnderAWindowManager, NearTheScreensEdgeTheFrameStaysOnTheScreen) {
  OpenGameWindow(1750, 950);
  g_answer = Answer{"Escape", -1, ""};
  EXPECT_EQ(BoxWithin("text", "Edge box", kSvcButtonsOkCancel, 60).answer, kSvcCancel);
  EXPECT_GE(g_frame[0], 0);
  EXPECT_GE(g_frame[1], 0);
  EXPECT_LE(g_frame[2], 1920);
  EXPECT_LE(g_frame[3], 1080) << "the buttons' frame bottom";
}

// A box destroyed by another program answers as its close box does, and
// the game goes on.
TEST_F(MessageBoxUnderAWindowManager, ABoxDestroyedFromOutsideAnswersAsItsClose) {
  OpenGameWindow(300, 200);
  g_answer = Answer{};
  g_answer.destroy = true;
  EXPECT_EQ(BoxWithin("text", "Gone box", kSvcButtonsOkCancel, 60).answer, kSvcCancel);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(DxProcessMessages(), 0) << "the game goes on";
    DxWait(10);
  }
  EXPECT_TRUE(SettleUntilActive());
}

// This program's children now, by their parent in /proc.
std::vector<pid_t> ChildrenNow() {
  std::vector<pid_t> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const pid_t pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    std::ifstream in(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    char state = 0;
    int ppid = 0;
    if (close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
        ppid == getpid()) {
      out.push_back(pid);
    }
  }
  return out;
}

// Whether a window named "Box" stands on the screen: SDL's box names its
// window as UTF-8 only, which xdotool's search does not read.
bool BoxWindowShows() { return Output("xwininfo -root -children").find("\"Box\"") != std::string::npos; }

// Without a font SDL's own box shows, from a process of its own. A close
// signal ends that process alone: the children another thread of the
// program starts while the box waits, a fork of the program as the box is
// and another program, go on.
TEST(SdlsOwnBoxOnX, ACloseSignalEndsTheBoxsProcessAndNoOtherChild) {
  test::XvfbDisplay x;
  ASSERT_TRUE(x.Ok()) << x.Error();
  test::TempDir dir;
  const fs::path conf = dir.Path() / "fonts.conf";
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  test::UseSdlOnX();
  if (Font::Open(FontSpec{"MS UI Gothic", 14, 5, 2})) {
    unsetenv("FONTCONFIG_FILE");
    test::UseHeadless();
    GTEST_SKIP() << "this process found its fonts before: run the test alone";
  }
  std::atomic<pid_t> forked{-1}, spawned{-1};
  std::atomic<bool> boxHung{false};
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  auto doneWithin = [&](int seconds) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; });
  };
  std::thread other([&] {
    bool shows = false;
    for (int i = 0; i < 600 && !shows; ++i) {
      shows = BoxWindowShows();
      if (!shows && doneWithin(0)) return;
      if (!shows) usleep(100000);
    }
    // Neither child keeps the test's output open, and neither outlives
    // the test should it end early.
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      while (getppid() == parent) poll(nullptr, 0, 100);
      _exit(0);
    }
    forked = child;
    char sleepName[] = "sleep", thirty[] = "30";
    char* argv[] = {sleepName, thirty, nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t sleeper = -1;
    if (posix_spawnp(&sleeper, "sleep", &quiet, nullptr, argv, environ) != 0) sleeper = -1;
    posix_spawn_file_actions_destroy(&quiet);
    spawned = sleeper;
    kill(getpid(), SIGTERM);
  });
  // The bound, in a thread of its own: the thread above may block, and
  // this one the box holds. Still waiting, the box's process was not ended:
  // it is ended here with every child but the two that go on, so the test
  // fails instead of hanging.
  std::thread guard([&] {
    if (doneWithin(90)) return;
    boxHung = true;
    for (const pid_t child : ChildrenNow()) {
      if (child != forked.load() && child != spawned.load()) kill(child, SIGKILL);
    }
  });
  testing::internal::CaptureStderr();
  const int answer = SvcMessageBox(nullptr, "text", "Box", kSvcButtonsOkCancel);
  const std::string err = testing::internal::GetCapturedStderr();
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_all();
  guard.join();
  other.join();
  EXPECT_FALSE(boxHung.load()) << "the close signal ended SDL's box";
  EXPECT_EQ(answer, kSvcCancel) << "as its Escape would";
  EXPECT_EQ(err, "box: Box: text\n");
  EXPECT_FALSE(BoxWindowShows()) << "the box has gone";
  for (const pid_t child : {forked.load(), spawned.load()}) {
    ASSERT_GT(child, 0);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "child " << child << " goes on";
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  unsetenv("FONTCONFIG_FILE");
  test::UseHeadless();
}

}  // namespace
}  // namespace narv::platform

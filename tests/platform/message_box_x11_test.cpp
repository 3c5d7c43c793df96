// The message box with a window, on a real X server of the test's own (no
// window manager): the keys and clicks that answer it come through the
// server from xdotool, and what it shows is read back from the server's
// screen with xwd.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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
#include "support/test_support.h"
#include "support/desktop.h"
#include "support/xvfb_display.h"

namespace narv::platform {
namespace {

namespace fs = std::filesystem;

// What the hook does once the box shows: a key, or a click on a button.
struct Answer {
  std::string key;   // an xdotool key name, or empty
  int button = -1;   // 0 OK, 1 Cancel
  std::string screenshot;  // where to save the screen first, when set
  bool terminate = false;  // SIGTERM, as `kill` sends it
};
Answer g_answer;
sdl_probe::ShownBox g_shown;
int g_shownCount = 0;

int Shell(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

void AnswerTheBox(const sdl_probe::ShownBox& box) {
  g_shown = box;
  ++g_shownCount;
  if (!g_answer.screenshot.empty()) Shell("xwd -root -silent -out " + g_answer.screenshot);
  if (g_answer.terminate) {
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
    ASSERT_EQ(Shell("command -v xdotool"), 0) << "xdotool answers the box (scripts/deps.sh installs it)";
    test::UseSdlOnX();
    g_answer = Answer();
    g_shownCount = 0;
    sdl_probe::SetBoxShownHook(&AnswerTheBox);
  }
  void TearDown() override {
    sdl_probe::SetBoxShownHook(nullptr);
    test::UseHeadless();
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
    testing::internal::CaptureStderr();
    const int answer = SvcMessageBox(nullptr, "line one\r\nline two", "Box", c.buttons);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(g_shownCount, shownBefore + 1) << "our own box showed";
    EXPECT_EQ(answer, c.want);
    EXPECT_EQ(err, "box: Box: line one\\r\\nline two\n") << "the same line as a headless run's";
    EXPECT_EQ(g_shown.title, "Box");
    EXPECT_EQ(g_shown.buttons.size(), c.buttons == kSvcButtonsOk ? 1u : 2u);
    EXPECT_EQ(g_shown.lines, (std::vector<std::string>{"line one", "line two"}));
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
  testing::internal::CaptureStderr();
  EXPECT_EQ(SvcMessageBox(nullptr, "text", "Box", kSvcButtonsOkCancel), kSvcCancel);
  testing::internal::GetCapturedStderr();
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
  testing::internal::CaptureStderr();
  EXPECT_EQ(SvcMessageBox(nullptr, text.c_str(), "書き込みエラー", kSvcButtonsOkCancel), kSvcOk);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(g_shownCount, 1);
  EXPECT_NE(err.find("box: 書き込みエラー: Game.iniに書き込めませんでした。\\r\\nゲームフォルダ"), std::string::npos)
      << err;
  EXPECT_EQ(g_shown.title, "書き込みエラー");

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

}  // namespace
}  // namespace narv::platform

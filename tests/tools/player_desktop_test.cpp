// The player binary on a desktop, as a player starts it: without a display
// it stops at once and says why; in a window on a real X server of the
// test's own, the signals a terminal or the system sends and a window
// destroyed by another program end it through its shut-down, which puts
// back the settings the start-up changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixture/game_folder_writer.h"
#include "support/child_process.h"
#include "support/desktop.h"
#include "support/test_support.h"
#include "support/xvfb_display.h"
#include "tools/director_game.h"
#include "tools/player_run.h"

extern char** environ;

namespace narv {
namespace {

namespace fs = std::filesystem;

// The settings a player left: a window, and every other frame skipped,
// which the start-up writes as 0 while the game runs.
constexpr char kPlayersIni[] = "[DEFAULT]\r\nStart=0\nSoftModeFlag=0\nWindowModeFlag=1\nFrameSkip=2\n";

void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

void WriteGame(const fs::path& root) {
  fixture::GameFolderWriter game(root);
  std::string error;
  const std::string text = test::DirectorGameHead("Desktop game") + R"GAME(cmd 173 -1 0
END
image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
END
)GAME" + fixture::SmallGameTailText();
  ASSERT_TRUE(fixture::WriteDescription(text, game, &error)) << error;
  WriteText(root / "Game.ini", kPlayersIni);
}

// The player started on `game` with the test's environment, less the
// headless backend the tests run with and less the variables named in
// `drop`; standard error goes to `err`.
pid_t StartPlayer(const fs::path& game, const fs::path& err, const std::vector<std::string>& drop = {},
                  const std::vector<std::string>& tokens = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    const std::string name = v.substr(0, v.find('='));
    bool dropped = name == "NARV_BACKEND" || name == "SDL_AUDIODRIVER";
    for (const auto& d : drop) dropped = dropped || name == d;
    if (!dropped) env.push_back(v);
  }
  env.push_back("SDL_AUDIODRIVER=dummy");
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {NARV_PLAYER_BIN, game.string()};
  args.insert(args.end(), tokens.begin(), tokens.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The player's exit code; -1 when a signal ended it, -2 when it was still
// running after `seconds` (it is then killed).
int WaitForExit(pid_t pid, int seconds) {
  int status = 0;
  for (int i = 0; i < seconds * 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

std::string IniLine(const fs::path& ini, const std::string& key) {
  const std::string text = test::ReadFile(ini);
  const size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Until the game plays: the start-up has written its settings for the run
// (the start marker put back, the frame skip at 0). Else why not.
::testing::AssertionResult WaitUntilPlaying(const fs::path& ini, pid_t pid) {
  for (int i = 0; i < 3000; ++i) {
    if (IniLine(ini, "Start") == "Start=0" && IniLine(ini, "FrameSkip") == "FrameSkip=0") {
      return ::testing::AssertionSuccess();
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return ::testing::AssertionFailure() << "the player ended at the start, status " << status << "; Game.ini:\n"
                                           << test::ReadFile(ini);
    }
    usleep(10000);
  }
  return ::testing::AssertionFailure() << "no start in 30 s; Game.ini:\n" << test::ReadFile(ini);
}

TEST(PlayerDesktop, WithoutADisplayItEndsAtOnceWithItsLineAndTouchesNoGame) {
  test::TempDir dir;
  const fs::path game = dir.Path() / "game", err = dir.Path() / "stderr.txt";
  WriteGame(game);
  const std::string before = test::ReadFile(game / "Game.ini");
  const pid_t pid = StartPlayer(game, err, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForExit(pid, 30), 1) << "exit 1, not a game played where nobody sees it";
  EXPECT_EQ(test::ReadFile(err),
            "narv-player: no display to open a window on (set DISPLAY or WAYLAND_DISPLAY, or "
            "SDL_VIDEODRIVER=offscreen for a window nobody sees)\n");
  EXPECT_EQ(test::ReadFile(game / "Game.ini"), before) << "the game folder is not touched";
  EXPECT_FALSE(fs::exists(game / "Game_ErrorLog.txt"));
}

TEST(PlayerDesktop, ADisplayThatDoesNotAnswerIsNamed) {
  test::TempDir dir;
  const fs::path game = dir.Path() / "game", err = dir.Path() / "stderr.txt";
  WriteGame(game);
  // A display number no server of this machine has.
  int number = 4793;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string display = ":" + std::to_string(number);
  const char* kept = std::getenv("DISPLAY");
  const std::string keptDisplay = kept ? kept : "";
  setenv("DISPLAY", display.c_str(), 1);
  const pid_t pid = StartPlayer(game, err, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  if (kept) setenv("DISPLAY", keptDisplay.c_str(), 1);
  else unsetenv("DISPLAY");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForExit(pid, 30), 1);
  EXPECT_NE(test::ReadFile(err).find("narv-player: the display " + display +
                                     " that DISPLAY names could not be opened (no server answers there"),
            std::string::npos)
      << test::ReadFile(err);
  EXPECT_EQ(test::ReadFile(err).find("set DISPLAY"), std::string::npos) << "it is set";
}

class PlayerOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << x_.Error();
    WriteGame(game_);
  }
  void StartWindowManager() {
    wm_ = std::make_unique<test::WindowManager>();
    ASSERT_TRUE(wm_->Ok()) << wm_->Error();
  }
  // The player's window of that name (or, for the game window, whose
  // caption starts with the game's title), as a window manager reads
  // names; empty when none shows within the bound.
  static std::string WindowOf(pid_t pid, const std::string& name, bool titleFirst = false) {
    bool ok = false;
    for (int i = 0; i < 400; ++i) {
      const std::string ids = test::Xdotool("search --onlyvisible --pid " + std::to_string(pid), &ok);
      size_t at = 0;
      while (at < ids.size()) {
        const size_t end = ids.find('\n', at);
        const std::string id = ids.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const std::string shown = id.empty() ? "" : test::Xdotool("getwindowname " + id, &ok);
        if (!id.empty() && (titleFirst ? shown.rfind(name, 0) == 0 : shown == name)) return id;
        at = end == std::string::npos ? ids.size() : end + 1;
      }
      usleep(50000);
    }
    return "";
  }
  // The names of the player's windows now, for a failure's message.
  static std::string WindowNames(pid_t pid) {
    bool ok = false;
    std::string names;
    const std::string ids = test::Xdotool("search --onlyvisible --pid " + std::to_string(pid), &ok);
    for (size_t at = 0; at < ids.size();) {
      const size_t end = std::min(ids.find('\n', at), ids.size());
      names += "[" + test::Xdotool("getwindowname " + ids.substr(at, end - at), &ok) + "] ";
      at = end + 1;
    }
    return names;
  }
  test::XvfbDisplay x_;
  std::unique_ptr<test::WindowManager> wm_;
  test::TempDir dir_;
  fs::path game_ = dir_.Path() / "game", err_ = dir_.Path() / "stderr.txt";
};

TEST_F(PlayerOnX, CloseSignalsEndThroughTheShutDownAndKeepTheSettings) {
  for (const auto& c : test::kCloseSignals) {
    SCOPED_TRACE(c.name);
    WriteText(game_ / "Game.ini", kPlayersIni);
    const pid_t pid = StartPlayer(game_, err_);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntilPlaying(game_ / "Game.ini", pid)) << test::ReadFile(err_);
    kill(pid, c.signal);
    EXPECT_EQ(WaitForExit(pid, 60), 0) << "ended as the window's close ends it\n" << test::ReadFile(err_);
    EXPECT_EQ(IniLine(game_ / "Game.ini", "FrameSkip"), "FrameSkip=2") << "the player's frame skip is put back";
  }
}

TEST_F(PlayerOnX, ACloseSignalItWasStartedWithIgnoredStaysIgnored) {
  // As under nohup: the hang-up is ignored when the player starts.
  struct sigaction ignore {}, kept {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &kept);
  const pid_t pid = StartPlayer(game_, err_);
  sigaction(SIGHUP, &kept, nullptr);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilPlaying(game_ / "Game.ini", pid)) << test::ReadFile(err_);
  kill(pid, SIGHUP);
  usleep(1500000);
  int status = 0;
  const bool ended = waitpid(pid, &status, WNOHANG) == pid;
  EXPECT_FALSE(ended) << "a hang-up does not close it";
  if (ended) return;
  // The signals it was not started with ignored still close it.
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid, 60), 0) << test::ReadFile(err_);
  EXPECT_EQ(IniLine(game_ / "Game.ini", "FrameSkip"), "FrameSkip=2");
}

TEST_F(PlayerOnX, AWindowDestroyedFromOutsideIsTheWindowsClose) {
  const pid_t pid = StartPlayer(game_, err_);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilPlaying(game_ / "Game.ini", pid)) << test::ReadFile(err_);
  bool ok = false;
  std::string window;
  for (int i = 0; i < 100 && window.empty(); ++i) {
    window = test::Xdotool("search --onlyvisible --pid " + std::to_string(pid), &ok);
    if (window.empty()) usleep(50000);
  }
  ASSERT_FALSE(window.empty()) << "the game's window is found";
  window = window.substr(0, window.find('\n'));
  test::Xdotool("windowclose " + window, &ok);
  ASSERT_TRUE(ok) << "xdotool destroyed the window";
  EXPECT_EQ(WaitForExit(pid, 60), 0) << test::ReadFile(err_);
  EXPECT_EQ(IniLine(game_ / "Game.ini", "FrameSkip"), "FrameSkip=2") << "Game.ini written by the shut-down";
  EXPECT_EQ(test::ReadFile(err_).find("X Error"), std::string::npos) << test::ReadFile(err_);
}

// Under a window manager the window destroyed from outside ends the game as
// at once as without one: SDL's teardown must not wait on the server for a
// window that is gone.
TEST_F(PlayerOnX, AWindowDestroyedFromOutsideUnderAWindowManagerEndsTheGame) {
  StartWindowManager();
  const pid_t pid = StartPlayer(game_, err_);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilPlaying(game_ / "Game.ini", pid)) << test::ReadFile(err_);
  const std::string window = WindowOf(pid, "Desktop game", true);
  ASSERT_FALSE(window.empty()) << "the game's window is found";
  bool ok = false;
  test::Xdotool("windowclose " + window, &ok);
  ASSERT_TRUE(ok) << "xdotool destroyed the window";
  EXPECT_EQ(WaitForExit(pid, 30), 0) << test::ReadFile(err_);
  EXPECT_EQ(IniLine(game_ / "Game.ini", "FrameSkip"), "FrameSkip=2") << "Game.ini written by the shut-down";
}

// Our other windows destroyed from outside, with and without a window
// manager: the debug window closes as its close box closes it and the box
// answers as its close box does; the game goes on, and ends through its
// shut-down when asked to.
TEST_F(PlayerOnX, ADebugWindowOrBoxDestroyedFromOutsideLetsTheGameGoOn) {
  struct Case {
    const char* what;
    bool windowManager;
    const char* ini;
    std::vector<std::string> tokens;
    const char* window;
  } cases[] = {
      {"the debug window", false, kPlayersIni, {"Test_Of_Main", "Use_Debug_Window"}, "デバッグウィンドウ"},
      {"the debug window, managed", true, kPlayersIni, {"Test_Of_Main", "Use_Debug_Window"}, "デバッグウィンドウ"},
      // The start marker left by a start that died shows its advice.
      {"the start marker's box", false, "[DEFAULT]\r\nStart=1\nSoftModeFlag=0\nWindowModeFlag=1\nFrameSkip=2\n", {},
       "起動中です、初期化処理を行っています"},
      {"the start marker's box, managed", true,
       "[DEFAULT]\r\nStart=1\nSoftModeFlag=0\nWindowModeFlag=1\nFrameSkip=2\n", {}, "起動中です、初期化処理を行っています"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.windowManager && !wm_) StartWindowManager();
    WriteText(game_ / "Game.ini", c.ini);
    const pid_t pid = StartPlayer(game_, err_, {}, c.tokens);
    ASSERT_GT(pid, 0);
    const std::string window = WindowOf(pid, c.window);
    ASSERT_FALSE(window.empty()) << "the window shows\n" << test::ReadFile(err_);
    bool ok = false;
    test::Xdotool("windowclose " + window, &ok);
    ASSERT_TRUE(ok) << "xdotool destroyed the window";
    ASSERT_TRUE(WaitUntilPlaying(game_ / "Game.ini", pid)) << test::ReadFile(err_);
    EXPECT_NE(WindowNames(pid), "") << "the game window still shows";
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "still running\n" << test::ReadFile(err_);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid, 60), 0) << test::ReadFile(err_);
    EXPECT_EQ(IniLine(game_ / "Game.ini", "FrameSkip"), "FrameSkip=2");
    EXPECT_EQ(IniLine(game_ / "Game.ini", "Start"), "Start=0");
    EXPECT_EQ(test::ReadFile(err_).find("X Error"), std::string::npos) << test::ReadFile(err_);
  }
}

// The connection to the display broken by the server (xkill): the settings
// are written through the shut-down all the same, and the run ends as a
// failure with its line.
TEST_F(PlayerOnX, ALostConnectionStillWritesTheSettings) {
  const pid_t pid = StartPlayer(game_, err_);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilPlaying(game_ / "Game.ini", pid)) << test::ReadFile(err_);
  const std::string window = WindowOf(pid, "Desktop game", true);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(test::RunCommand("xkill -id " + window).Ok()) << "xkill (x11-utils)";
  EXPECT_EQ(WaitForExit(pid, 60), 1) << test::ReadFile(err_);
  EXPECT_EQ(IniLine(game_ / "Game.ini", "FrameSkip"), "FrameSkip=2") << "Game.ini written by the shut-down";
  EXPECT_NE(test::ReadFile(err_).find("narv-player: the connection to the display was lost\n"), std::string::npos)
      << test::ReadFile(err_);
}

// The connection broken the moment the game's window exists, before it
// shows: the shut-down runs all the same. A killer of its own polls the
// server for any window of the player's, shown or not, and kills its client
// at once.
TEST_F(PlayerOnX, ALostConnectionAtTheWindowsBirthStillWritesTheSettings) {
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    WriteText(game_ / "Game.ini", kPlayersIni);
    const pid_t pid = StartPlayer(game_, err_);
    ASSERT_GT(pid, 0);
    const std::string killer = "until id=$(xdotool search --pid " + std::to_string(pid) +
                               " 2>/dev/null | head -n 1) && [ -n \"$id\" ]; do kill -0 " + std::to_string(pid) +
                               " || exit 1; done; exec xkill -id \"$id\"";
    EXPECT_TRUE(test::RunCommand(killer, 60000).Ok()) << "xkill found the window (x11-utils)";
    EXPECT_EQ(WaitForExit(pid, 60), 1) << test::ReadFile(err_);
    const std::string err = test::ReadFile(err_);
    EXPECT_NE(err.find("narv-player: the connection to the display was lost\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("XIO"), std::string::npos) << "not Xlib's own end\n" << err;
    EXPECT_EQ(IniLine(game_ / "Game.ini", "Start"), "Start=0") << "ended through the shut-down";
    EXPECT_EQ(IniLine(game_ / "Game.ini", "FrameSkip"), "FrameSkip=2") << test::ReadFile(game_ / "Game.ini");
  }
}

// The connection lost while the start marker's box shows, before the game
// has taken the settings' frame skip: the run ends as a failure with its
// line, and the settings are written back as the file held them, the
// marker cleared.
TEST_F(PlayerOnX, ALostConnectionAtTheStartMarkersBoxKeepsTheSettings) {
  const std::string ini =
      "[DEFAULT]\r\nStart=1\nSoftModeFlag=0\nWindowModeFlag=1\nSEandBGM=1\nFrameSkip=2\nScreenShotFlag=0\n";
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under a window manager" : "without a window manager");
    if (managed) StartWindowManager();
    WriteText(game_ / "Game.ini", ini);
    const pid_t pid = StartPlayer(game_, err_);
    ASSERT_GT(pid, 0);
    const std::string box = WindowOf(pid, "起動中です、初期化処理を行っています");
    ASSERT_FALSE(box.empty()) << "the box shows\n" << test::ReadFile(err_);
    ASSERT_TRUE(test::RunCommand("xkill -id " + box).Ok()) << "xkill (x11-utils)";
    EXPECT_EQ(WaitForExit(pid, 60), 1) << test::ReadFile(err_);
    EXPECT_NE(test::ReadFile(err_).find("narv-player: the connection to the display was lost\n"), std::string::npos)
        << test::ReadFile(err_);
    EXPECT_EQ(IniLine(game_ / "Game.ini", "FrameSkip"), "FrameSkip=2") << test::ReadFile(game_ / "Game.ini");
    EXPECT_EQ(IniLine(game_ / "Game.ini", "Start"), "Start=0") << "ended through the shut-down";
    EXPECT_EQ(IniLine(game_ / "Game.ini", "SEandBGM"), "SEandBGM=1  # 0:SE･BGMなし 1:SEのみ 2:BGMのみ 3:SE+BGMあり");
    EXPECT_EQ(IniLine(game_ / "Game.ini", "ScreenShotFlag"), "ScreenShotFlag=0");
  }
}

// Under a window manager, F8 pressed once a second as a player reads each
// line: every press shows the other line at once, the frame-rate line too
// when its numbers have not changed since it last showed.
TEST_F(PlayerOnX, UnderAWindowManagerEachF8ShowsTheOtherLine) {
  StartWindowManager();
  const pid_t pid = StartPlayer(game_, err_);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilPlaying(game_ / "Game.ini", pid)) << test::ReadFile(err_);
  const std::string window = WindowOf(pid, "Desktop game", true);
  ASSERT_FALSE(window.empty()) << WindowNames(pid);
  bool ok = false;
  auto titleShows = [&] { return test::Xdotool("getwindowname " + window, &ok).rfind("Desktop game", 0) == 0; };
  // The rates settle (the first second counts from the start).
  usleep(2500000);
  ASSERT_TRUE(titleShows()) << test::Xdotool("getwindowname " + window, &ok);
  // Each line is waited for within a bound far above a frame's time, much
  // less than the second until the rates could change.
  constexpr auto kBound = std::chrono::milliseconds(700);
  std::chrono::milliseconds slowest{0};
  for (int press = 1; press <= 10; ++press) {
    const bool wantTitle = press % 2 == 0;
    const auto pressed = std::chrono::steady_clock::now();
    test::Xdotool("key F8", &ok);
    ASSERT_TRUE(ok) << "xdotool pressed F8";
    bool shown = false;
    auto waited = std::chrono::milliseconds(0);
    while (!shown && waited < kBound) {
      shown = titleShows() == wantTitle;
      waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
      if (!shown) usleep(10000);
    }
    EXPECT_TRUE(shown) << "press " << press << ": the caption still reads "
                       << test::Xdotool("getwindowname " + window, &ok);
    slowest = std::max(slowest, waited);
    std::this_thread::sleep_until(pressed + std::chrono::seconds(1));
  }
  std::printf("F8: the slowest of ten presses showed its line after %lld ms\n",
              static_cast<long long>(slowest.count()));
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid, 60), 0) << test::ReadFile(err_);
}

// A box shown in play under a window manager (the game data gone when the
// game goes back to its title): once it is answered the game window has
// the keyboard again, and F8 changes what the caption shows.
TEST_F(PlayerOnX, AfterABoxInPlayTheGameHearsItsKeysAgain) {
  StartWindowManager();
  WriteText(game_ / "Game.ini", std::string(kPlayersIni) + "F12_Reset=1\n");
  const pid_t pid = StartPlayer(game_, err_);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilPlaying(game_ / "Game.ini", pid)) << test::ReadFile(err_);
  const std::string window = WindowOf(pid, "Desktop game", true);
  ASSERT_FALSE(window.empty()) << WindowNames(pid);
  const fs::path data = game_ / "Data" / "BasicData" / "Game.dat", away = dir_.Path() / "Game.dat";
  fs::rename(data, away);
  bool ok = false;
  test::Xdotool("key F12", &ok);
  std::string box;
  for (int i = 0; i < 400 && box.empty(); ++i) {
    const std::string ids = test::Xdotool("search --onlyvisible --pid " + std::to_string(pid), &ok);
    for (size_t at = 0; at < ids.size();) {
      const size_t end = std::min(ids.find('\n', at), ids.size());
      if (ids.substr(at, end - at) != window) box = ids.substr(at, end - at);
      at = end + 1;
    }
    if (box.empty()) usleep(50000);
  }
  ASSERT_FALSE(box.empty()) << "the read error's box shows\n" << test::ReadFile(err_);
  EXPECT_NE(test::ReadFile(err_).find("box: "), std::string::npos) << test::ReadFile(err_);
  // The player reads it, then answers it.
  usleep(500000);
  test::Xdotool("key Return", &ok);
  fs::rename(away, data);
  std::string caption;
  for (int i = 0; i < 100; ++i) {
    caption = test::Xdotool("getwindowname " + window, &ok);
    if (caption.rfind("Desktop game", 0) == 0) break;
    usleep(100000);
  }
  // F8 until the caption shows the frame rates instead of the title.
  bool changed = false;
  for (int i = 0; i < 10 && !changed; ++i) {
    test::Xdotool("key F8", &ok);
    for (int j = 0; j < 20 && !changed; ++j) {
      usleep(100000);
      changed = test::Xdotool("getwindowname " + window, &ok).rfind("Desktop game", 0) != 0;
    }
  }
  EXPECT_TRUE(changed) << "F8 reaches the game; caption " << caption;
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid, 60), 0) << test::ReadFile(err_);
}

}  // namespace
}  // namespace narv
